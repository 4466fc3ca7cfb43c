// The bill windows on both back ends: filling lines from the picker, the code
// search and the barcode panel, keyboard entry, totals, the save and audit
// flow, editing and viewing stored bills, the layout file, the copied text,
// and a 50-line bill whose stored figures must equal what the window showed.
// Each window is also rendered with Chinese data into a temporary folder.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "billfixture.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "documents/billdialogs.h"
#include "documents/billlinemodel.h"
#include "documents/billwindows.h"
#include "forms/base/buttonededit.h"
#include "forms/base/datagrid.h"
#include "forms/base/formseams.h"
#include "masterdata/frmselectsp.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using namespace BillFixture;
using Col = BillLineModel::Column;

// The data rows below carry BillKind through QVariant, in addColumn() and QFETCH, so the enum has
// to be a declared metatype. The macro specialises a Qt template and therefore stands at global
// scope, outside the anonymous namespace that follows.
Q_DECLARE_METATYPE(BillKind)

namespace {

// The day the data module's clock reports in each test. Bill numbers contain it: saveFlow()
// expects "20240308-" after the prefix and newBillErrorIsShown() plants a number of this day, so a
// new date means changing those texts too.
const QDate Today(2024, 3, 8);

// One row of ZlSpInfo as init() inserts it. The figures are text, which money() turns into Money,
// so no figure passes through a double on its way to the database.
struct Product
{
    QString code;
    QString name;
    QString kg;
    QString dw;
    QString sn;
    const char *price;    // SpPrice (in)
    const char *outPrice; // SpOutPrice
    // Becomes SpCount, the figure that stock-out and stock-in audits move and that a count bill
    // shows as its system stock.
    const char *stock;
};

// The tests lean on these exact values. "ml" occurs in S001, S002 and S005 only, which is the
// three-row picker case; S004 has a stock of just 3, so that an issue of 5 exceeds it; expected
// prices and stocks are written out as literals. A new product containing "ml" or "维达" would
// change what the searches offer.
const QList<Product> Products{
    {"S001", "可口可乐 330ml 罐装", "330ml×24", "箱", "6901234500011", "38.5", "52", "120"},
    {"S002", "农夫山泉天然饮用水", "550ml×24", "箱", "6901234500028", "18", "26.8", "300"},
    {"S003", "康师傅红烧牛肉面", "五连包", "袋", "6901234500035", "9.9", "14.5", "80"},
    {"S004", "金龙鱼调和油", "5L", "桶", "6901234500042", "52.3", "69", "3"},
    {"S005", "蒙牛纯牛奶", "250ml×16", "提", "6901234500059", "35", "45.5", "60"},
    // Two products under one barcode.
    {"S006", "维达抽纸 三层", "130抽×6包", "提", "6900000000999", "15", "21.9", "45"},
    {"S007", "维达抽纸 两层", "150抽×6包", "提", "6900000000999", "13", "19.9", "20"},
};

} // namespace

// Drives real bill windows with clicks, keys and direct slot calls, then compares the grid, the
// messages and the rows in the database. Everything the window would ask a person is replaced in
// init(): product picks come from m_picks, yes/no answers from m_prompt, and printing ends in
// m_printed. Each test therefore queues its answers before the click or key that needs them,
// because the window calls the picker or the question while still handling that event. init() also
// resets the database rows and the global program settings, so tests do not depend on their order;
// a setting changed by a test has to be changed before open().
class TestBillWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    // Also a slot, but Qt Test does not run slots whose names end in _data as tests. It looks a
    // test's rows up by the name of the test plus _data, which is why each test sharing these rows
    // has a one-line forwarder.
    void kinds_data();
    void fillFromPicker_data() { kinds_data(); }
    void fillFromPicker();
    void codeCellSearch_data() { kinds_data(); }
    void codeCellSearch();
    void barcodeScan_data();
    void barcodeScan();
    void pickerOffersOnlyMatches_data();
    void pickerOffersOnlyMatches();
    void retypedCode_data() { kinds_data(); }
    void retypedCode();
    void keyboardEntry_data() { kinds_data(); }
    void keyboardEntry();
    void billFromTheKeyboardAlone_data() { kinds_data(); }
    void billFromTheKeyboardAlone();
    void tabFromTheHeaderLandsOnTheFirstEmptyCode_data() { kinds_data(); }
    void tabFromTheHeaderLandsOnTheFirstEmptyCode();
    void enterInTheHeader_data();
    void enterInTheHeader();
    void tabLeavesTheGridAtItsEnds_data();
    void tabLeavesTheGridAtItsEnds();
    void lineNumberNeverCurrent_data();
    void lineNumberNeverCurrent();
    void doubleClickOpensThePicker_data();
    void doubleClickOpensThePicker();
    void amountsAndTotals();
    void typedQuantityAsTyped_data() { kinds_data(); }
    void typedQuantityAsTyped();
    void partnerAndPickButton();
    void priceProposals_data();
    void priceProposals();
    void countFiguresAsStored_data();
    void countFiguresAsStored();
    void saveFlow_data();
    void saveFlow();
    void stockQuestion();
    void editStoredBill_data() { kinds_data(); }
    void editStoredBill();
    void editRefusedAfterChangeElsewhere_data();
    void editRefusedAfterChangeElsewhere();
    void auditRefusedAfterChangeElsewhere_data() { kinds_data(); }
    void auditRefusedAfterChangeElsewhere();
    void viewMode_data() { kinds_data(); }
    void viewMode();
    void layoutFile();
    void layoutKeptOnEveryClose_data();
    void layoutKeptOnEveryClose();
    void copiedText();
    void fiftyLinesAsShown_data() { kinds_data(); }
    void fiftyLinesAsShown();
    void notANumberIsRefused();
    void nulCharacterIsRefused_data() { kinds_data(); }
    void nulCharacterIsRefused();
    void printUsesTheShownNumber();
    void newBillErrorIsShown();
    void newBillKeeps();
    void destroyedWithOpenEditor_data() { kinds_data(); }
    void destroyedWithOpenEditor();
    void render_data() { kinds_data(); }
    void render();

private:
    // The test's own connection. init() gives the data module a separate one, so what is read here
    // has really reached the database, and what is written here comes to the window like a change
    // from elsewhere.
    QSqlDatabase db() const { return m_sets.db(); }
    std::unique_ptr<TfrmBaseBillInput> open(BillKind kind);
    void header(TfrmBaseBillInput &w);
    void pick(TfrmBaseBillInput &w, int row, const QStringList &codes);
    QString storedByService(BillKind kind, const QList<Line> &lines);
    // Another workstation (the test's own connection) adds a line to a stored bill.
    void addLineElsewhere(BillKind kind, const QString &code, const Line &l);
    // Runs a query for a single value on the test's connection, with the values bound to the
    // question marks in order.
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return Sql::scalar(db(), sql, values);
    }

    // Holds the databases, the connections and the dialect of the back end in use. The databases
    // are created once in initTestCase(); init() only resets their rows.
    TestDb::TwoBackends m_sets{QStringLiteral("billwin")};
    // The folder vars().AppPath points to, in which the windows keep their GridDB layout files.
    // Its path() ends in a separator, as the code appends "GridDB" directly.
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // Answers the windows' questions and records their messages. It is new for each test, so no
    // answer or text carries over.
    std::unique_ptr<ScriptedPrompter> m_prompt;
    // Scripted picker results, oldest first. Each call of the picker uses up one entry; an entry
    // that no call asks for is dropped by the next init().
    QQueue<QStringList> m_picks;
    // What the windows asked the picker for, in order. Tests read the last entry to see which
    // products were offered, or the size to see whether the picker was called at all.
    QList<BillDialogs::ProductRequest> m_requests;
    // The picker the program installs, for the one test that drives the real dialog.
    BillDialogs::ProductsFn m_realPicker;
    // Numbers of the bills handed to printing, in order. Nothing is really printed.
    QStringList m_printed;
    // Receives the pictures from render() and is deleted with the test object unless render()
    // turns that off.
    QTemporaryDir m_shots;
};

// Rows added here are global: Qt Test repeats every test for each of them, on top of the test's
// own rows. With one row per back end, a test using the three rows of kinds_data() runs six times.
void TestBillWindows::initTestCase_data()
{
    TestDb::TwoBackends::addRows();
}

// Runs once before all tests. The real picker has to be saved here, because the first init()
// already overwrites the function and a later copy would only get the scripted one.
void TestBillWindows::initTestCase()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    vars().AppPath = m_folder->path();
    m_sets.create();
    m_realPicker = BillDialogs::pickProducts();
}

void TestBillWindows::kinds_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::newRow("stock-out") << BillKind::StockOut;
    QTest::newRow("stock-in") << BillKind::StockIn;
    QTest::newRow("stock count") << BillKind::StockCount;
}

// Runs before every data row of every test. The databases and vars() live on between tests, so
// each row and setting that a test may change is put back here.
void TestBillWindows::init()
{
    VANTREL_USE_BACKEND(m_sets);
    // The data module gets its own connection and a fixed clock, so that bill dates and numbers
    // are the same on any day the test runs.
    m_sets.useDataModule(TestDb::TwoBackends::ModuleConnection::Own).setClock([] { return Today; });
    clear(db());
    Sql::exec(db(), "DELETE FROM ZlCustom");
    const SqlDialect &d = m_sets.dialect();
    // S001 alone gets the pinyin code KKKL and the others share X, so the search for "kkkl" in
    // codeCellSearch() has exactly one hit. Figures go through the dialect, as the back ends take
    // money values in different forms.
    for (const Product &p : Products)
        Sql::exec(db(),
                  "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSn, SpPrice, SpOutPrice, SpCount, SpState, "
                  "SpNote, IMCode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '启用', '', ?)",
                  {p.code, p.name, p.kg, p.dw, p.sn, d.money(money(p.price)), d.money(money(p.outPrice)),
                   d.money(money(p.stock)), p.code == "S001" ? QStringLiteral("KKKL") : QStringLiteral("X")});
    // The only customer, whose code and name match what the scripted partner picker returns. The
    // address, telephone and contact exist only in this row, so finding them on a saved bill shows
    // they were looked up by the code.
    Sql::exec(db(),
              "INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusPhone, CusMan, CusState) "
              "VALUES ('C001', '华联超市南山店', '深圳市南山区科技园路8号', '0755-26881234', '王经理', '启用')");

    vars().LoginUserName = Operator;
    vars().LoginUserCode.clear(); // no rights rows: nothing is denied
    // The employee a new stock-out or stock-in window starts with. It differs from the picker's
    // 张伟, so a test can tell a default from a choice.
    vars().DefaultEmp = QStringLiteral("李晓明");
    // Two decimals for quantities, prices and amounts, which the expected texts such as "52.00"
    // rely on. Tests of other masks set them before creating their window.
    vars().CountSet = vars().PriceSet = vars().MoneySet = QStringLiteral("0.00");
    // All options off: no question about short stock, no audit along with the save, no printing
    // after it, and list prices as proposals. A test turns on just the option it is about.
    vars().NotOutStock = vars().SaveAndSh = vars().SavedPopPrint = 0;
    vars().IfCosPrice = vars().OutPrice = 0;
    m_prompt = std::make_unique<ScriptedPrompter>();
    m_picks.clear();
    m_requests.clear();
    m_printed.clear();
    // Replaces the product dialog, so a pick returns at once without a modal window. The queue
    // decides what was chosen; an empty list stands for a picker closed without a choice.
    BillDialogs::pickProducts() = [this](const BillDialogs::ProductRequest &r) {
        // Recorded before the answer is chosen, so a request counts even when no pick was scripted
        // for it.
        m_requests << r;
        // Unscripted: a list of one is confirmed with Enter.
        if (m_picks.isEmpty())
            return r.only && r.only->size() == 1 ? *r.only : QStringList();
        // Taken from the front, so several picks queued ahead are answered in the order they were
        // queued.
        return m_picks.dequeue();
    };
    // The partner comes as code, closing bracket and name in one text. partnerAndPickButton()
    // checks that a saved bill holds the two parts in separate columns.
    BillDialogs::pickPartner() = [] { return QStringLiteral("C001)华联超市南山店"); };
    BillDialogs::pickEmployee() = [] { return QStringLiteral("张伟"); };
    BillDialogs::pickInOutType() = [] { return QStringLiteral("销售出库"); };
    // Only notes the number; the kind is ignored, as the tests compare bill numbers alone.
    BillDialogs::printBill() = [this](BillKind, const QString &code) { m_printed << code; };
    // Removes layout files left by earlier windows. Otherwise a stored size or column width would
    // shape the next window, and layoutFile() could not check that no file exists before the first
    // close.
    QDir(m_folder->path() + "GridDB").removeRecursively();
}

// Runs after the test function has returned, and with it the windows held in local variables are
// gone, also when a check failed halfway. The prompter therefore outlives each window that may
// still ask it something.
void TestBillWindows::cleanup()
{
    m_prompt.reset();
}

// Creates a window for a new bill and shows it ready for keys. Ownership passes to the caller, and
// the window is destroyed when the pointer goes out of scope. Settings in vars() and rights rows
// must be in place before the call, since the window acts on them while it is prepared and shown.
std::unique_ptr<TfrmBaseBillInput> TestBillWindows::open(BillKind kind)
{
    std::unique_ptr<TfrmBaseBillInput> w(BillWindows::create(kind));
    w->prepareAdd();
    w->show(); // runs the rights and layout steps
    w->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and many tests
    // send their keys to it. A timeout gives only a warning here; tests that need no focus can
    // still pass.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the bill window did not become active");
    return w;
}

// Fills the header through the same slots as the pick buttons, with the scripted partner, employee
// and type. A count bill has neither partner nor type, so only the employee is set there.
void TestBillWindows::header(TfrmBaseBillInput &w)
{
    w.edtEmpRightButtonClick();
    if (w.kind() != BillKind::StockCount) {
        w.edtCustomNameRightButtonClick();
        w.cbbTypeRightButtonClick();
    }
}

// Makes a row current, scripts the choice and presses the pick button. The current row matters for
// a single product, which goes onto that row; several products go to the empty rows from the top,
// wherever the cursor stands.
void TestBillWindows::pick(TfrmBaseBillInput &w, int row, const QStringList &codes)
{
    w.strGrid->setCurrentIndex(w.lines()->index(row, Col::ColCode));
    m_picks.enqueue(codes);
    w.btnSelectSPClick();
}

// Stores a bill without any window and returns its number, for tests that need one already in the
// database. QVERIFY cannot be used in a function that returns a value, hence qFatal, which ends
// the whole run.
QString TestBillWindows::storedByService(BillKind kind, const QList<Line> &lines)
{
    BillDocument doc = bill(kind, lines);
    BillResult r = service(db(), kind).saveNew(doc);
    if (!r.ok())
        qFatal("storing a test bill failed: %s", qPrintable(r.message));
    return r.billCode;
}

// Loads, extends and saves the bill as a second operator would, so a window that loaded it earlier
// now holds an outdated copy. A failed check in here leaves only this helper; the calling test
// goes on, already marked as failed.
void TestBillWindows::addLineElsewhere(BillKind kind, const QString &code, const Line &l)
{
    BillService there(db(), kind, QStringLiteral("王出纳"));
    BillDocument doc;
    QVERIFY(there.load(code, &doc).ok());
    BillLine added = line(kind, l);
    // The new line gets the next free number of the bill while the document still holds only the
    // stored lines; it is appended afterwards.
    added.sh = doc.nextLineNumber();
    doc.lines.append(added);
    const BillResult r = there.saveEdit(doc);
    QVERIFY2(r.ok(), qPrintable(r.message));
}

void TestBillWindows::fillFromPicker()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    BillLineModel *m = w->lines();

    // Two products fill the first two empty rows, with the proposed price.
    pick(*w, 5, {"S001", "S002"});
    QCOMPARE(m->line(0).spCode, QString("S001"));
    QCOMPARE(m->line(1).spName, QString("农夫山泉天然饮用水"));
    // After a pick the cursor stands in the quantity cell, ready for typing, although the pick
    // started from the code cell of another row.
    QCOMPARE(w->strGrid->currentIndex().column(), int(Col::ColQty));
    if (kind == BillKind::StockOut)
        QCOMPARE(m->cellText(0, Col::ColPrice), QString("52.00"));
    else if (kind == BillKind::StockIn)
        QCOMPARE(m->cellText(0, Col::ColPrice), QString("38.50"));
    else
        QCOMPARE(m->cellText(0, Col::ColPrice), QString("120.00")); // the system stock
    // The picker is told which list to work with: "SX" for stock-out, "JH" for stock-in and
    // nothing for a count.
    QCOMPARE(m_requests.last().kind, kind == BillKind::StockOut ? QString("SX")
                                     : kind == BillKind::StockIn ? QString("JH") : QString());

    // One product on a filled line replaces it.
    pick(*w, 0, {"S003"});
    QCOMPARE(m->line(0).spCode, QString("S003"));
    // Replacing the product does not renumber the line.
    QCOMPARE(m->line(0).sh, 1);

    // A product already on another line is refused with its code...
    pick(*w, 0, {"S002"});
    QCOMPARE(m_prompt->lastText(), QString("表格中已存在相同编码的货品信息，请重新选择。编码：S002"));
    QCOMPARE(m->line(0).spCode, QString("S003"));
    // ... but may be picked again on its own line.
    m_prompt->clear();
    pick(*w, 1, {"S002"});
    // Picking S002 on the line that already holds S002 is no duplicate, so no message may appear.
    // The list was cleared just before, as the refusal above would still be in it.
    QVERIFY(m_prompt->shown.isEmpty());

    // More products than empty rows: what fits, then the warning.
    for (int r = 2; r < BillLineModel::RowCount - 1; ++r)
        m->setData(m->index(r, Col::ColCode), QString("X%1").arg(r));
    pick(*w, 0, {"S004", "S005"});
    QCOMPARE(m->line(49).spCode, QString("S004"));
    QVERIFY(m_prompt->lastText().startsWith("当前表格不足填充您所选择的商品"));
    // The product that found no room is left out entirely, instead of replacing some filled line.
    QCOMPARE(m->rowOfCode("S005"), -1);
}

// Types into the code cell and presses Enter, which searches the products by more than their code:
// the first search hits by name, the second by pinyin code. The choice is queued before Enter,
// because the picker is called within that key press.
void TestBillWindows::codeCellSearch()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    BillLineModel *m = w->lines();
    w->strGrid->setFocus();
    w->strGrid->setCurrentIndex(m->index(2, Col::ColCode));
    // Chinese arrives from the input method as text, not as key strokes.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // Making a code cell current opens its editor at once, so the focus is in a line edit and not
    // in the grid itself.
    QVERIFY(editor);
    editor->setText("维达");
    m_picks.enqueue({"S007"});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The picker was offered exactly the matching products.
    QCOMPARE(m_requests.last().only.value_or(QStringList()), QStringList({"S006", "S007"}));
    QCOMPARE(m->line(2).spCode, QString("S007"));
    QCOMPARE(m->line(2).spName, QString("维达抽纸 两层"));
    // Enter in a code cell that finds its product moves on to the quantity of the same line, not
    // to the next row.
    QCOMPARE(w->strGrid->currentIndex(), m->index(2, Col::ColQty));

    // A pinyin code finds its product.
    w->strGrid->setCurrentIndex(m->index(3, Col::ColCode));
    // Typed in small letters against the stored KKKL, so the search must ignore case.
    QTest::keyClicks(QApplication::focusWidget(), "kkkl");
    m_picks.enqueue({"S001"});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_requests.last().only.value_or(QStringList()), QStringList({"S001"}));
    QCOMPARE(m->line(3).spName, QString("可口可乐 330ml 罐装"));
}

// Only stock-out and stock-in are scanned into here, as in the other scan cases of this test
// class.
void TestBillWindows::barcodeScan_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::newRow("stock-out") << BillKind::StockOut;
    QTest::newRow("stock-in") << BillKind::StockIn;
}

// Scans one product twice, an unknown barcode, a shared one, and finally into a full grid. The
// steps build on each other: the total at the end counts the lines filled by the earlier scans.
void TestBillWindows::barcodeScan()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    BillLineModel *m = w->lines();
    // Opens the barcode panel, which also has to take the focus, since a scanner types into
    // whatever has it.
    w->btnScan->click();
    QVERIFY(w->pnlSn->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->edtSn);

    // Acts as the scanner: the whole text, then Enter. setText() replaces the former barcode, so
    // the calls do not add up in the field.
    const auto scan = [&](const QString &sn) {
        w->edtSn->setText(sn);
        QTest::keyClick(w->edtSn, Qt::Key_Return);
    };
    scan("6901234500028");
    QCOMPARE(m->line(0).spCode, QString("S002"));
    QCOMPARE(m->cellText(0, Col::ColQty), QString("1.00"));
    scan("6901234500028");
    // The second scan of a product adds 1 to its line, from 1.00 to 2.00, and opens no second
    // line.
    QCOMPARE(m->cellText(0, Col::ColQty), QString("2.00"));
    // The second argument leaves row 0 out of the search. S002 stands on that row, so -1 means
    // that no other line has it.
    QCOMPARE(m->rowOfCode("S002", 0), -1);
    QCOMPARE(QApplication::focusWidget(), w->edtSn);
    // The barcode stays in the field but selected, so the next scan overwrites it instead of being
    // appended.
    QCOMPARE(w->edtSn->selectedText(), QString("6901234500028"));

    // Unknown barcode.
    scan("123");
    QCOMPARE(m_prompt->lastText(), QString("系统找不到该货品条码，请重新扫描。"));

    // A shared barcode offers exactly its two products.
    m_picks.enqueue({"S007"});
    scan("6900000000999");
    QCOMPARE(m_requests.last().only.value_or(QStringList()), QStringList({"S006", "S007"}));
    // The product chosen for the shared barcode goes to the next empty line with a quantity of 1,
    // which counts in the total checked at the end.
    QCOMPARE(m->line(1).spCode, QString("S007"));

    // A full grid still counts a product it holds, and refuses another.
    for (int r = 2; r < BillLineModel::RowCount; ++r)
        m->setData(m->index(r, Col::ColCode), QString("X%1").arg(r));
    scan("6901234500028");
    QCOMPARE(m->cellText(0, Col::ColQty), QString("3.00"));
    m_prompt->clear();
    scan("6901234500011");
    QVERIFY(m_prompt->lastText().startsWith("当前表格不足填充您所选择的商品"));
    QCOMPARE(m->rowOfCode("S001"), -1);
    // 3 of S002 and 1 of S007. The made-up lines add nothing, and neither does the refused scan of
    // S001.
    QCOMPARE(w->edtqty->text(), QString("4.00"));
}

// Each kind gets a code search without a hit and one with three hits; two barcode cases follow.
// The difference to see is that a code without a hit still opens the picker, empty and with a
// warning, while an unknown barcode opens none.
void TestBillWindows::pickerOffersOnlyMatches_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<bool>("scan");          // the barcode panel, else the code cell
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pickerShown");
    QTest::addColumn<QStringList>("offered"); // the rows of the picker's grid
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("filled");      // the product on the line afterwards

    const QString none = QStringLiteral("没有商品信息。");
    for (BillKind k : {BillKind::StockOut, BillKind::StockIn, BillKind::StockCount}) {
        const QByteArray name = k == BillKind::StockOut ? "out" : k == BillKind::StockIn ? "in" : "count";
        QTest::newRow(name + ", code matches nothing")
            << k << false << "6909999999999" << true << QStringList() << none << "";
        // Three products contain "ml" in their specification. Enter in the picker takes the row it
        // starts on, so S001, the first offered, ends up on the line.
        QTest::newRow(name + ", code matches three")
            << k << false << "ml" << true << QStringList{"S001", "S002", "S005"} << "" << "S001";
    }
    QTest::newRow("out, barcode nobody carries") << BillKind::StockOut << true << "6909999999999" << false
                                                 << QStringList() << "系统找不到该货品条码，请重新扫描。" << "";
    QTest::newRow("in, barcode two products share")
        << BillKind::StockIn << true << "6900000000999" << true << QStringList{"S006", "S007"} << "" << "S006";
}

// Through the real picker, as a scanner sends it: the text, Enter, and the
// next Enter lands in the picker.
void TestBillWindows::pickerOffersOnlyMatches()
{
    QFETCH(BillKind, kind);
    QFETCH(bool, scan);
    QFETCH(QString, text);
    QFETCH(bool, pickerShown);
    QFETCH(QStringList, offered);
    QFETCH(QString, warning);
    QFETCH(QString, filled);
    int opened = 0;
    // Counts the calls and passes them on to the real dialog. The function refers to locals of
    // this test, which is sound only because init() installs the scripted picker again before the
    // next test runs.
    BillDialogs::pickProducts() = [&](const BillDialogs::ProductRequest &r) {
        ++opened;
        return m_realPicker(r);
    };
    auto w = open(kind);
    BillLineModel *m = w->lines();

    QStringList rows;
    bool gridHadFocus = false;
    bool stayedOpen = false;
    // Waits for the picker: it may handle events of its own before it is up.
    QTimer picker;
    // The real picker is modal: the key click that opens it does not return until it is closed.
    // The timer runs inside the dialog's event loop and plays the user there, noting what it sees
    // for the checks after the dialog is gone.
    connect(&picker, &QTimer::timeout, [&] {
        auto *p = qobject_cast<TfrmSelectSp *>(QApplication::activeModalWidget());
        if (!p)
            return;
        // Stopped first, because waiting for the window handles events, and another timeout would
        // enter this function a second time.
        picker.stop();
        for (int r = 0; r < p->data()->recordCount(); ++r)
            rows << p->data()->record(r).value("SpCode").toString();
        if (!QTest::qWaitForWindowActive(p))
            qWarning("the picker did not become active");
        // Recorded before the key is sent: the Enter that ends the next scan has to land in the
        // picker's grid to choose a row.
        gridHadFocus = QApplication::focusWidget() == static_cast<QWidget *>(p->gdGrid);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // With no row to choose, Enter only brings the warning and the picker stays up. It then
        // has to be closed by hand, or its event loop would never return to the test.
        stayedOpen = p->isVisible();
        if (stayedOpen)
            p->btnOut->click();
    });
    if (scan) {
        w->btnScan->click();
        w->edtSn->setText(text);
        // Started before the key click, as nothing after that line runs while the picker is open.
        picker.start(10);
        QTest::keyClick(w->edtSn, Qt::Key_Return);
    } else {
        // Into the grid as a clerk gets there: Tab from the last header field.
        w->edtRemark->setFocus();
        QTest::keyClick(w->edtRemark, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), text);
        picker.start(10);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // When no picker is expected, the timer function never finds one, so the list and both flags
    // keep their starting values and the same checks hold.
    QCOMPARE(opened, pickerShown ? 1 : 0);
    QCOMPARE(gridHadFocus, pickerShown);
    QCOMPARE(rows, offered);
    QCOMPARE(m_prompt->lastText(), warning);
    // The picker stays open after Enter exactly when it had nothing to offer. The unknown barcode
    // also warns, but without a picker.
    QCOMPARE(stayedOpen, !warning.isEmpty() && pickerShown);
    if (filled.isEmpty()) {
        // Nothing was put on the line: a typed code stays as typed, nameless.
        QCOMPARE(m->line(0).spCode, scan ? QString() : text);
        QVERIFY(m->line(0).spName.isEmpty());
    } else {
        QCOMPARE(m->line(0).spCode, filled);
        QVERIFY(!m->line(0).spName.isEmpty());
    }
    // A typed code counts as a filled line even without a product, so the only case with no line
    // at all is the scan that found nothing.
    QCOMPARE(m->filledLines().size(), scan && filled.isEmpty() ? 0 : 1);
}

// A code typed over a filled line is another product: the line loses the
// old one at once and is stored only once it has been filled again.
void TestBillWindows::retypedCode()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    header(*w);
    BillLineModel *m = w->lines();
    pick(*w, 0, {"S001"});

    w->strGrid->setFocus();
    w->strGrid->setCurrentIndex(m->index(0, Col::ColCode));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("S001"));
    // Selects the old code so that the typed one replaces it; otherwise the two would run
    // together.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "S002");
    // Tab takes over the typed code without searching for it, unlike Enter. That leaves the state
    // this test is about: a new code with no product data beside it.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(m->line(0).spCode, QString("S002"));
    for (int c : {int(Col::ColName), int(Col::ColKg), int(Col::ColDw)})
        QCOMPARE(m->cellText(0, c), QString());

    const BillKindInfo &info = billKindInfo(kind);
    w->btnSave->click();
    // The save is refused because the name is empty, and the message names the line and the
    // column. Without this check a bill could carry the code S002 with no product data.
    QVERIFY(!w->isSaved());
    QCOMPARE(m_prompt->lastText(),
             (kind == BillKind::StockCount ? QString("表格中的商品资料填写不完整。如：数量等信息")
                                           : QString("表格中的货品资料填写不完整。如：数量、单价等货品信息"))
                 + "（第 1 行“货品名称”未填写）");
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + QString(info.lineTable)).toInt(), 0);

    // Enter in the code cell puts the product it names on the line.
    w->strGrid->setCurrentIndex(m->index(0, Col::ColCode));
    // Nothing is typed here: Enter on the code already in the cell is enough to search. The
    // scripted picker has no entry, so it confirms the single hit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m->line(0).spName, QString("农夫山泉天然饮用水"));
    m_prompt->yesNoAnswers.enqueue(true); // audit it
    w->btnSave->click();
    QVERIFY2(isAudited(db(), kind, w->edtCode->text()), qPrintable(m_prompt->lastText()));
    QSqlQuery q = Sql::exec(db(), "SELECT SpCode, SpName, SpKg, SpDw FROM " + QString(info.lineTable) + " WHERE BillCode = ?",
                            {w->edtCode->text()});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("S002"));
    QCOMPARE(q.value(1).toString(), QString("农夫山泉天然饮用水"));
    QCOMPARE(q.value(2).toString(), QString("550ml×24"));
    QCOMPARE(q.value(3).toString(), QString("箱"));
    QVERIFY(!q.next());
    // The audit moved the product the line names, and only that one.
    QCOMPARE(figures(db(), "S001").count, money("120"));
    // Stocks start at 120 for S001 and 300 for S002, and the line has a quantity of 1. Stock-out
    // leaves 299 and stock-in 301, while a count sets the stock to the counted 1.
    QCOMPARE(figures(db(), "S002").count, kind == BillKind::StockOut  ? money("299")
                                          : kind == BillKind::StockIn ? money("301")
                                                                      : money("1")); // counted 1 of 300
}

// Enters three lines the way a clerk does, with Enter taking the cursor from cell to cell, and
// saves from the last row. Keys go to whichever widget has the focus at that moment, since each
// Enter opens an editor in another cell.
void TestBillWindows::keyboardEntry()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    header(*w);
    BillLineModel *m = w->lines();
    w->edtRemark->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->edtRemark, Qt::Key_Tab);
    const bool count = kind == BillKind::StockCount;
    // Code, quantity and price of each line. The price is left out for a count, where that column
    // shows the system stock and is not typed.
    const QList<std::tuple<QString, QString, QString>> typed{
        {"S001", "3", "2.5"}, {"S002", "10", "18"}, {"S005", "1.25", "35.8"}};
    for (const auto &[code, qty, price] : typed) {
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->strGrid->currentIndex().column(), int(Col::ColQty));
        // The cell already holds the 1 proposed with the product. The typed figure has to replace
        // it, as the stored 1.25 of the third line confirms at the end.
        QTest::keyClicks(QApplication::focusWidget(), qty);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (!count) {
            QCOMPARE(w->strGrid->currentIndex().column(), int(Col::ColPrice));
            QTest::keyClicks(QApplication::focusWidget(), price);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(w->strGrid->currentIndex().column(), int(Col::ColNote));
        QTest::keyClicks(QApplication::focusWidget(), "ok");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Enter in a note goes to the code of the next row, so after three lines the cursor waits on
    // the fourth.
    QCOMPARE(w->strGrid->currentIndex(), m->index(3, Col::ColCode));
    QCOMPARE(m->filledLines().size(), 3);
    // Letters never reach a value cell.
    w->strGrid->setCurrentIndex(m->index(2, Col::ColQty));
    QTest::keyClicks(QApplication::focusWidget(), "a");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Stock bills keep the quantity in qty and counts in countedQty, so whichever one is set gets
    // compared. The letter was dropped and the old 1.25 is still there.
    QCOMPARE(m->line(2).qty.value_or(m->line(2).countedQty.value_or(Money())), money("1.25"));

    // Enter in the note cell of the last row saves; the audit question is declined.
    w->strGrid->setCurrentIndex(m->index(BillLineModel::RowCount - 1, Col::ColNote));
    // The rows between the third line and the last are empty; they neither hinder the save nor get
    // stored, as the count of 3 below shows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
    const QString code = w->edtCode->text();
    const QString lines = QLatin1String(billKindInfo(kind).lineTable);
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + lines + " WHERE BillCode = ?", {code}).toInt(), 3);
    // The counted figure of a count bill is in SpPdQty, because its SpQty column holds the
    // difference to the system stock.
    QCOMPARE(Money::fromVariant(scalar("SELECT " + QString(count ? "SpPdQty" : "SpQty") + " FROM " + lines
                                           + " WHERE BillCode = ? AND SH = 3",
                                       {code})),
             money("1.25"));
    QCOMPARE(scalar("SELECT SpNote FROM " + lines + " WHERE BillCode = ? AND SH = 2", {code}).toString(), QString("ok"));
}

// Makes and saves a whole bill without a mouse or a direct slot call: the header fields by F4 or
// Alt+Down, a line by code and quantity, the save by its mnemonic. The stored rows are then
// checked against what was entered.
void TestBillWindows::billFromTheKeyboardAlone()
{
    QFETCH(BillKind, kind);
    const bool count = kind == BillKind::StockCount;
    auto w = open(kind);
    // Looks the focus up anew for each key, as most keys move it. The QVERIFY ends only this
    // function when nothing has the focus; the test itself carries on, marked as failed.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, k, modifiers);
    };
    const auto focused = [] { return QApplication::focusWidget(); };

    // Back from where the window puts the cursor to the first picker field
    // of the header, then on with Tab, picking with F4 and Alt+Down.
    QWidget *first = count ? static_cast<QWidget *>(w->edtEmp) : w->cbbType;
    // Limited to eight steps, so a changed tab order makes the check below fail instead of looping
    // forever.
    for (int i = 0; i < 8 && focused() != first; ++i)
        key(Qt::Key_Backtab);
    QCOMPARE(focused(), first);
    if (!count) {
        key(Qt::Key_F4);
        QCOMPARE(w->cbbType->text(), QString("销售出库"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), w->edtCustomName);
        key(Qt::Key_F4);
        QCOMPARE(w->edtCustomName->text(), QString("C001)华联超市南山店"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), w->edtEmp);
    }
    key(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(w->edtEmp->text(), QString("张伟"));

    // Through the remaining header fields into the first line's code.
    for (int i = 0; i < 4 && !w->strGrid->isAncestorOf(focused()); ++i)
        key(Qt::Key_Tab);
    // Tab from the last header field has to land in the code of the first line, whatever lies
    // between the employee and the grid.
    QCOMPARE(w->strGrid->currentIndex(), w->lines()->index(0, Col::ColCode));
    QTest::keyClicks(focused(), "S002");
    key(Qt::Key_Return); // the search finds one product and takes it
    QCOMPARE(w->strGrid->currentIndex(), w->lines()->index(0, Col::ColQty));
    // The proposed 1 is selected first, so that the result is 3 and not 13 or 31.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), "3");
    key(Qt::Key_Return);

    // 保存(&S); the audit question is declined.
    key(Qt::Key_S, Qt::AltModifier);
    // The button answers its mnemonic with an animated click.
    QTRY_VERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
    const QString code = w->edtCode->text();
    const BillKindInfo &info = billKindInfo(kind);
    const QString header = QLatin1String(info.headerTable);
    const QString lines = QLatin1String(info.lineTable);
    // The employee is stored in SXMan for stock-out and stock-in and in PDMan for a count.
    QCOMPARE(scalar("SELECT " + QString(count ? "PDMan" : "SXMan") + " FROM " + header + " WHERE BillCode = ?", {code})
                 .toString(),
             QString("张伟"));
    // Both stock-out and stock-in bills are kept in SXCH, so one query serves them; a count has no
    // such columns to check.
    if (!count) {
        QCOMPARE(scalar("SELECT UnitCode FROM SXCH WHERE BillCode = ?", {code}).toString(), QString("C001"));
        QCOMPARE(scalar("SELECT InOutType FROM SXCH WHERE BillCode = ?", {code}).toString(), QString("销售出库"));
    }
    QCOMPARE(scalar("SELECT SpCode FROM " + lines + " WHERE BillCode = ?", {code}).toString(), QString("S002"));
    QCOMPARE(Money::fromVariant(scalar("SELECT " + QString(count ? "SpPdQty" : "SpQty") + " FROM " + lines
                                           + " WHERE BillCode = ?",
                                       {code})),
             money("3"));
}

void TestBillWindows::tabFromTheHeaderLandsOnTheFirstEmptyCode()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    BillLineModel *m = w->lines();
    // A clerk tabs out of the remark, the last header field, and types a code.
    const QStringList codes{"S002", "S003"};
    for (int row = 0; row < codes.size(); ++row) {
        w->edtRemark->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->edtRemark, Qt::Key_Tab);
        QCOMPARE(w->strGrid->currentIndex(), m->index(row, Col::ColCode));
        QWidget *editor = QApplication::focusWidget();
        // The focus has to be in an editor inside the grid, not on the grid itself, so that the
        // clerk can type without another key.
        QVERIFY(editor && editor != w->strGrid && w->strGrid->isAncestorOf(editor));
        QTest::keyClicks(editor, codes[row]);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(m->line(row).spCode, codes[row]);
    }
    // Back from the buttons likewise.
    w->btnSave->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->btnSave, Qt::Key_Backtab);
    QCOMPARE(w->strGrid->currentIndex(), m->index(2, Col::ColCode));
}

// In the stock-out and stock-in windows Enter leaves the focus where it is, for each control
// listed. In a count only the note and the remark pass it on: from the note to the remark, and
// from there into the grid.
void TestBillWindows::enterInTheHeader_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("focusAfter"); // empty: stays
    for (BillKind k : {BillKind::StockOut, BillKind::StockIn}) {
        const QByteArray name = k == BillKind::StockOut ? "out " : "in ";
        for (const char *control : {"dDate", "cbbType", "edtCustomName", "edtEmp", "edtRemark", "btnScan"})
            QTest::newRow(name + control) << k << QString(control) << QString();
    }
    QTest::newRow("count dDate") << BillKind::StockCount << "dDate" << "";
    QTest::newRow("count edtEmp") << BillKind::StockCount << "edtEmp" << "";
    QTest::newRow("count edtNote") << BillKind::StockCount << "edtNote" << "edtRemark";
    QTest::newRow("count edtRemark") << BillKind::StockCount << "edtRemark" << "grid";
}

void TestBillWindows::enterInTheHeader()
{
    QFETCH(BillKind, kind);
    QFETCH(QString, control);
    QFETCH(QString, focusAfter);
    // Moving the focus does not depend on the database, so one back end is enough.
    if (m_sets.isPostgres())
        QSKIP("keys only");
    auto w = open(kind);
    // The rows name the control by its object name, so renaming a widget also needs a change in
    // the data above.
    auto *c = w->findChild<QWidget *>(control);
    QVERIFY(c);
    c->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c, Qt::Key_Return);
    if (focusAfter.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), c);
    } else if (focusAfter == "grid") {
        QVERIFY(w->strGrid->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(w->strGrid->currentIndex(), w->lines()->index(0, Col::ColCode));
    } else {
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }
    QVERIFY(w->isVisible());
    // Enter in the header must not press a default button: the window stays open and no bill is
    // written.
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + QString(billKindInfo(kind).headerTable)).toInt(), 0);
}

// Stock-out and count windows have different header fields and columns, so both are tried at each
// end of the grid.
void TestBillWindows::tabLeavesTheGridAtItsEnds_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<bool>("forward");
    for (BillKind k : {BillKind::StockOut, BillKind::StockCount}) {
        const QByteArray name = k == BillKind::StockOut ? "out, " : "count, ";
        QTest::newRow(name + "Shift+Tab on the first code") << k << false;
        QTest::newRow(name + "Tab on the last note") << k << true;
    }
}

// Checks that the focus can leave the grid by Tab at the last cell and by Shift+Tab at the first,
// and that it can get back in. A clerk without a mouse would otherwise never reach the buttons
// from there.
void TestBillWindows::tabLeavesTheGridAtItsEnds()
{
    QFETCH(BillKind, kind);
    QFETCH(bool, forward);
    if (m_sets.isPostgres())
        QSKIP("keys only");
    auto w = open(kind);
    BillLineModel *m = w->lines();
    // The cells wrap around from the last to the first; the focus does not.
    const QModelIndex cell = forward ? m->index(BillLineModel::RowCount - 1, Col::ColNote) : m->index(0, Col::ColCode);
    w->strGrid->setFocus();
    // A detour through another cell. Setting a cell that is already current changes nothing, so
    // without this the first cell might not open its editor.
    w->strGrid->setCurrentIndex(m->index(1, Col::ColNote));
    w->strGrid->setCurrentIndex(cell);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != w->strGrid && w->strGrid->isAncestorOf(editor));
    QTest::keyClicks(editor, "X9");
    QTest::keyClick(editor, forward ? Qt::Key_Tab : Qt::Key_Backtab);
    // Forward the focus goes to the save button, backward to the remark, the last field of the
    // header.
    QCOMPARE(QApplication::focusWidget(), forward ? static_cast<QWidget *>(w->btnSave) : w->edtRemark);
    // What was typed into the cell is kept.
    QCOMPARE(m->data(cell).toString(), QString("X9"));
    // And back into the grid.
    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Backtab : Qt::Key_Tab);
    QVERIFY(w->strGrid->isAncestorOf(QApplication::focusWidget()));
}

// Each case starts on the second row, index 1. Shift+Tab from the code goes to the note of row 0
// and Tab from the note to the code of row 2, both passing over the number; Home stops at the
// code; a click on a number leaves the cursor where it was.
void TestBillWindows::lineNumberNeverCurrent_data()
{
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<QString>("keys"); // a click when empty
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("Home from the name") << int(Col::ColName) << "Home" << 1 << int(Col::ColCode);
    QTest::newRow("Shift+Tab from the code") << int(Col::ColCode) << "Backtab" << 0 << int(Col::ColNote);
    QTest::newRow("Tab from the note") << int(Col::ColNote) << "Tab" << 2 << int(Col::ColCode);
    QTest::newRow("a click on the number") << int(Col::ColName) << "" << 1 << int(Col::ColName);
}

void TestBillWindows::lineNumberNeverCurrent()
{
    QFETCH(int, fromColumn);
    QFETCH(QString, keys);
    QFETCH(int, row);
    QFETCH(int, column);
    if (m_sets.isPostgres())
        QSKIP("keys only");
    auto w = open(BillKind::StockOut);
    BillLineModel *m = w->lines();
    w->strGrid->setFocus();
    w->strGrid->setCurrentIndex(m->index(1, fromColumn));
    if (keys.isEmpty()) {
        // The number of another row, index 3, is clicked, so a cursor that followed the click even
        // to a neighbouring cell would show up as a changed row.
        const QRect cell = w->strGrid->visualRect(m->index(3, Col::ColSh));
        QTest::mouseClick(w->strGrid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    for (const QString &key : keys.split(' ', Qt::SkipEmptyParts)) {
        const Qt::Key k = key == "Home" ? Qt::Key_Home : key == "Tab" ? Qt::Key_Tab : Qt::Key_Backtab;
        QTest::keyClick(QApplication::focusWidget(), k);
    }
    QCOMPARE(w->strGrid->currentIndex(), m->index(row, column));
}

// The note column is the counter-example: a double-click there must leave the picker closed and
// the cursor in place.
void TestBillWindows::doubleClickOpensThePicker_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("opens");
    for (BillKind k : {BillKind::StockOut, BillKind::StockCount}) {
        const QByteArray name = k == BillKind::StockOut ? "out, " : "count, ";
        QTest::newRow(name + "code") << k << int(Col::ColCode) << true;
        QTest::newRow(name + "name") << k << int(Col::ColName) << true;
        QTest::newRow(name + "note") << k << int(Col::ColNote) << false;
    }
}

void TestBillWindows::doubleClickOpensThePicker()
{
    QFETCH(BillKind, kind);
    QFETCH(int, column);
    QFETCH(bool, opens);
    auto w = open(kind);
    BillLineModel *m = w->lines();
    w->strGrid->setFocus();
    // As the mouse does it: the first click makes the cell current (a code
    // cell opens its editor there), the second lands on what is under it.
    const QPoint at = w->strGrid->visualRect(m->index(2, column)).center();
    QTest::mouseClick(w->strGrid->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w->strGrid->currentIndex(), m->index(2, column));
    // The second click goes to the topmost widget at that point, which is the editor if the first
    // click opened one and the viewport otherwise. Sending it to the viewport every time would
    // miss a double-click swallowed by the editor.
    QWidget *under = w->strGrid->viewport()->childAt(at);
    if (!under)
        under = w->strGrid->viewport();
    m_picks.enqueue({"S005"});
    // A mouse event needs positions in the coordinates of its receiver, so the point is mapped
    // from the viewport to the editor.
    QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFrom(w->strGrid->viewport(), at));
    // For the note column the queued pick is never asked for; the request count of 0 shows that
    // the picker stayed closed.
    QCOMPARE(m_requests.size(), opens ? 1 : 0);
    QCOMPARE(m->line(2).spCode, opens ? QString("S005") : QString());
    QCOMPARE(w->strGrid->currentIndex(), m->index(2, opens ? int(Col::ColQty) : column));
}

// Follows amount and totals through edits made directly in the model. 3 times 2.5 gives 7.50, and
// 0.333 times 3 gives 0.999, which the mask shows as 1.00.
void TestBillWindows::amountsAndTotals()
{
    auto w = open(BillKind::StockOut);
    BillLineModel *m = w->lines();
    pick(*w, 0, {"S001", "S002"});
    m->setData(m->index(0, Col::ColQty), "3");
    m->setData(m->index(0, Col::ColPrice), "2.5");
    QCOMPARE(m->cellText(0, Col::ColAmount), QString("7.50"));
    m->setData(m->index(1, Col::ColQty), "0.333");
    m->setData(m->index(1, Col::ColPrice), "3");
    QCOMPARE(m->cellText(1, Col::ColAmount), QString("1.00"));
    // 3 plus 0.333 is 3.333, shown as 3.33. The money total is 7.50 plus 0.999, that is 8.499,
    // shown as 8.50.
    QCOMPARE(w->edtqty->text(), QString("3.33"));
    QCOMPARE(w->edtMoney->text(), QString("8.50"));
    // A cleared price leaves the line out of the totals.
    m->setData(m->index(1, Col::ColPrice), "");
    QCOMPARE(m->cellText(1, Col::ColAmount), QString());
    QCOMPARE(w->edtMoney->text(), QString("7.50"));
    // The line without a price drops out of the quantity total as well, so 0.333 is gone and
    // exactly 3.00 remains.
    QCOMPARE(w->edtqty->text(), QString("3.00"));
}

// With the shipped quantity mask "0." a typed 2.6 shows as 2.6, the 2.6 the
// bill stores; amounts and totals keep their masks, and so does the stored
// line when the bill is opened again.
void TestBillWindows::typedQuantityAsTyped()
{
    QFETCH(BillKind, kind);
    const bool count = kind == BillKind::StockCount;
    // Set before the window is created. Under this mask 2.6 would be rounded to 3, which is what
    // the total still shows further down.
    vars().CountSet = QStringLiteral("0.");
    auto w = open(kind);
    header(*w);
    BillLineModel *m = w->lines();
    pick(*w, 0, {"S002"});
    // Key by key to whatever has the focus: the first key opens the editor.
    const auto type = [](const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    w->strGrid->setFocus();
    w->strGrid->setCurrentIndex(m->index(0, Col::ColQty));
    type("2.6");
    if (!count)
        type("1");
    // Reads what the grid itself displays, through the view's model, and not cellText() of the
    // line model, since the test is about what the clerk sees.
    const auto shown = [&](int column) { return w->strGrid->model()->index(0, column).data().toString(); };
    QCOMPARE(shown(Col::ColQty), QString("2.6"));
    if (count) {
        QCOMPARE(shown(Col::ColAmount), QString("-297.4")); // 2.6 counted of 300
    } else {
        QCOMPARE(shown(Col::ColPrice), QString("1"));
        // 2.6 times 1 under the two-decimal money mask. Had the rounded quantity been used, the
        // amount would be 3.00.
        QCOMPARE(shown(Col::ColAmount), QString("2.60"));
        QCOMPARE(w->edtqty->text(), QString("3"));
        QCOMPARE(w->edtMoney->text(), QString("2.60"));
    }

    m_prompt->yesNoAnswers.enqueue(false);
    w->btnSave->click();
    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
    const QString code = w->edtCode->text();
    const QString lines = QLatin1String(billKindInfo(kind).lineTable);
    QCOMPARE(Money::fromVariant(
                 scalar("SELECT " + QString(count ? "SpPdQty" : "SpQty") + " FROM " + lines + " WHERE BillCode = ?", {code})),
             money("2.6"));
    // The first window is closed before the bill is opened again, so the second one takes its
    // figures from the database.
    w.reset();

    std::unique_ptr<TfrmBaseBillInput> again(BillWindows::create(kind));
    QVERIFY(again->prepareEdit(code));
    // The stored 2.6 comes back under the quantity mask and so reads 3, although the database
    // holds 2.6 as checked above.
    QCOMPARE(again->lines()->cellText(0, Col::ColQty), QString("3"));
}

// Covers three things in one stock-out bill: the partner chosen by button, the pick button that
// follows the cursor, and the header columns that the save fills from the chosen partner.
void TestBillWindows::partnerAndPickButton()
{
    auto w = open(BillKind::StockOut);
    BillLineModel *m = w->lines();
    w->edtEmpRightButtonClick();
    w->cbbTypeRightButtonClick();
    w->edtCustomNameRightButtonClick();
    QCOMPARE(w->edtCustomName->text(), QString("C001)华联超市南山店"));

    // The pick button sits over the code and name cells only; a double-click
    // there opens the picker.
    w->strGrid->setCurrentIndex(m->index(0, Col::ColName));
    QVERIFY(w->btnSelectSP->isVisible());
    // The cell's rectangle is known in viewport coordinates while the button's place is compared
    // in those of the window, so it is mapped first. The button's centre must fall inside the
    // cell.
    const QRect cell(w->strGrid->viewport()->mapTo(w.get(), w->strGrid->visualRect(m->index(0, Col::ColName)).topLeft()),
                     w->strGrid->visualRect(m->index(0, Col::ColName)).size());
    QVERIFY(cell.contains(w->btnSelectSP->geometry().center()));
    w->strGrid->setCurrentIndex(m->index(0, Col::ColQty));
    QVERIFY(!w->btnSelectSP->isVisible());
    m_picks.enqueue({"S003"});
    w->strGrid->setCurrentIndex(m->index(0, Col::ColName));
    // The signal is emitted directly, which tests the connection to the picker apart from the
    // mouse handling that doubleClickOpensThePicker() covers.
    emit w->strGrid->doubleClicked(m->index(0, Col::ColName));
    QCOMPARE(m->line(0).spCode, QString("S003"));

    w->btnSave->click();
    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
    QSqlQuery q = Sql::exec(db(), "SELECT UnitCode, TheUnit, UnitAddr, UnitPhone, UnitMan, SXMan, InOutType, BillType "
                                  "FROM SXCH WHERE BillCode = ?",
                            {w->edtCode->text()});
    QVERIFY(q.next());
    // The text "C001)华联超市南山店" is stored as code and name. Address, telephone and contact were
    // never in that text; they come from the customer's row in ZlCustom.
    QCOMPARE(q.value(0).toString(), QString("C001"));
    QCOMPARE(q.value(1).toString(), QString("华联超市南山店"));
    QCOMPARE(q.value(2).toString(), QString("深圳市南山区科技园路8号"));
    QCOMPARE(q.value(3).toString(), QString("0755-26881234"));
    QCOMPARE(q.value(4).toString(), QString("王经理"));
    QCOMPARE(q.value(5).toString(), QString("张伟"));
    QCOMPARE(q.value(6).toString(), QString("销售出库"));
    QCOMPARE(q.value(7).toInt(), 1);
}

// IfCosPrice governs stock-in and OutPrice stock-out. Each row sets the other option to the
// opposite value, so a window that reads the wrong one proposes the wrong price.
void TestBillWindows::priceProposals_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<int>("ifCosPrice");
    QTest::addColumn<int>("outPrice");
    QTest::addColumn<QString>("price");
    QTest::newRow("out, list price") << BillKind::StockOut << 1 << 0 << "52.00";
    QTest::newRow("out, average cost") << BillKind::StockOut << 0 << 1 << "25.13";
    QTest::newRow("in, list price") << BillKind::StockIn << 0 << 1 << "38.50";
    QTest::newRow("in, average cost") << BillKind::StockIn << 1 << 0 << "25.13";
}

void TestBillWindows::priceProposals()
{
    QFETCH(BillKind, kind);
    QFETCH(int, ifCosPrice);
    QFETCH(int, outPrice);
    QFETCH(QString, price);
    // 100.5 over 4 pieces: an average cost of 25.125.
    Sql::exec(db(), "UPDATE ZlSpInfo SET SpCosPrice = 100.5, SpCosQty = 4 WHERE SpCode = 'S001'");
    vars().IfCosPrice = ifCosPrice;
    vars().OutPrice = outPrice;
    auto w = open(kind);
    pick(*w, 0, {"S001"});
    QCOMPARE(w->lines()->cellText(0, Col::ColPrice), price);
    // The grid rounds the average cost to 25.13, but the line has to carry the full 100.5 / 4 =
    // 25.125. The price mask gets four decimals before the line is read.
    w->lines()->setMasks("0.00", "0.0000", "0.00");
    QCOMPARE(w->lines()->line(0).price, price == "25.13" ? money("25.125") : money(qPrintable(price)));
}

// The system stock is 1.1 in both rows and only the mask differs. The same figures must appear as
// 1.1 and -0.1 or as 1.10 and -0.10.
void TestBillWindows::countFiguresAsStored_data()
{
    QTest::addColumn<QString>("countSet");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("difference");
    // The shipped pattern has no decimals: a stock of 1.1 must not read 1, nor
    // a shortfall of 0.1 read 0.
    QTest::newRow("shipped pattern") << "0." << "1.1" << "-0.1";
    QTest::newRow("two decimals") << "0.00" << "1.10" << "-0.10";
}

void TestBillWindows::countFiguresAsStored()
{
    QFETCH(QString, countSet);
    QFETCH(QString, system);
    QFETCH(QString, difference);
    vars().CountSet = countSet;
    Sql::exec(db(), "UPDATE ZlSpInfo SET SpCount = ? WHERE SpCode = 'S004'", {m_sets.dialect().money(money("1.1"))});
    auto w = open(BillKind::StockCount);
    // Takes the window as a parameter, because the same two cells are read again at the end from a
    // second window that shows the stored bill.
    const auto shown = [](TfrmBaseBillInput &window, int column) {
        return window.strGrid->model()->index(0, column).data().toString();
    };
    pick(*w, 0, {"S004"});
    // The clerk counts 1.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && w->strGrid->isAncestorOf(editor));
    QCOMPARE(w->strGrid->currentIndex().column(), int(Col::ColQty));
    // Replaces the quantity proposed with the product. Counting 1 against a stock of 1.1 gives the
    // difference of -0.1 that the rest of the test follows.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "1");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(shown(*w, Col::ColPrice), system);
    QCOMPARE(shown(*w, Col::ColAmount), difference);

    header(*w);
    w->btnSaveClick();
    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
    const QString code = w->edtCode->text();
    // A count line stores the system stock in SpSysQty and the difference, not the counted figure,
    // in SpQty.
    QCOMPARE(Money::fromVariant(scalar("SELECT SpSysQty FROM KCPD_2 WHERE BillCode = ?", {code})), money("1.1"));
    QCOMPARE(Money::fromVariant(scalar("SELECT SpQty FROM KCPD_2 WHERE BillCode = ?", {code})), money("-0.1"));
    w->close();

    // Opened again, the bill shows what was stored.
    std::unique_ptr<TfrmBaseBillInput> v(BillWindows::create(BillKind::StockCount));
    QVERIFY(v->prepareView(code));
    QCOMPARE(shown(*v, Col::ColPrice), system);
    QCOMPARE(shown(*v, Col::ColAmount), difference);
}

// Four ways out of the save for each kind, twelve rows in all. An empty tip means that no message
// is checked, as declining the audit question leaves a saved draft.
void TestBillWindows::saveFlow_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<int>("branch"); // 0 no audit right, 1 SaveAndSh, 2 yes, 3 no
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("audited");
    for (BillKind k : {BillKind::StockOut, BillKind::StockIn, BillKind::StockCount}) {
        const QByteArray name = k == BillKind::StockOut ? "out" : k == BillKind::StockIn ? "in" : "count";
        QTest::newRow(name + " without audit right") << k << 0 << "单据已成功存入草稿。" << false;
        QTest::newRow(name + " save and audit") << k << 1 << "单据信息已保存并审核入账成功。" << true;
        QTest::newRow(name + " asked, yes") << k << 2 << "单据信息已审核入账成功。" << true;
        QTest::newRow(name + " asked, no") << k << 3 << "" << false;
    }
}

// Runs the whole path of a new bill: rights, save, question, audit, printing, the locked window
// and then the next bill. The branch decides whether an audit follows and how the window gets
// there.
void TestBillWindows::saveFlow()
{
    QFETCH(BillKind, kind);
    QFETCH(int, branch);
    QFETCH(QString, tip);
    QFETCH(bool, audited);
    vars().SaveAndSh = branch == 1 ? 1 : 0;
    vars().SavedPopPrint = 1;
    if (branch == 0) {
        // A clerk holds every right but auditing, as the rights window stores it.
        Sql::exec(db(), "DELETE FROM ZlUserModule WHERE UserCode = 'clerk'");
        // Copies every function into the clerk's rights and denies only btnSh. The rows must exist
        // before open(), as showing the window applies the rights.
        Sql::exec(db(),
                  "INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                  "SELECT 'clerk', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                  "CASE WHEN ModuleEnName = 'btnSh' THEN 0 ELSE 1 END FROM ZlFunModule");
        // With an empty user code nothing is denied, so naming the clerk is what brings the rows
        // above into force.
        vars().LoginUserCode = "clerk";
    }
    auto w = open(kind);
    QCOMPARE(w->btnSh->isEnabled(), branch != 0);
    header(*w);
    pick(*w, 0, {"S004"});
    w->lines()->setData(w->lines()->index(0, Col::ColQty), "2");
    // Queued in every branch, but asked for only in branches 2 and 3. The number of questions is
    // checked below, so a needless question in the other branches does not pass unnoticed.
    m_prompt->yesNoAnswers.enqueue(branch == 2);
    w->btnSave->click();

    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
    const QString code = w->edtCode->text();
    QVERIFY(code.startsWith(QLatin1String(billKindInfo(kind).prefix) + QString("20240308-")));
    QCOMPARE(isAudited(db(), kind, code), audited);
    QCOMPARE(m_prompt->questions.size(), branch >= 2 ? 1 : 0);
    if (!tip.isEmpty())
        QCOMPARE(m_prompt->lastText(), tip);
    QCOMPARE(m_printed, QStringList{code}); // printed after the save
    // A saved bill is closed to further entry: no second save, no typing, no scanning. Starting a
    // new bill stays possible.
    QVERIFY(!w->btnSave->isEnabled());
    QVERIFY(!w->strGrid->isEnabled());
    QVERIFY(!w->pnlSn->isEnabled());
    QVERIFY(w->btnAdd->isEnabled());
    const Money stock = figures(db(), "S004").count;
    // The stock starts at 3 and the line says 2. Stock-out leaves 1, stock-in 5 and a count 2; a
    // bill that was only saved must leave the 3 untouched.
    const Money expected = !audited ? money("3")
                           : kind == BillKind::StockOut ? money("1")
                           : kind == BillKind::StockIn  ? money("5")
                                                        : money("2"); // counted 2 against 3
    QCOMPARE(stock, expected);

    // The next bill: a fresh number; an operator without the audit right
    // still has none.
    w->btnAdd->click();
    QVERIFY(w->edtCode->text() != code);
    QVERIFY(w->btnSave->isEnabled());
    // A new bill enables its buttons again, yet must not hand the audit button to an operator who
    // lacks the right.
    QCOMPARE(w->btnSh->isEnabled(), branch != 0);
    QVERIFY(!w->isSaved());
    QVERIFY(w->lines()->filledLines().isEmpty());
}

// With NotOutStock on, an issue of 5 from a stock of 3 raises a question. First no answer is
// scripted, which counts as no, and nothing is written; then the same window saves after a yes.
void TestBillWindows::stockQuestion()
{
    vars().NotOutStock = 1;
    auto w = open(BillKind::StockOut);
    header(*w);
    pick(*w, 0, {"S004"});
    w->lines()->setData(w->lines()->index(0, Col::ColQty), "5");
    w->btnSave->click();
    QCOMPARE(m_prompt->questions,
             QStringList{"商品【S004】的当前出库数量大于该商品的库存数量，是否继续保存该单据？"});
    QVERIFY(!w->isSaved());
    QCOMPARE(scalar("SELECT COUNT(*) FROM SXCH").toInt(), 0);

    // Two answers in the order of the questions: first whether to store the bill despite the short
    // stock, then whether to audit it.
    m_prompt->yesNoAnswers << true << false; // go on; then no audit
    w->btnSave->click();
    QVERIFY(w->isSaved());
    QCOMPARE(scalar("SELECT COUNT(*) FROM SXCH").toInt(), 1);
}

// Opens a stored bill of three lines, deletes one, blanks another, adds a product and saves. What
// matters are the line numbers: the remaining lines keep theirs, so the saved bill has numbers 1
// and 4.
void TestBillWindows::editStoredBill()
{
    QFETCH(BillKind, kind);
    const QString code = storedByService(kind, {{"S001", "1", "2"}, {"S002", "2", "3"}, {"S003", "3", "4"}});
    std::unique_ptr<TfrmBaseBillInput> w(BillWindows::create(kind));
    QVERIFY(w->prepareEdit(code));
    w->show();
    BillLineModel *m = w->lines();
    QCOMPARE(m->line(3).sh, 4);
    QVERIFY(!w->mmClean->isEnabled());

    // Delete line 2, erase the code of line 3, put a product on the next row.
    w->strGrid->setCurrentIndex(m->index(1, Col::ColCode));
    m_prompt->yesNoAnswers.enqueue(true);
    w->mmDelClick();
    // The deleted number 2 is not given out again: the next line moves up a row but remains number
    // 3.
    QCOMPARE(m->line(1).sh, 3);
    QCOMPARE(m->line(BillLineModel::RowCount - 1).sh, 51); // still 50 numbered rows
    // A line without a code counts as empty and is not stored, so erasing the code removes number
    // 3 from the saved bill.
    m->setData(m->index(1, Col::ColCode), "");
    // Goes to the current row, number 4, although the blanked row above it is empty too.
    pick(*w, 2, {"S005"});
    m->setData(m->index(2, Col::ColQty), "4");
    if (kind != BillKind::StockCount)
        m->setData(m->index(2, Col::ColPrice), "5");
    w->btnSave->click();
    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));

    BillDocument stored(kind);
    QVERIFY(service(db(), kind).load(code, &stored).ok());
    const QList<BillLine> lines = stored.filledLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].sh, 1);
    QCOMPARE(lines[0].spCode, QString("S001"));
    QCOMPARE(lines[1].sh, 4);
    QCOMPARE(lines[1].spCode, QString("S005"));
    // For a count the stored quantity is the difference: 4 counted against a stock of 60 gives
    // -56. The other kinds store the typed 4.
    QCOMPARE(stored.storedQty(lines[1]), kind == BillKind::StockCount ? money("-56") : money("4"));
    // The window lists the bills it has stored, here the edited one under its old number.
    QCOMPARE(w->storedBills(), QStringList{code});
}

void TestBillWindows::editRefusedAfterChangeElsewhere_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("message");
    const QList<std::pair<const char *, BillKind>> kinds{
        {"stock-out", BillKind::StockOut}, {"stock-in", BillKind::StockIn}, {"stock count", BillKind::StockCount}};
    // Three kinds times three events, nine rows. Each event has its own message, as the clerk has
    // to act differently on a changed, a deleted and an audited bill.
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("%s: line added", name) << kind << "line added"
                                              << "提示：该单据已被其他操作员修改，请关闭后重新打开。";
        QTest::addRow("%s: deleted", name) << kind << "deleted" << "提示：该单据已被其他操作员删除，本次修改未保存。";
        QTest::addRow("%s: audited", name) << kind << "audited" << "提示：该单据已被其他操作员审核，本次修改未保存。";
    }
}

// Window B edits a stored bill while workstation A changes it: B's save is
// refused with the reason, B keeps its lines, A's bill stays as A left it,
// and B never audits.
void TestBillWindows::editRefusedAfterChangeElsewhere()
{
    QFETCH(BillKind, kind);
    QFETCH(QString, elsewhere);
    QFETCH(QString, message);
    const QString code = storedByService(kind, {{"S001", "1", "2"}, {"S002", "2", "3"}});
    std::unique_ptr<TfrmBaseBillInput> w(BillWindows::create(kind));
    QVERIFY(w->prepareEdit(code));
    w->show();

    // A second service under another operator's name, on the test's own connection, changes the
    // bill after the window has loaded it.
    BillService there(db(), kind, QStringLiteral("王出纳"));
    if (elsewhere == "line added")
        addLineElsewhere(kind, code, {"S003", "3", "4"});
    else if (elsewhere == "deleted")
        QVERIFY(there.remove(code).ok());
    else
        QVERIFY(there.audit(code).ok());
    // The bill and the stock as the other operator left them, taken before the window tries to
    // save. Loading fails when the bill was deleted, and exists remembers that for the comparison
    // at the end.
    BillDocument theirs(kind);
    const bool exists = there.load(code, &theirs).ok();
    const Figures s002 = figures(db(), "S002");

    BillLineModel *m = w->lines();
    m->setData(m->index(1, Col::ColQty), "5");
    const QList<BillLine> typed = m->filledLines();
    m_prompt->yesNoAnswers.enqueue(true); // 是, should the audit question come
    w->btnSave->click();

    QVERIFY(!w->isSaved());
    QVERIFY(m_prompt->questions.isEmpty());
    // The reason comes first and then the plain notice that the save failed; no third message may
    // follow.
    QCOMPARE(m_prompt->shown.size(), 2);
    QCOMPARE(m_prompt->shown[0].text, message);
    QCOMPARE(m_prompt->shown[1].text, QString("保存失败"));
    // The typed quantity of 5 is still in the grid after the refusal, and the grid stays open, so
    // the clerk can read or copy what was entered.
    QCOMPARE(m->filledLines(), typed);
    QCOMPARE(m->filledLines().size(), 2);
    QVERIFY(w->btnSave->isEnabled());
    QVERIFY(w->strGrid->isEnabled());
    // A refused save must not be reported as a stored bill.
    QVERIFY(w->storedBills().isEmpty());

    BillDocument after(kind);
    QCOMPARE(there.load(code, &after).ok(), exists);
    if (exists) {
        // Compares the stored bill with the state the other operator left, header baseline as well
        // as lines, so even a partial write by the window would be seen.
        QCOMPARE(after.baseline(), theirs.baseline());
        QCOMPARE(after.lines, theirs.lines);
    } else {
        QCOMPARE(lineCount(db(), kind, code), 0);
    }
    QCOMPARE(isAudited(db(), kind, code), elsewhere == "audited");
    QCOMPARE(figures(db(), "S002"), s002);
}

// Saved, then asked to audit later: a line added elsewhere in between stops
// the audit of a bill the clerk has not seen.
void TestBillWindows::auditRefusedAfterChangeElsewhere()
{
    QFETCH(BillKind, kind);
    const QString code = storedByService(kind, {{"S001", "1", "2"}, {"S002", "2", "3"}});
    std::unique_ptr<TfrmBaseBillInput> w(BillWindows::create(kind));
    QVERIFY(w->prepareEdit(code));
    w->show();
    BillLineModel *m = w->lines();
    m->setData(m->index(1, Col::ColQty), "5");
    m_prompt->yesNoAnswers.enqueue(false); // not now
    w->btnSave->click();
    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));

    // Comes between the window's save and its audit. The window still shows two lines while the
    // stored bill now has three.
    addLineElsewhere(kind, code, {"S003", "3", "4"});
    const Figures s002 = figures(db(), "S002");
    const Figures s003 = figures(db(), "S003");
    m_prompt->clear();
    w->btnSh->click();
    QCOMPARE(m_prompt->shown.size(), 2);
    // The two kinds of window put a different word before the same reason: 错误 for a count and 提示
    // for the others.
    QCOMPARE(m_prompt->shown[0].text,
             (kind == BillKind::StockCount ? QString("错误：") : QString("提示："))
                 + "该单据已被其他操作员修改，请关闭后重新打开。");
    QCOMPARE(m_prompt->shown[1].text, QString("审核失败，请关闭窗口重试。"));
    QVERIFY(!isAudited(db(), kind, code));
    // The refused audit moves no stock, neither for a line the window knew nor for the one added
    // elsewhere.
    QCOMPARE(figures(db(), "S002"), s002);
    QCOMPARE(figures(db(), "S003"), s003);
    QCOMPARE(lineCount(db(), kind, code), 3);
}

// Opens a stored bill for reading: the buttons that change it are hidden, while printing and
// copying remain. The second half opens the same bill through the seam that other windows use.
void TestBillWindows::viewMode()
{
    QFETCH(BillKind, kind);
    const QString code = storedByService(kind, {{"S001", "1", "2"}, {"S002", "2", "3"}});
    std::unique_ptr<TfrmBaseBillInput> w(BillWindows::create(kind));
    QVERIFY(w->prepareView(code));
    w->show();
    QVERIFY(!w->btnSave->isVisible());
    QVERIFY(!w->btnSh->isVisible());
    QVERIFY(!w->btnAdd->isVisible());
    QVERIFY(w->btnPrint->isVisible());
    QVERIFY(!w->mmAddSp->isEnabled() && !w->mmDel->isEnabled() && !w->mmClean->isEnabled());
    QVERIFY(w->mmPrint->isEnabled() && w->N2->isEnabled());
    w->strGrid->setCurrentIndex(w->lines()->index(0, Col::ColCode));
    QVERIFY(!w->btnSelectSP->isVisible());
    // Hiding buttons is not enough; the cells themselves must refuse an editor.
    QVERIFY(!(w->lines()->flags(w->lines()->index(0, Col::ColQty)) & Qt::ItemIsEditable));
    QCOMPARE(w->lines()->filledLines().size(), 2);
    QCOMPARE(w->windowTitle(), kind == BillKind::StockCount ? QString("浏览库存盘点单")
                               : kind == BillKind::StockOut ? QString("查看出库单") : QString("查看入库单"));
    // The slot is called directly, as the hidden button cannot be clicked. The two stored lines
    // must still be the only ones in the table.
    w->btnSaveClick(); // nothing can be stored
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + QString(billKindInfo(kind).lineTable)).toInt(), 2);

    // The lists and query windows open a bill by number and BillType.
    BillWindows::install();
    bool shown = false;
    // Scheduled before the bill is opened, because openBill() shows a modal window and returns
    // only when it closes. The function runs inside it, notes what it shows and closes it.
    QTimer::singleShot(0, [&] {
        auto *open = qobject_cast<TfrmBaseBillInput *>(QApplication::activeModalWidget());
        shown = open && open->edtCode->text() == code && open->mode() == TfrmBaseBillInput::otView;
        if (open)
            open->close();
    });
    // The caller hands over only a number and a BillType, from which the right window and the view
    // mode have to follow.
    FormSeams::openBill()(code, billKindInfo(kind).billType);
    QVERIFY(shown);
}

void TestBillWindows::layoutFile()
{
    const QString file = m_folder->path() + "GridDB/frmSXCHBill.ini";
    {
        // In a block of its own, so the first window is closed and destroyed before the file is
        // read and the second window opens.
        auto w = open(BillKind::StockOut);
        QVERIFY(!QFile::exists(file));
        w->resize(1000, 600);
        w->strGrid->setColumnWidth(Col::ColName, 222);
        w->close();
    }
    IniFile ini(file);
    // The keys x and Y of the section hold the window's width and height, not its position.
    QCOMPARE(ini.readInteger("FormXY", "x", 0), 1000);
    QCOMPARE(ini.readInteger("FormXY", "Y", 0), 600);
    QCOMPARE(ini.readInteger("FormGrid", "货品名称", 0), 222);
    // The number column has no entry, so its width is never taken from the file.
    QVERIFY(!ini.hasKey("FormGrid", "序号"));
    {
        auto w = open(BillKind::StockOut);
        QCOMPARE(w->size(), QSize(1000, 600));
        QCOMPARE(w->strGrid->columnWidth(Col::ColName), 222);
        w->close();
    }
    // Without the size keys the window opens 862 x 530; a title without a
    // key keeps its width; widths go by title, not by position.
    IniFile other;
    // Prepares a file for the count window before it exists, without the size keys.
    other.load(m_folder->path() + "GridDB/frmKCPDBill.ini");
    other.writeInteger("FormGrid", "实际库存", 111);
    // No column of the count window bears this title, as its quantity column is called 实际库存. The
    // 99 must therefore be ignored, although the stock-out window names the same column 数量.
    other.writeInteger("FormGrid", "数量", 99);
    QVERIFY(other.save());
    auto w = open(BillKind::StockCount);
    QCOMPARE(w->size(), QSize(862, 530));
    QCOMPARE(w->strGrid->columnWidth(Col::ColQty), 111);
    QCOMPARE(w->strGrid->columnWidth(Col::ColNote), 186);
}

// Four ways to close the window, each of which has to write the layout file.
void TestBillWindows::layoutKeptOnEveryClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Escape in a cell, then on the grid") << "escape twice";
    QTest::newRow("window's close box") << "close box";
}

void TestBillWindows::layoutKeptOnEveryClose()
{
    QFETCH(QString, how);
    if (m_sets.isPostgres())
        QSKIP("no data involved");
    const QString file = m_folder->path() + "GridDB/frmSHTHBill.ini";
    auto w = open(BillKind::StockIn);
    // Sizes that differ from the defaults, so finding them in the file proves it was written by
    // this close.
    w->resize(1010, 610);
    w->strGrid->setColumnWidth(Col::ColKg, 155);
    if (how == "button") {
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    } else if (how == "escape") {
        w->edtRemark->setFocus();
        QTest::keyClick(w->edtRemark, Qt::Key_Escape);
    } else if (how == "escape twice") {
        // The first Escape only drops the cell edit.
        w->edtRemark->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->edtRemark, Qt::Key_Tab);
        // Tab has opened the editor of the first empty code cell. The first Escape must reach that
        // editor, and only the second may close the window.
        QCOMPARE(QApplication::focusWidget(), w->strGrid->indexWidget(w->strGrid->currentIndex()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(w->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        // Only the event is delivered here, without QWidget::close(), so the window has to hide
        // itself when it handles the event.
        QCloseEvent event;
        QApplication::sendEvent(w.get(), &event);
    }
    QVERIFY(!w->isVisible());
    IniFile ini(file);
    QCOMPARE(ini.readInteger("FormXY", "x", 0), 1010);
    QCOMPARE(ini.readInteger("FormXY", "Y", 0), 610);
    QCOMPARE(ini.readInteger("FormGrid", "规格型号", 0), 155);
}

// Checks the copied text to the character: a tab after every cell, the last one included, and a
// line break between lines but none at the end. The number column is left out, and an empty bill
// yields the titles alone.
void TestBillWindows::copiedText()
{
    auto w = open(BillKind::StockOut);
    w->N2Click();
    QCOMPARE(QApplication::clipboard()->text(), QString("货品编码\t货品名称\t规格型号\t单位\t数量\t单价\t金额\t备注\t"));
    pick(*w, 0, {"S002"});
    // The blanks around the note are trimmed in the copy, which would otherwise carry them into
    // the program it is pasted into.
    w->lines()->setData(w->lines()->index(0, Col::ColNote), " 冷藏 ");
    w->N2Click();
    QCOMPARE(QApplication::clipboard()->text(),
             QString("货品编码\t货品名称\t规格型号\t单位\t数量\t单价\t金额\t备注\t\n"
                     "S002\t农夫山泉天然饮用水\t550ml×24\t箱\t1.00\t26.80\t26.80\t冷藏\t"));
}

// Fills all 50 rows with uneven figures, saves and audits, then compares each stored line, each
// moved stock and the totals with the texts in the window. Small rounding differences between
// display, storage and stock would show here.
void TestBillWindows::fiftyLinesAsShown()
{
    QFETCH(BillKind, kind);
    // Four decimals, so the texts in the grid carry enough digits to be compared with the stored
    // figures.
    vars().CountSet = vars().PriceSet = vars().MoneySet = QStringLiteral("0.0000");
    vars().SaveAndSh = 1;
    const SqlDialect &d = m_sets.dialect();
    QMap<QString, Money> before;
    // Fifty products of their own, P000 to P049, each with a different stock. The smallest is
    // 1000000 units, more than the largest quantity typed below, 12345 + 49 × 7777 = 393418, so no
    // issue exceeds its stock.
    for (int i = 0; i < BillLineModel::RowCount; ++i) {
        const QString c = QString("P%1").arg(i, 3, 10, QChar('0'));
        Sql::exec(db(), "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpCount, SpState) VALUES (?, ?, '件', ?, '启用')",
                  {c, QString("测试货品%1号").arg(i), d.money(Money::fromUnits(1000000 + i * 3337))});
        before[c] = Money::fromUnits(1000000 + i * 3337);
    }
    auto w = open(kind);
    header(*w);
    BillLineModel *m = w->lines();
    // QMap returns its keys sorted, so the codes come in the order P000 to P049 on each run.
    QStringList codes = before.keys();
    pick(*w, 0, codes.mid(0, 25));
    // Several products go to the first empty rows, so these 25 follow directly after the first 25
    // although row 30 is current, and no gap remains.
    pick(*w, 30, codes.mid(25));
    for (int r = 0; r < BillLineModel::RowCount; ++r) {
        // The steps of 7777 and 31 give every line other trailing digits, which makes a mixed-up
        // or rounded line visible.
        m->setData(m->index(r, Col::ColQty), Money::fromUnits(12345 + r * 7777).toExactString());
        if (kind != BillKind::StockCount)
            m->setData(m->index(r, Col::ColPrice), Money::fromUnits(99999 + r * 31).toExactString());
    }
    w->btnSave->click();
    // SaveAndSh audits along with the save, and a disabled audit button is the sign of that in the
    // window. On failure the last message tells why.
    QVERIFY2(!w->btnSh->isEnabled(), qPrintable(m_prompt->lastText()));
    const QString code = w->edtCode->text();
    QVERIFY(isAudited(db(), kind, code));

    const bool count = kind == BillKind::StockCount;
    const QString table = QLatin1String(billKindInfo(kind).lineTable);
    // The last three columns are chosen in the order of the grid's quantity, price and amount
    // columns, so the loop below can compare them by position. For a count these are counted,
    // system and difference.
    QSqlQuery q = Sql::exec(db(),
                            count ? "SELECT SH, SpCode, SpName, SpPdQty, SpSysQty, SpQty FROM " + table
                                        + " WHERE BillCode = ? ORDER BY SH"
                                  : "SELECT SH, SpCode, SpName, SpQty, SpPrice, SpMoney FROM " + table
                                        + " WHERE BillCode = ? ORDER BY SH",
                            {code});
    int n = 0;
    for (int r = 0; r < BillLineModel::RowCount; ++r) {
        QVERIFY(q.next());
        ++n;
        QCOMPARE(q.value(0).toInt(), m->line(r).sh);
        QCOMPARE(q.value(1).toString(), m->cellText(r, Col::ColCode));
        QCOMPARE(q.value(2).toString(), m->cellText(r, Col::ColName));
        // Relies on the three value columns lying side by side in BillLineModel; reordering them
        // breaks this comparison.
        for (int c = 0; c < 3; ++c)
            QCOMPARE(Money::fromVariant(q.value(3 + c)).format("0.0000"), m->cellText(r, Col::ColQty + c));
        // What an audit adds to the stock: the difference for a count, the quantity otherwise.
        // Stock-out turns the sign, so its quantity is taken away.
        const Money moved = Money::parse(m->cellText(r, count ? Col::ColAmount : Col::ColQty)).value();
        const Money sign = kind == BillKind::StockOut ? Money::fromInt(-1) : Money::fromInt(1);
        QCOMPARE(figures(db(), m->line(r).spCode).count, before[m->line(r).spCode] + moved.multipliedBy(sign));
    }
    QCOMPARE(n, 50);
    if (!count) {
        const QString header = "SELECT BillQty, BillMoney FROM SXCH WHERE BillCode = ?";
        QSqlQuery h = Sql::exec(db(), header, {code});
        QVERIFY(h.next());
        QCOMPARE(Money::fromVariant(h.value(0)).format("0.0000"), w->edtqty->text());
        QCOMPARE(Money::fromVariant(h.value(1)).format("0.0000"), w->edtMoney->text());
    }
}

// Text that is no number stays in the cell as typed and has no amount, and the save stops at it
// with the line, the column and the text. The lone minus sign is tried as well, since it is a
// valid beginning of a number.
void TestBillWindows::notANumberIsRefused()
{
    auto w = open(BillKind::StockIn);
    header(*w);
    BillLineModel *m = w->lines();
    pick(*w, 0, {"S001"});
    m->setData(m->index(0, Col::ColPrice), "1.2.3");
    QCOMPARE(m->cellText(0, Col::ColPrice), QString("1.2.3"));
    QCOMPARE(m->cellText(0, Col::ColAmount), QString());
    w->btnSave->click();
    QCOMPARE(m_prompt->lastText(), QString("第 1 行的“单价”不是有效的数字：1.2.3"));
    QVERIFY(!w->isSaved());
    QCOMPARE(scalar("SELECT COUNT(*) FROM SXCH").toInt(), 0);
    m->setData(m->index(0, Col::ColPrice), "-");
    w->btnSave->click();
    QVERIFY(m_prompt->lastText().contains("不是有效的数字"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM SXCH").toInt(), 0);
}

// U+0000 pasted into a line: neither back end can search for it or store
// it, so the code search, the scan and the save stop with a warning that
// names the cell, and nothing is written.
void TestBillWindows::nulCharacterIsRefused()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    header(*w);
    BillLineModel *m = w->lines();
    pick(*w, 0, {"S001"});
    // The pick above has already made a request, so later checks compare with this number and not
    // with zero.
    const int requests = m_requests.size();
    // Pastes through the clipboard with real keys, because that is how such a character gets into
    // a cell. The old text is cleared first and Enter hands the new one to the window.
    const auto pasteIntoCell = [&](int row, Col column, const QString &text) {
        w->strGrid->setFocus();
        w->strGrid->setCurrentIndex(m->index(row, column));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->clear();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
    };

    pasteIntoCell(1, Col::ColCode, QString("S00") + QChar(0));
    QCOMPARE(m_prompt->lastText(), QString("“货品编码”中含有不可见的空字符（U+0000），请删除后重新输入。"));
    QCOMPARE(m_prompt->shown.last().caption, Captions::Warning);
    QCOMPARE(m_requests.size(), requests); // no picker offered
    // Empties the line again; otherwise the save below would stop at this cell instead of the note
    // it is meant to check.
    m->setData(m->index(1, Col::ColCode), QString());

    if (kind != BillKind::StockCount) {
        w->btnScan->click();
        w->edtSn->clear();
        QGuiApplication::clipboard()->setText(QString("6901234500028") + QChar(0));
        // The barcode itself is a known one, S002, so only the trailing character can be the
        // reason for the refusal.
        QTest::keyClick(w->edtSn, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w->edtSn, Qt::Key_Return);
        QCOMPARE(m_prompt->lastText(), QString("“条形码”中含有不可见的空字符（U+0000），请删除后重新输入。"));
        QCOMPARE(m->filledLines().size(), 1);
        // A second click closes the barcode panel again before the grid is used further.
        w->btnScan->click();
    }

    pasteIntoCell(0, Col::ColNote, QString("加急") + QChar(0));
    // Confirms that the character survived the paste and reached the model. Without this the
    // refusal of the save would not be tested at all.
    QVERIFY(m->line(0).spNote.contains(QChar(0)));
    w->btnSave->click();
    QCOMPARE(m_prompt->lastText(), QString("第 1 行：“备注”中含有不可见的空字符（U+0000），请删除后重新输入。"));
    QVERIFY(!w->isSaved());
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + QLatin1String(billKindInfo(kind).headerTable)).toInt(), 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM " + QLatin1String(billKindInfo(kind).lineTable)).toInt(), 0);

    // Without it the bill is stored.
    m->setData(m->index(0, Col::ColNote), QString("加急"));
    w->strGrid->setCurrentIndex(m->index(0, Col::ColName)); // no cell editor left open
    w->btnSave->click();
    QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
}

// Printing needs a stored bill and goes by the number in the window. A new bill is refused with a
// message; after the save exactly the number shown is handed over.
void TestBillWindows::printUsesTheShownNumber()
{
    auto w = open(BillKind::StockOut);
    w->btnPrintClick();
    QCOMPARE(m_prompt->lastText(), QString("不能执行打印，系统找不到该单据，请保存本单据再执行打印。"));
    QVERIFY(m_printed.isEmpty());
    // Another bill is stored after the window was opened, so two bills exist. The one printed must
    // be the window's own, and its number has to differ from this one.
    const QString other = storedByService(BillKind::StockOut, {{"S001", "1", "2"}});
    header(*w);
    pick(*w, 0, {"S002"});
    w->btnSave->click();
    QVERIFY(w->isSaved());
    w->btnPrintClick();
    QCOMPARE(m_printed, QStringList{w->edtCode->text()});
    QVERIFY(w->edtCode->text() != other);
}

void TestBillWindows::newBillErrorIsShown()
{
    // A bill with the day's counter at 99999 leaves no next number, so a new bill cannot be
    // started.
    Sql::exec(db(), "INSERT INTO SXCH (BillCode, dDate, IsSH, IsOver, BillType) VALUES ('CK.20240308-99999', ?, ?, ?, 1)",
              {m_sets.dialect().date(Today), m_sets.dialect().boolean(false), m_sets.dialect().boolean(false)});
    std::unique_ptr<TfrmBaseBillInput> w(BillWindows::create(BillKind::StockOut));
    // The failure is reported twice: by the return value to the caller and by an error message to
    // the operator.
    QVERIFY(!w->prepareAdd());
    QVERIFY(m_prompt->lastText().startsWith("取新单据编号失败："));
    QCOMPARE(m_prompt->shown.last().caption, Captions::Error);
}

// Saves a bill of each kind and starts the next one, to see which header fields carry over. All
// three kinds run in one test, each window being destroyed before the next opens.
void TestBillWindows::newBillKeeps()
{
    for (BillKind kind : {BillKind::StockOut, BillKind::StockIn, BillKind::StockCount}) {
        auto w = open(kind);
        header(*w);
        w->edtRemark->setText("月底补货");
        // The note field exists only in some windows and is null in the others, so it is tested
        // before use.
        if (w->edtNote)
            w->edtNote->setText("年度盘点");
        pick(*w, 0, {"S001"});
        w->lines()->setData(w->lines()->index(0, Col::ColQty), "2");
        w->btnSave->click();
        QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
        w->btnAdd->click();
        // The remark is kept for the next stock-out bill only; stock-in and count start with an
        // empty one.
        QCOMPARE(w->edtRemark->text(), kind == BillKind::StockOut ? QString("月底补货") : QString());
        if (kind == BillKind::StockCount) {
            QCOMPARE(w->edtEmp->text(), QString());
            QCOMPARE(w->edtNote->text(), QString());
        } else {
            // Stock bills keep the chosen type, drop the partner and go back to the default
            // employee, not to the 张伟 chosen for the saved bill. A count clears its employee and
            // note.
            QCOMPARE(w->cbbType->text(), QString("销售出库"));
            QCOMPARE(w->edtCustomName->text(), QString());
            QCOMPARE(w->edtEmp->text(), QString("李晓明"));
            QCOMPARE(w->edtMoney->text(), QString("0.00"));
        }
    }
}

void TestBillWindows::destroyedWithOpenEditor()
{
    QFETCH(BillKind, kind);
    auto w = open(kind);
    pick(*w, 0, {"S001"});
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && w->strGrid->isAncestorOf(editor));
    // Leaves the typed text uncommitted in the open editor, which is the state in which the window
    // is then destroyed.
    QTest::keyClicks(editor, "7");
    // Hiding the dying window commits the editor into the model; nothing may
    // then call back into the half-destroyed window.
    w.reset();
}

// Draws each window with six lines of Chinese data into a PNG file to be looked at. Only saving
// the picture is checked, not what it shows.
void TestBillWindows::render()
{
    QFETCH(BillKind, kind);
    if (m_sets.isPostgres())
        QSKIP("rendered once");
    auto w = open(kind);
    header(*w);
    w->edtRemark->setText("门店周末补货，请仓库当日发出");
    if (w->edtNote)
        w->edtNote->setText("三月份月末全面盘点");
    pick(*w, 0, {"S001", "S002", "S003", "S004", "S005", "S006"});
    BillLineModel *m = w->lines();
    for (int r = 0; r < 6; ++r) {
        m->setData(m->index(r, Col::ColQty), QString::number(r * 3 + 2));
        m->setData(m->index(r, Col::ColNote), r % 2 ? "促销赠品" : "");
    }
    if (kind != BillKind::StockCount)
        w->btnScan->click();
    w->resize(1366, 768);
    // The code cell of the first empty line, so the picture also shows the pick button and an open
    // editor.
    w->strGrid->setCurrentIndex(m->index(6, Col::ColCode));
    // Lets the resize and the repaint take effect before the picture is taken.
    QApplication::processEvents();
    const QString name = kind == BillKind::StockOut ? "out" : kind == BillKind::StockIn ? "in" : "count";
    QVERIFY(w->grab().save(m_shots.filePath("bill-" + name + ".png")));
    qInfo("rendered into %s", qPrintable(m_shots.path()));
    // The folder is deleted at the end unless KEEP_SHOTS is set to something, which keeps the
    // pictures at the path printed above.
    m_shots.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_SHOTS"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBillWindows)
#include "tst_billwindows.moc"

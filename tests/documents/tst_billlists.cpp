// The stock-out, stock-in and stock-count bill lists on both back ends: the
// period, audit-state and field filters, the lines of the current bill, the
// operations through the bill service with the rows read again afterwards,
// and the main-menu entries. Each list is rendered with a month of bills.
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QIcon>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QTest>
#include <QToolButton>

#include "app/windowregistry.h"
#include "billfixture.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "documents/frmbilllist.h"
#include "forms/base/datagrid.h"
#include "forms/base/fieldcombobox.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using namespace BillFixture;
// Needed for the data columns that carry a kind or a set of expected figures.
Q_DECLARE_METATYPE(BillKind)
Q_DECLARE_METATYPE(BillFixture::Figures)

class TestBillLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void periodAndAuditState_data();
    void periodAndAuditState();
    void fieldSearchWithAQuote();
    void keyHoldingNulIsRefused();
    void rowLimitKeepsTheNewestBills();
    void linesFollowTheCurrentBill();
    void auditAndUnauditMoveStock_data();
    void auditAndUnauditMoveStock();
    void refusedSecondAuditShowsTheDatabaseRow_data();
    void refusedSecondAuditShowsTheDatabaseRow();
    void deleteRefusedForAnAuditedBill_data();
    void deleteRefusedForAnAuditedBill();
    void settleAndUnsettle();
    void emptyListMessages_data();
    void emptyListMessages();
    void billWindowsReadTheRowsAgain();
    void menuEntriesAreWired();
    void render();

private:
    // Goes through the data module, so the tests read and write on the connection that the windows
    // use.
    QSqlDatabase db() const { return dm->ADOCon(); }
    std::unique_ptr<TfrmBillList> open(BillKind kind);
    // Lists January 2024 with every audit state.
    void january(TfrmBillList &w, TBillState state = bsAll);
    QStringList listed(TfrmBillList &w);
    // Stores an unaudited bill directly through the service and returns the number it was given.
    QString save(BillKind kind, const QList<Line> &lines, const QDate &date = Day, const QString &handler = "李四");

    // Holds the account sets for the whole run; init() switches to the one that the current data
    // row names.
    TestDb::TwoBackends m_sets{QStringLiteral("billlists")};
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<ScriptedPrompter> m_prompt;
};

void TestBillLists::initTestCase_data()
{
    // Rows added here are global test data, so QtTest runs the test functions once for each back
    // end.
    TestDb::TwoBackends::addRows();
}

void TestBillLists::initTestCase()
{
    // Names the icon theme instead of taking the desktop's setting, so that the pictures from
    // render() vary less between machines.
    QIcon::setThemeName("Adwaita");
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    m_folder->useForProgram();
    m_sets.create();
}

void TestBillLists::init()
{
    VANTREL_USE_BACKEND(m_sets);
    // db() asks the data module for its connection, so this has to come before clear() and
    // addProduct().
    m_sets.useDataModule();
    // A new prompter for each test, because several tests count the messages and questions shown
    // so far.
    m_prompt = std::make_unique<ScriptedPrompter>();
    // An audit made from the list records this name as SHMan, which auditAndUnauditMoveStock()
    // checks.
    vars().LoginUserName = "王审核";
    vars().CountSet = "0.##";
    vars().MoneySet = "0.00";
    clear(db());
    // The expected figures in the tests below are worked out from these two products: P1 with 100
    // in stock, P2 with 40.
    addProduct(db(), "P1", money("100"), money("500"), money("100"));
    addProduct(db(), "P2", money("40"), money("120"), money("40"));
    TfrmBillList::billWindow() = {};
}

// Runs after a failed check as well. The bill window callback must be cleared here because the one
// set in billWindowsReadTheRowsAgain() refers to local variables of that test, which no longer
// exist when it returns.
void TestBillLists::cleanup()
{
    m_prompt.reset();
    TfrmBillList::billWindow() = {};
}

// Builds the list window that belongs to the kind and shows it. The caller owns the window and
// closes it by letting the pointer go.
std::unique_ptr<TfrmBillList> TestBillLists::open(BillKind kind)
{
    std::unique_ptr<TfrmBillList> w;
    switch (kind) {
    case BillKind::StockOut:
        w = std::make_unique<TfrmSXCH>();
        break;
    case BillKind::StockIn:
        w = std::make_unique<TfrmSXTH>();
        break;
    case BillKind::StockCount:
        w = std::make_unique<TfrmKCPD>();
        break;
    }
    w->resize(1200, 640);
    w->show();
    return w;
}

// The period and state are put into FSearchObj first and the search is then run from it. The
// buttons of the window search from the same object, so a later click keeps January. Field, key
// and match mode are passed on as they stand, which keyHoldingNulIsRefused() relies on.
void TestBillLists::january(TfrmBillList &w, TBillState state)
{
    w.FSearchObj.FBeginDate = "2024-01-01";
    w.FSearchObj.FEndDate = "2024-01-31";
    w.FSearchObj.FBs = state;
    const TSearchObj &s = w.FSearchObj;
    w.SearchRecord(s.FBeginDate, s.FEndDate, s.FFieldName, s.FFieldValue, s.FLike, s.FBs);
}

QStringList TestBillLists::listed(TfrmBillList &w)
{
    QStringList codes;
    // Brings in the remaining rows before they are counted, so that the loop covers the whole
    // result.
    w.bills()->fetchAll();
    for (int row = 0; row < w.bills()->rowCount(); ++row)
        codes << w.bills()->value(row, "BillCode").toString();
    return codes;
}

QString TestBillLists::save(BillKind kind, const QList<Line> &lines, const QDate &date, const QString &handler)
{
    BillDocument doc = bill(kind, lines);
    doc.header.date = date;
    doc.header.handler = handler;
    BillService s = service(db(), kind);
    // Puts the service's clock on the bill's own day, so that what it takes from the clock agrees
    // with the header date. The date is captured by value because the service holds on to the
    // function.
    s.setClock([date] { return QDateTime(date, QTime(9, 30)); });
    const BillResult r = s.saveNew(doc);
    // QVERIFY returns without a value and cannot be used in a function that returns a string, so a
    // failed save ends the whole run.
    if (!r.ok())
        qFatal("saving a test bill failed: %s", qPrintable(r.message));
    return r.billCode;
}

static void addKinds()
{
    QTest::addColumn<BillKind>("kind");
    QTest::newRow("stock-out") << BillKind::StockOut;
    QTest::newRow("stock-in") << BillKind::StockIn;
    QTest::newRow("stock-count") << BillKind::StockCount;
}

void TestBillLists::periodAndAuditState_data()
{
    addKinds();
}

// Only this kind's bills of the period, in the audit state asked for; the
// radio buttons keep the period.
void TestBillLists::periodAndAuditState()
{
    QFETCH(BillKind, kind);
    // The first and last bills lie on the two end days of the period, and both must be listed: the
    // limits are inclusive.
    const QString first = save(kind, {{"P1", "1", "2"}}, QDate(2024, 1, 1));
    const QString last = save(kind, {{"P1", "1", "2"}}, QDate(2024, 1, 31));
    const QString audited = save(kind, {{"P2", "1", "2"}}, QDate(2024, 1, 15));
    // These two fall one day outside the period, one after it and one before it.
    save(kind, {{"P1", "1", "2"}}, QDate(2024, 2, 1));
    save(kind, {{"P1", "1", "2"}}, QDate(2023, 12, 31));
    // The other kinds in the same month never show.
    for (BillKind other : {BillKind::StockOut, BillKind::StockIn, BillKind::StockCount})
        if (other != kind)
            save(other, {{"P1", "1", "2"}}, QDate(2024, 1, 10));
    QVERIFY(service(db(), kind).audit(audited).ok());

    auto w = open(kind);
    january(*w);
    // Newest first: 31, 15 and 1 January.
    QCOMPARE(listed(*w), QStringList({last, audited, first}));
    w->btnShed->click();
    QCOMPARE(listed(*w), QStringList({audited}));
    w->btnNotSh->click();
    QCOMPARE(listed(*w), QStringList({last, first}));
    // Back to all states, with the period still that of january().
    w->btnAll->click();
    QCOMPARE(listed(*w).size(), 3);
}

// A handler with a quote is found exactly and partly; the quote never reaches
// the statement as text.
void TestBillLists::fieldSearchWithAQuote()
{
    // This handler is the beginning of the next one, so an exact search finds one bill and a
    // partial search finds two. The third bill matches neither.
    const QString quoted = save(BillKind::StockOut, {{"P1", "1", "2"}}, Day, "O'Neil 张");
    const QString other = save(BillKind::StockOut, {{"P1", "1", "2"}}, Day, "O'Neil 张三");
    save(BillKind::StockOut, {{"P1", "1", "2"}}, Day, "李四");

    auto w = open(BillKind::StockOut);
    january(*w);
    // With no field chosen the search asks for one.
    w->btnSearch->click();
    QCOMPARE(m_prompt->lastText(), QString("请选择查询字段。"));
    w->FillComboBoxField();
    // The next check makes sure that index 1 really is the handler field, so a changed field order
    // fails there and not in the results.
    w->cbbField->setCurrentIndex(1);
    QCOMPARE(w->cbbField->currentText(), QString("经手人"));
    w->edtKey->setText("O'Neil 张");
    w->cbxLike->setChecked(true); // exact
    w->btnSearch->click();
    QCOMPARE(listed(*w), QStringList({quoted}));
    w->cbxLike->setChecked(false);
    w->btnSearch->click();
    QCOMPARE(listed(*w).size(), 2);
    QVERIFY(listed(*w).contains(other));
    // Put into the statement as text this would match every bill; as a bound key it is looked for
    // literally and finds none.
    w->edtKey->setText("' OR 1=1 --");
    w->btnSearch->click();
    QVERIFY(listed(*w).isEmpty());
    QCOMPARE(Sql::scalar(db(), "SELECT COUNT(*) FROM SXCH").toInt(), 3);
}

// A key pasted with U+0000 in it is refused before it becomes the list's
// search, so the period buttons do not run it again either.
void TestBillLists::keyHoldingNulIsRefused()
{
    const QString code = save(BillKind::StockOut, {{"P1", "1", "2"}}, Day, "李四");
    auto w = open(BillKind::StockOut);
    january(*w);
    QCOMPARE(listed(*w), QStringList({code}));
    w->FillComboBoxField();
    w->cbbField->setCurrentIndex(1);
    // The null character is added as a QChar because a C string literal would end at it.
    w->edtKey->setText(QString("李") + QChar(0));
    w->btnSearch->click();
    QCOMPARE(m_prompt->lastText(), QString("“查询内容”中含有不可见的空字符（U+0000），请删除后重新输入。"));
    QCOMPARE(m_prompt->shown.size(), 1);
    // The list still shows the rows of the search before the refused one.
    QCOMPARE(listed(*w), QStringList({code}));
    // january() passes on the field and key held in FSearchObj. Had the refused key been stored
    // there, this search would bring a second message or an empty list.
    january(*w);
    QCOMPARE(m_prompt->shown.size(), 1);
    QCOMPARE(listed(*w), QStringList({code}));
}

// A month of 25 stock-out bills lists the 20 newest, newest first.
void TestBillLists::rowLimitKeepsTheNewestBills()
{
    QStringList codes;
    // codes[0] is the bill of 1 January and codes[24] that of 25 January.
    for (int day = 1; day <= 25; ++day)
        codes << save(BillKind::StockOut, {{"P1", "1", "2"}}, QDate(2024, 1, day));
    auto w = open(BillKind::StockOut);
    january(*w);
    QStringList expected;
    // Index 24 down to 5 makes 20 bills, 25 January back to 6 January. The five oldest stay out
    // even though listed() fetches all rows.
    for (int i = 24; i >= 5; --i)
        expected << codes[i];
    QCOMPARE(listed(*w), expected);
}

void TestBillLists::linesFollowTheCurrentBill()
{
    const QString a = save(BillKind::StockOut, {{"P1", "3", "8"}, {"P2", "1", "5"}}, QDate(2024, 1, 10));
    const QString b = save(BillKind::StockOut, {{"P2", "4", "6"}}, QDate(2024, 1, 20));
    // Header and lines are tied by the bill code alone, so both tables are renamed together. The
    // quote in the new code shows that the lines are found for a code that would break a statement
    // built from text.
    Sql::exec(db(), "UPDATE SXCH SET BillCode = ? WHERE BillCode = ?", {"CK.O'1", a});
    Sql::exec(db(), "UPDATE SXCH_2 SET BillCode = ? WHERE BillCode = ?", {"CK.O'1", a});
    auto w = open(BillKind::StockOut);
    january(*w);
    // After a search the first row is current, here the newer bill, and its lines are loaded
    // already.
    QCOMPARE(w->currentBillCode(), b);
    QCOMPARE(w->lines()->rowCount(), 1);
    QCOMPARE(w->lines()->value(0, "SpCode").toString(), QString("P2"));
    // Moving to the second row must replace the lines with those of the other bill.
    w->DBGridMain->setCurrentRecord(1);
    QCOMPARE(w->currentBillCode(), QString("CK.O'1"));
    QCOMPARE(w->lines()->rowCount(), 2);
    QCOMPARE(w->lines()->value(0, "SpCode").toString(), QString("P1"));
    QCOMPARE(w->lines()->value(1, "SH").toInt(), 2);
    // An empty period leaves no lines behind.
    w->SearchRecord("2030-01-01", "2030-01-31", {}, {}, false, bsAll);
    QCOMPARE(w->lines()->rowCount(), 0);
}

void TestBillLists::auditAndUnauditMoveStock_data()
{
    QTest::addColumn<BillKind>("kind");
    // The message after an un-audit, which is worded differently for a count.
    QTest::addColumn<QString>("tip");
    // Figures are stock, cost amount and cost quantity. Stock-out takes 3 + 1.5 from P1, giving
    // 95.5, and 1 from P2, giving 39; the cost stays as it was.
    QTest::addColumn<Figures>("p1");
    QTest::addColumn<Figures>("p2");
    // P1 holds 100 at a cost of 500, P2 40 at 120. Two lines of P1 each time.
    QTest::newRow("stock-out") << BillKind::StockOut << "单据去审核成功。"
                               << Figures{money("95.5"), money("500"), money("100")}
                               << Figures{money("39"), money("120"), money("40")};
    // P1 gains 4.5 pieces and 3 x 6.4 + 1.5 x 4.8 = 26.4 of cost, so 500 becomes 526.4. P2 gains
    // one piece at 5.
    QTest::newRow("stock-in") << BillKind::StockIn << "单据去审核成功。"
                              << Figures{money("104.5"), money("526.4"), money("104.5")}
                              << Figures{money("41"), money("125"), money("41")};
    // A count adds counted minus system stock: 99 - 100 = -1 for P1 and 43 - 40 = 3 for P2. Cost
    // amount and cost quantity do not move.
    QTest::newRow("stock-count") << BillKind::StockCount << "单据去审成功。"
                                 << Figures{money("99"), money("500"), money("100")}
                                 << Figures{money("43"), money("120"), money("40")};
}

// The list's audit moves stock (and cost for stock-in) exactly by the stored
// lines; the un-audit takes exactly that back.
void TestBillLists::auditAndUnauditMoveStock()
{
    QFETCH(BillKind, kind);
    QFETCH(QString, tip);
    QFETCH(Figures, p1);
    QFETCH(Figures, p2);
    // For a count the two numbers of a line are counted and system stock, for the other kinds
    // quantity and price.
    const QList<Line> lines = kind == BillKind::StockCount
                                  ? QList<Line>{{"P1", "99", "100"}, {"P2", "43", "40"}}
                                  : QList<Line>{{"P1", "3", "6.4"}, {"P1", "1.5", "4.8"}, {"P2", "1", "5"}};
    const QString code = save(kind, lines);
    // Read after the save and before the audit; the un-audit has to come back to exactly these
    // figures.
    const Figures p1Before = figures(db(), "P1");
    const Figures p2Before = figures(db(), "P2");

    auto w = open(kind);
    january(*w);
    QCOMPARE(w->currentBillCode(), code);
    w->btnSh->click();
    QCOMPARE(m_prompt->lastText(), QString("单据审核成功。"));
    QCOMPARE(figures(db(), "P1"), p1);
    QCOMPARE(figures(db(), "P2"), p2);
    // field() reads the current row of the list, so this also shows that the row was read again
    // after the audit.
    QVERIFY(w->bills()->field("IsSH").toBool());
    QCOMPARE(w->bills()->field("SHMan").toString(), QString("王审核"));
    QCOMPARE(w->currentBillCode(), code);

    // An audited bill is neither edited nor audited again.
    w->btnMod->click();
    QCOMPARE(m_prompt->lastText(), QString("已审核的单据不能修改，请去审后再修改。"));

    w->btnNoSh->click();
    QCOMPARE(m_prompt->lastText(), tip);
    QCOMPARE(figures(db(), "P1"), p1Before);
    QCOMPARE(figures(db(), "P2"), p2Before);
    QVERIFY(!w->bills()->field("IsSH").toBool());
}

void TestBillLists::refusedSecondAuditShowsTheDatabaseRow_data()
{
    addKinds();
}

// Another workstation audited the bill after this list read it: the list's
// audit is refused, stock moves once, and the row shows the stored state.
void TestBillLists::refusedSecondAuditShowsTheDatabaseRow()
{
    QFETCH(BillKind, kind);
    const QString code = save(kind, {{"P1", "2", "3"}});
    auto w = open(kind);
    january(*w);
    QVERIFY(!w->bills()->field("IsSH").toBool());
    QVERIFY(service(db(), kind).audit(code).ok());
    // One audit makes the stock of P1 98 for stock-out, 102 for stock-in and 99 for a count. A
    // second movement would show as a difference from this.
    const Figures once = figures(db(), "P1");

    w->btnSh->click();
    QCOMPARE(m_prompt->shown.last().caption, QString("系统警告"));
    QVERIFY(m_prompt->lastText().startsWith("单据已经处于审核状态"));
    QCOMPARE(figures(db(), "P1"), once);
    // The audit was refused, yet the row must now show the audited state found in the database.
    QVERIFY(w->bills()->field("IsSH").toBool());
    QCOMPARE(w->currentBillCode(), code);

    // The same for an un-audit done elsewhere.
    QVERIFY(service(db(), kind).unaudit(code).ok());
    w->btnNoSh->click();
    QCOMPARE(m_prompt->shown.last().caption, QString("系统警告"));
    QVERIFY(!w->bills()->field("IsSH").toBool());
    // Whatever the kind, one audit and one un-audit bring P1 back to its starting stock.
    QCOMPARE(figures(db(), "P1").count, money("100"));
}

void TestBillLists::deleteRefusedForAnAuditedBill_data()
{
    addKinds();
}

void TestBillLists::deleteRefusedForAnAuditedBill()
{
    QFETCH(BillKind, kind);
    const BillKindInfo &info = billKindInfo(kind);
    // The later date puts this bill first in the list, so it is the current one when the window
    // opens.
    const QString kept = save(kind, {{"P1", "2", "3"}}, QDate(2024, 1, 20));
    const QString gone = save(kind, {{"P1", "2", "3"}, {"P2", "1", "3"}}, QDate(2024, 1, 10));
    QVERIFY(service(db(), kind).audit(kept).ok());

    auto w = open(kind);
    january(*w);
    QCOMPARE(w->currentBillCode(), kept);
    w->btnDel->click();
    QVERIFY(m_prompt->lastText().endsWith("不能删除，请去审后再删除。"));
    // The refusal comes before the question, so the operator is not asked about a bill that cannot
    // go.
    QVERIFY(m_prompt->questions.isEmpty());
    QCOMPARE(lineCount(db(), kind, kept), 1);

    // An unaudited bill goes with its lines after the question; No keeps it.
    QVERIFY(w->selectBill(gone));
    w->btnDel->click();
    // No answer was queued, which the prompter takes as No: the question was asked and both bills
    // are still there.
    QCOMPARE(m_prompt->questions.size(), 1);
    QCOMPARE(listed(*w).size(), 2);
    m_prompt->yesNoAnswers.enqueue(true);
    w->btnDel->click();
    QCOMPARE(m_prompt->lastText(), QString("已成功删除本张单据信息。"));
    QCOMPARE(listed(*w), QStringList({kept}));
    QCOMPARE(lineCount(db(), kind, gone), 0);
    // The header of the audited bill is the one left in the table.
    QCOMPARE(Sql::scalar(db(), QString("SELECT COUNT(*) FROM %1").arg(info.headerTable)).toInt(), 1);

    // Audited at another workstation after the list read it.
    const QString late = save(kind, {{"P1", "2", "3"}}, QDate(2024, 1, 5));
    january(*w);
    QVERIFY(w->selectBill(late));
    QVERIFY(service(db(), kind).audit(late).ok());
    // The row in the list still says unaudited, so the question is asked and answered with Yes.
    // The refusal then comes from the state in the database, and the row is read again.
    m_prompt->yesNoAnswers.enqueue(true);
    w->btnDel->click();
    QVERIFY(m_prompt->lastText().endsWith("不能删除，请去审后再删除。"));
    QCOMPARE(lineCount(db(), kind, late), 1);
    QVERIFY(w->bills()->field("IsSH").toBool());
}

void TestBillLists::settleAndUnsettle()
{
    const QString code = save(BillKind::StockOut, {{"P1", "2", "3"}});
    QVERIFY(service(db(), BillKind::StockOut).audit(code).ok());
    auto w = open(BillKind::StockOut);
    january(*w);
    // The two buttons that settle and un-settle a bill. The count list has no ToolButton3, as the
    // end of this test checks.
    QVERIFY(w->ToolButton3 && w->ToolButton4);
    w->ToolButton3->click();
    QCOMPARE(m_prompt->lastText(), QString("操作成功。"));
    QVERIFY(w->bills()->field("IsOver").toBool());
    // A second settle is answered with a message and changes nothing.
    w->ToolButton3->click();
    QCOMPARE(m_prompt->lastText(), QString("单据已经处于结算状态，不需执行此操作。"));
    w->ToolButton4->click();
    QCOMPARE(m_prompt->lastText(), QString("操作成功。"));
    QVERIFY(!w->bills()->field("IsOver").toBool());
    // Reads the table directly, past the rows held by the list.
    QVERIFY(!Sql::scalar(db(), "SELECT IsOver FROM SXCH WHERE BillCode = ?", {code}).toBool());
    // 100 - 2 from the audit: settling and un-settling leave the stock alone.
    QCOMPARE(figures(db(), "P1").count, money("98"));

    auto count = open(BillKind::StockCount);
    QVERIFY(!count->findChild<QToolButton *>("ToolButton3"));
}

void TestBillLists::emptyListMessages_data()
{
    QTest::addColumn<BillKind>("kind");
    // The messages in the order in which emptyListMessages() clicks the buttons: edit, view,
    // delete, audit, un-audit, print.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("stock-out") << BillKind::StockOut
                               << QStringList{"当前没有出库单记录。", "当前没有出库单记录。", "当前没有出库单记录。",
                                              "当前没有出库单。", "当前没有出库单。", "没有数据可打印。"};
    QTest::newRow("stock-in") << BillKind::StockIn
                              << QStringList{"当前没有入库单记录。", "当前没有入库单记录。", "当前没有入库单记录。",
                                             "当前没有入库单据。", "当前没有入库单据。", "没有数据可打印。"};
    QTest::newRow("stock-count") << BillKind::StockCount
                                 << QStringList{"当前没有库存盘点单记录。", "当前没有商品库存盘点单记录。",
                                                "当前没有商品库存盘点单记录。", "当前没有商品库存盘点单据。",
                                                "当前没有商品库存盘点单据。", "没有数据可打印。"};
}

void TestBillLists::emptyListMessages()
{
    QFETCH(BillKind, kind);
    QFETCH(QStringList, texts);
    auto w = open(kind);
    january(*w);
    QStringList shown;
    // The order must stay that of the texts in the data rows.
    for (QToolButton *b : {w->btnMod, w->btnView, w->btnDel, w->btnSh, w->btnNoSh, w->btnPrint}) {
        b->click();
        shown << m_prompt->lastText();
    }
    QCOMPARE(shown, texts);
    // Null for the kind that cannot be settled.
    if (w->ToolButton3) {
        w->ToolButton3->click();
        QVERIFY(m_prompt->lastText().startsWith("当前没有"));
    }
}

// New, edited and viewed bills open the kind's bill window; afterwards the
// list reads its rows again and stands on the bill the window stored.
void TestBillLists::billWindowsReadTheRowsAgain()
{
    auto w = open(BillKind::StockOut);
    // init() left the bill window callback empty, so there is nothing to open and the list reports
    // that.
    w->btnAdd->click();
    QCOMPARE(m_prompt->shown.last().caption, QString("错误提示"));
    QVERIFY(m_prompt->lastText().startsWith("打开窗体失败。"));

    struct Call
    {
        BillKind kind;
        BillWindowMode mode;
        QString code;
    };
    QList<Call> calls;
    QString stored;
    // Plays the part of the bill window: Add stores a new bill, Edit changes the handler behind
    // the list's back, and View changes nothing. The returned code is the bill on which the list
    // should stand afterwards.
    TfrmBillList::billWindow() = [&](BillKind kind, BillWindowMode mode, const QString &code) {
        calls.append({kind, mode, code});
        if (mode == BillWindowMode::Add)
            stored = save(kind, {{"P1", "1", "2"}}, QDate::currentDate());
        else if (mode == BillWindowMode::Edit)
            Sql::exec(db(), "UPDATE SXCH SET SXMan = '赵六' WHERE BillCode = ?", {code});
        return mode == BillWindowMode::Add ? stored : code;
    };
    // january() is not called in this test, so the bills are dated today to fall into the period
    // with which the list opens.
    const QString older = save(BillKind::StockOut, {{"P2", "1", "2"}}, QDate::currentDate());
    w->btnRefresh->click();
    QCOMPARE(listed(*w), QStringList({older}));
    w->btnAdd->click();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].mode, BillWindowMode::Add);
    // The list moved to the new bill by the code the callback returned, and its lines came along.
    QCOMPARE(w->currentBillCode(), stored);
    QCOMPARE(w->lines()->value(0, "SpCode").toString(), QString("P1"));

    // Leaves the first row, so that a list which jumped back to the top after the edit would be
    // noticed.
    QVERIFY(w->selectBill(older));
    w->btnMod->click();
    QCOMPARE(calls.last().mode, BillWindowMode::Edit);
    QCOMPARE(calls.last().code, older);
    QCOMPARE(w->currentBillCode(), older);
    QCOMPARE(w->bills()->field("SXMan").toString(), QString("赵六"));

    // Emits the signal of the grid directly instead of simulating the mouse. Viewing is the third
    // call, after Add and Edit.
    w->DBGridMain->doubleClicked(w->DBGridMain->currentIndex());
    QCOMPARE(calls.last().mode, BillWindowMode::View);
    QCOMPARE(calls.size(), 3);
}

void TestBillLists::menuEntriesAreWired()
{
    const WindowRegistry r = WindowRegistry::standard();
    for (const char *entry : {"mmSXCH", "mmSXTH", "mmKCPD"})
        QVERIFY2(r.contains(entry), entry);
    // The window's rights module carries the same name as its menu entry.
    auto w = open(BillKind::StockIn);
    QCOMPARE(w->objectName(), QString("frmSXTH"));
    QCOMPARE(w->rightsModule(), QString("mmSXTH"));
    QCOMPARE(w->windowTitle(), QString("货品入库单据管理"));
}

// Each list with a month of bills, for looking at (BILLLIST_SHOTS names a
// folder to keep the pictures).
void TestBillLists::render()
{
    // An unset variable reads as empty, so an ordinary run skips the pictures.
    const QString shots = qEnvironmentVariable("BILLLIST_SHOTS");
    if (shots.isEmpty())
        QSKIP("BILLLIST_SHOTS not set");
    const QStringList men = {"张三", "李四", "王五"};
    for (BillKind kind : {BillKind::StockOut, BillKind::StockIn, BillKind::StockCount}) {
        // More bills than the 20 rows a list shows. The handlers take turns, and every third bill
        // is audited so that both states can be seen.
        for (int day = 1; day <= 24; ++day) {
            const QList<Line> lines = kind == BillKind::StockCount
                                          ? QList<Line>{{"P1", "98", "100"}, {"P2", "41", "40"}}
                                          : QList<Line>{{"P1", "12", "6.5"}, {"P2", "3", "12.8"}};
            const QString code = save(kind, lines, QDate(2024, 1, day), men[day % 3]);
            if (day % 3 == 0)
                service(db(), kind).audit(code);
        }
        auto w = open(kind);
        january(*w);
        // Saving a picture does not create the folder.
        QDir().mkpath(shots);
        QVERIFY(w->grab().save(QString("%1/%2.png").arg(shots, w->objectName())));
    }
}

// The lists are widgets and need a full QApplication.
QTEST_MAIN(TestBillLists)
#include "tst_billlists.moc"

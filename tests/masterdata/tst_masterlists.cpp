// The master-data lists and pickers on both back ends: the product list's
// limit and order, the class filter through three levels, the searches, the
// rows a picker returns and the barcode pre-load, and the menu entries.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/frmmain.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/buttonededit.h"
#include "forms/base/datagrid.h"
#include "forms/base/fieldcombobox.h"
#include "masterdata/frmeditcustom.h"
#include "masterdata/frmeditemployee.h"
#include "masterdata/frmeditsp.h"
#include "masterdata/frmexceltosp.h"
#include "masterdata/frmselectcustom.h"
#include "masterdata/frmselectemp.h"
#include "masterdata/frmselectsp.h"
#include "masterdata/frmzlcustom.h"
#include "masterdata/frmzlemployee.h"
#include "masterdata/frmzlsp.h"
#include "masterfixture.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

namespace {

// Runs 'act' on the picker once it is shown modally (work before the modal
// loop may handle pending events, so it looks again until one is there);
// closes it afterwards when 'act' left it open, so a failing test never hangs.
template<class Picker>
void whenShown(std::function<void(Picker *)> act, int attempts = 500)
{
    // Looks again about every 10 ms, so the default 500 retries give a picker roughly five seconds
    // to appear. 'act' and 'attempts' are captured by value because this function has returned
    // before the timer fires. Call it before the blocking exec() or ShowSpInfo(), since the timer
    // runs inside that call's modal loop.
    QTimer::singleShot(10, [act, attempts] {
        auto *picker = qobject_cast<Picker *>(QApplication::activeModalWidget());
        // The cast also fails while a modal window of another type is in front, so a search for an
        // entry dialog opened from a picker keeps waiting until that dialog is on top.
        if (!picker || !picker->isVisible()) {
            if (attempts > 0)
                whenShown<Picker>(act, attempts - 1);
            else
                qWarning("no picker shown");
            return;
        }
        act(picker);
        // A QVERIFY or QCOMPARE that fails inside 'act' returns from 'act' alone, not from the
        // test. Control still gets here, and reject() ends the modal loop the test is blocked in.
        if (picker->isVisible())
            picker->reject();
    });
}

// The codes in dataset order, which is what the order checks compare. Everything is fetched before
// the rows are counted, so the result covers the whole query and not just a first portion. An
// empty dataset gives an empty list.
QStringList datasetCodes(SharedDataset *ds, const QString &field)
{
    QStringList codes;
    ds->fetchAll();
    for (int row = 0; row < ds->rowCount(); ++row)
        codes << ds->value(row, field).toString();
    return codes;
}

// The same for records already handed out by a picker: their order in the list is kept, so a test
// can check the order of the rows returned.
QStringList codesOf(const QList<QSqlRecord> &rows, const QString &field)
{
    QStringList codes;
    for (const QSqlRecord &r : rows)
        codes << r.value(field).toString();
    return codes;
}

// Looks through all levels of the tree for the exact caption and takes the first match. An unknown
// caption gives nullptr, so the captions in the test data must be those of the fixture's classes.
QTreeWidgetItem *classNode(QTreeWidget *tree, const QString &text)
{
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// Takes row numbers as the grid shows them, not dataset rows. Rows are added to the selection one
// by one, in whatever order the caller lists them, and the current row is not touched by the
// clearing.
void selectViewRows(DataGrid *grid, const QList<int> &rows)
{
    grid->selectionModel()->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Searches a list as the operator does: field, key, exact match, button.
void search(MasterDataList &list, const QString &caption, const QString &key, bool exact = false)
{
    // The field box is filled before its captions are looked up; findText gives -1 for a caption
    // it does not have.
    list.cbbField->refill();
    list.cbbField->setCurrentIndex(list.cbbField->findText(caption));
    // A failure here leaves this helper but not the calling test. It is still recorded, and the
    // caller goes on with the list unsearched.
    QVERIFY(list.cbbField->currentIndex() >= 0);
    list.edtKey->setText(key);
    list.cbxLike->setChecked(exact);
    // Pressing the button runs the window's own search handler, so the warnings and refusals an
    // operator would see are part of what is tested.
    list.btnSearch->click();
}

// Narrows a list as the operator does: "class:<node>" picks a class of the
// product tree, "search:<field caption>:<key>" searches; empty leaves it.
void narrow(MasterDataList &list, const QString &filter)
{
    // An empty filter splits into one empty part, so first() is valid and neither branch is taken.
    // "search:名称:华联" gives the parts search, 名称 and 华联, which searches 名称 for 华联 without exact
    // match. A key holding a colon would be cut at it.
    const QStringList parts = filter.split(u':');
    if (parts.first() == u"class") {
        // The class tree belongs to the product list, so a "class:" filter may be used with the
        // window "sp" alone; the cast does not check this.
        auto &products = static_cast<TfrmZlSp &>(list);
        const auto items = products.tvClass->findItems(parts.at(1), Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!items.isEmpty());
        products.tvClass->setCurrentItem(items.first());
    } else if (parts.first() == u"search") {
        search(list, parts.at(1), parts.at(2));
    }
}

// The table behind the list "sp", "cus" or "emp".
const MasterTable &tableOf(const QString &window)
{
    // Any name other than "sp" and "cus" counts as the employee list, the same fallback listOf()
    // uses, so the table and the window always match.
    return MasterTable::of(window == "sp" ? MasterKind::Product
                           : window == "cus" ? MasterKind::Partner
                                             : MasterKind::Employee);
}

// Saves a picture of the window when VANTREL_SHOT_DIR names a folder.
void shoot(QWidget *w, const QString &name)
{
    // Without the variable this does nothing, and the tests run the same with or without pictures.
    const QString dir = qEnvironmentVariable("VANTREL_SHOT_DIR");
    if (dir.isEmpty())
        return;
    // Pending layout and paint events are handled first, so the picture shows the window in its
    // current state.
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + ".png"));
}

} // namespace

// The test functions run once per row of initTestCase_data, that is once per back end, while the
// databases are filled once for the whole run. A test that changes stored rows therefore has to
// put them back, or later tests, which count on exact codes and row counts, see its leftovers.
class TestMasterLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void productListLimitAndOrder();
    void productListClassFilter_data();
    void productListClassFilter();
    void listSearch_data();
    void listSearch();
    void nulInASearchIsRefused_data();
    void nulInASearchIsRefused();
    void listsWarnOnEmpty();

    void productPickerFilters();
    void productPickerReturns_data();
    void productPickerReturns();
    void productPickerPriceColumns_data();
    void productPickerPriceColumns();
    void barcodePreload();
    void partnerPicker();
    void employeePicker();

    void menuEntriesOpenTheLists();
    void pickerAddButtonsFollowTheMenu_data();
    void pickerAddButtonsFollowTheMenu();

    void deleteRecord_data();
    void deleteRecord();
    void deleteRefusedWhenABillArrivesMeanwhile();
    void pinyinCodesOfTheListedRows();
    void entryDialogSaveShowsInTheList();
    void addedRecordsShowAndAreCurrent_data();
    void addedRecordsShowAndAreCurrent();
    void changedRecordStaysCurrent_data();
    void changedRecordStaysCurrent();
    void pickerAddsAProduct();
    void importButtonOpensTheImporter();
    void rightsDisableControls();
    void layoutKeptAcrossOpenings();

private:
    TestDb::TwoBackends m_sets{QStringLiteral("lists")};
    // Held for the whole run, so files written when one window closes are there when the next one
    // opens; layoutKeptAcrossOpenings() depends on it.
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // Takes the place of the message and question boxes. It is made anew for each test, so the
    // texts, questions and queued answers of one test do not reach the next.
    std::unique_ptr<ScriptedPrompter> m_prompt;
};

// Bills that put records in use: a stock-out line (S00003, partner K00001,
// handler 张三), a stock-in line (S00004) and a stock-count line (S00070).
// A second 张三 has left, with a code of his own.
static void addBills(const QSqlDatabase &db)
{
    // Bills name the handler by SXMan, a name and not an employee code. That is why this one bill
    // puts both employees called 张三 in use.
    Sql::exec(db, "INSERT INTO SXCH (BillCode, dDate, SXMan, UnitCode, BillType) VALUES "
                  "('CK.20240105-00001', '2024-01-05', '张三', 'K00001', 1), "
                  "('RK.20240106-00001', '2024-01-06', '李四', 'K00002', 2)");
    Sql::exec(db, "INSERT INTO SXCH_2 (BillCode, SpCode, SpQty, SH) VALUES "
                  "('CK.20240105-00001', 'S00003', 2, 1), ('RK.20240106-00001', 'S00004', 5, 1)");
    // S00070 appears in this count and in no stock-out or stock-in line, so refusing its deletion
    // shows that stock counts are looked at as well.
    Sql::exec(db, "INSERT INTO KCPD (BillCode, dDate, PDMan) VALUES ('PD.20240107-00001', '2024-01-07', '李四')");
    Sql::exec(db, "INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpPdQty) VALUES ('PD.20240107-00001', 1, 'S00070', 3)");
    // The pinyin code ZSAN begins with ZS. An exact search for "zs" must pass this employee over,
    // while the state 离职 must find him along with E00003.
    Sql::exec(db, "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState, IMCode) VALUES ('E00004', '张三', '离职', 'ZSAN')");
}

void TestMasterLists::initTestCase_data()
{
    // Adds the global data rows, one for each back end; Qt Test repeats every test function for
    // each of them.
    TestDb::TwoBackends::addRows();
}

void TestMasterLists::initTestCase()
{
    QIcon::setThemeName("Adwaita");
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    // The master records go in first, since the bills added afterwards name their products,
    // partners and employees.
    m_sets.create([](const QSqlDatabase &db) {
        MasterFixture::fill(db);
        addBills(db);
    });
}

void TestMasterLists::init()
{
    // The back end of the current global row is chosen before the data module is set up on it.
    // Windows and helper queries then reach the database through dm.
    VANTREL_USE_BACKEND(m_sets);
    m_sets.useDataModule();
    m_prompt = std::make_unique<ScriptedPrompter>();
    // vars() is shared by the whole program, so the display settings are set again before every
    // test and do not depend on what ran earlier.
    vars().FontSize = 10;
    vars().PriceSet = "0.00";
    vars().CountSet = "0.##";
}

void TestMasterLists::cleanup()
{
    // The datasets belong to the data module and outlive the windows that show them. Closing them
    // makes the next test's windows open them afresh, without rows or filters left from this one.
    m_prompt.reset();
    for (SharedDataset *ds : dm->datasets())
        ds->close();
}

void TestMasterLists::productListLimitAndOrder()
{
    TfrmZlSp list;
    list.show();
    SharedDataset *ds = list.dataset();
    QVERIFY(ds->isOpen());
    QStringList expected;
    // The number is padded with zeros to five digits, so n = 7 gives S00007 and n = 50 gives
    // S00050. The fixture holds more products than that, so a full match proves both the limit of
    // 50 and the order by code.
    for (int n = 1; n <= 50; ++n)
        expected << QStringLiteral("S%1").arg(n, 5, 10, QLatin1Char('0'));
    QCOMPARE(datasetCodes(ds, "SpCode"), expected);
    shoot(&list, "frmZlSp");

    // A search finds products beyond the first 50, and keeps the limit and order.
    search(list, "货品编码", "s0006");
    QCOMPARE(datasetCodes(ds, "SpCode"), (QStringList{"S00060", "S00061", "S00062"}));
    // More products match than the list shows, so the limit applies again. The first is S00007
    // because the search result is ordered by code too.
    search(list, "货品名称", "笔记本");
    QCOMPARE(ds->recordCount(), 50);
    QCOMPARE(ds->value(0, "SpCode").toString(), "S00007");
    // The tree keeps its selection; a refresh lists every product again.
    list.btnRefresh->click();
    QCOMPARE(ds->value(0, "SpCode").toString(), "S00001");
}

void TestMasterLists::productListClassFilter_data()
{
    // 果汁 lies under 饮料, which lies under 食品. S00070 belongs to the deepest class and so must
    // appear in all three rows; S00001 appears only under 食品.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("top class, two levels below")
        << "食品" << QStringList{"S00001", "S00002", "S00003", "S00004", "S00006", "S00070"};
    QTest::newRow("middle class") << "饮料" << QStringList{"S00002", "S00003", "S00004", "S00006", "S00070"};
    QTest::newRow("deepest class") << "果汁" << QStringList{"S00070"};
}

void TestMasterLists::productListClassFilter()
{
    QFETCH(QString, node);
    QFETCH(QStringList, expected);
    TfrmZlSp list;
    list.show();
    // A list opens with the root of the tree selected, which means no class filter.
    QCOMPARE(list.tvClass->currentItem()->text(0), QStringLiteral("所有类别"));
    // Making the node current is enough to filter; no button is pressed.
    list.tvClass->setCurrentItem(classNode(list.tvClass, node));
    QCOMPARE(datasetCodes(list.dataset(), "SpCode"), expected);
    // The class popup's refresh selects the root again: every product.
    list.N20->trigger();
    QCOMPARE(list.tvClass->currentItem()->text(0), QStringLiteral("所有类别"));
    QCOMPARE(list.dataset()->recordCount(), 50);
}

// The caption is the text shown in the field box and must match it exactly, because search() looks
// it up there. The expected codes are in list order.
void TestMasterLists::listSearch_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("product name with a quote") << "sp" << "货品名称" << "o'neil" << false << QStringList{"S00001"};
    // The percent sign must be searched for as a character. Taken as a wildcard, "50%" would also
    // find S00006, whose name 50元代金装薯片 contains 50.
    QTest::newRow("product name with a percent sign") << "sp" << "货品名称" << "50%" << false << QStringList{"S00002"};
    QTest::newRow("product pinyin in lower case") << "sp" << "拼音简码" << "kkkl" << false << QStringList{"S00003"};
    QTest::newRow("product code, exact, lower case") << "sp" << "货品编码" << "s00003" << true << QStringList{"S00003"};
    QTest::newRow("inactive products are listed") << "sp" << "状态" << "停用" << true << QStringList{"S00005"};
    QTest::newRow("partner name with a quote") << "cus" << "名称" << "O'BRIEN" << false << QStringList{"K00002"};
    // Exact match is what leaves out E00004, whose code ZSAN also contains ZS.
    QTest::newRow("employee pinyin, exact") << "emp" << "拼音简码" << "zs" << true << QStringList{"E00001"};
    QTest::newRow("employee state") << "emp" << "职员状态" << "离职" << false << QStringList{"E00003", "E00004"};
}

void TestMasterLists::listSearch()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QString, key);
    QFETCH(bool, exact);
    QFETCH(QStringList, expected);
    std::unique_ptr<MasterDataList> list;
    if (window == "sp")
        list = std::make_unique<TfrmZlSp>();
    else if (window == "cus")
        list = std::make_unique<TfrmZlCustom>();
    else
        list = std::make_unique<TfrmZlEmployee>();
    list->show();
    search(*list, caption, key, exact);
    const QString codeColumn = window == "sp" ? "SpCode" : window == "cus" ? "CusCode" : "EmpCode";
    QCOMPARE(datasetCodes(list->dataset(), codeColumn), expected);
    // A search that finds something is silent. On failure the last text shown is printed, which
    // usually names the reason.
    QVERIFY2(m_prompt->shown.isEmpty(), qPrintable(m_prompt->lastText()));
}

void TestMasterLists::nulInASearchIsRefused_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("product list") << "sp";
    QTest::newRow("employee list") << "emp";
    QTest::newRow("partner picker") << "picker";
}

// A key pasted with U+0000 in it cannot be searched for on either back end:
// the search is refused with a warning and the list keeps its rows.
void TestMasterLists::nulInASearchIsRefused()
{
    QFETCH(QString, window);
    // Without the last character this key would be an ordinary search text. The rows staying as
    // they were therefore comes from the refusal.
    const QString key = QString("可乐") + QChar(0);
    const QString warning = QString("“查询内容”中含有不可见的空字符（U+0000），请删除后重新输入。");
    // Goes through the clipboard and real key presses, as an operator's paste does, because
    // setText() would bypass the way the box handles pasted text.
    const auto paste = [&key](QLineEdit *box) {
        box->setFocus();
        box->clear();
        QGuiApplication::clipboard()->setText(key);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // Makes sure the box kept the character. Had it been dropped on pasting, the checks that
        // follow would be testing a plain search.
        QVERIFY(box->text().contains(QChar(0)));
        QTest::keyClick(box, Qt::Key_Return);
    };
    // The picker is modal, so its checks have to run from whenShown() while exec() blocks.
    // Capturing by reference works because exec() returns before these locals go out of scope.
    if (window == "picker") {
        TfrmSelectCustom picker;
        whenShown<TfrmSelectCustom>([&](TfrmSelectCustom *p) {
            paste(p->edtCustom);
            QCOMPARE(m_prompt->lastText(), warning);
            QCOMPARE(datasetCodes(p->data(), "CusCode"), (QStringList{"K00001", "K00002"}));
            p->btnClose->click();
        });
        picker.exec();
        return;
    }
    std::unique_ptr<MasterDataList> list;
    if (window == "sp")
        list = std::make_unique<TfrmZlSp>();
    else
        list = std::make_unique<TfrmZlEmployee>();
    list->show();
    list->activateWindow();
    // Keyboard focus exists only in the active window, and the focus check at the end would fail
    // on a window still waiting to be activated.
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    const QString codeColumn = window == "sp" ? "SpCode" : "EmpCode";
    const QStringList before = datasetCodes(list->dataset(), codeColumn);
    QVERIFY(!before.isEmpty());
    list->cbbField->refill();
    list->cbbField->setCurrentIndex(window == "sp" ? list->cbbField->findText("货品名称") : list->cbbField->findText("姓名"));
    paste(list->edtKey);
    // Exactly one warning, the same rows as before, and the focus still in the key box so the
    // operator can correct the text at once.
    QCOMPARE(m_prompt->shown.size(), 1);
    QCOMPARE(m_prompt->lastText(), warning);
    QCOMPARE(datasetCodes(list->dataset(), codeColumn), before);
    QCOMPARE(QApplication::focusWidget(), list->edtKey);
}

void TestMasterLists::listsWarnOnEmpty()
{
    TfrmZlEmployee list;
    list.show();
    // A key that matches nobody empties the list without any message of its own, so the four texts
    // checked below come from the four buttons.
    search(list, "姓名", "没有这个人");
    QVERIFY(list.dataset()->isEmpty());
    list.btnMod->click();
    list.btnView->click();
    list.btnDel->click();
    list.BitBtn1->click();
    QStringList texts;
    for (const auto &s : m_prompt->shown)
        texts << s.text;
    // The order is that of the clicks: change, view, delete, pinyin codes. The wording really
    // differs, 员工 for change and delete, 职员 for view and pinyin codes, so the texts are compared
    // one by one.
    QCOMPARE(texts, (QStringList{"当前没有员工记录。", "当前没有职员记录。", "当前没有员工记录。", "当前没有职员记录。"}));
    // With no row to delete, the delete button stops at its warning and does not get as far as
    // asking for confirmation.
    QVERIFY(m_prompt->questions.isEmpty());
}

void TestMasterLists::productPickerFilters()
{
    TfrmSelectSp picker;
    // The checks run inside the modal loop that ShowSpInfo() starts further down; what the picker
    // leaves behind is checked after it returns.
    whenShown<TfrmSelectSp>([](TfrmSelectSp *p) {
        // Every product in use, the inactive one never.
        QCOMPARE(p->data()->recordCount(), 62);
        QVERIFY(!datasetCodes(p->data(), "SpCode").contains("S00005"));
        shoot(p, "frmSelectSp");

        p->tvClass->setCurrentItem(classNode(p->tvClass, "饮料"));
        QCOMPARE(datasetCodes(p->data(), "SpCode"), (QStringList{"S00002", "S00003", "S00004", "S00006", "S00070"}));
        p->tvClass->setCurrentItem(classNode(p->tvClass, "文具"));
        // The 62 products in use less the six under 食品: S00001 to S00004, S00006 and S00070.
        QCOMPARE(p->data()->recordCount(), 56);

        // The keyword ignores the class; an inactive product stays hidden.
        p->edtSpKey->setText("kl");
        QTest::keyClick(p->edtSpKey, Qt::Key_Return);
        QCOMPARE(datasetCodes(p->data(), "SpCode"), (QStringList{"S00003", "S00004"}));
        p->edtSpKey->setText("JKQB");
        QTest::keyClick(p->edtSpKey, Qt::Key_Return);
        QVERIFY(p->data()->isEmpty());
        // Confirming an empty grid warns and keeps the picker open.
        p->btnSelect->click();
        QVERIFY(p->isVisible());
        p->btnOut->click();
    });
    picker.ShowSpInfo("SX");
    QCOMPARE(m_prompt->lastText(), "没有商品信息。");
    QVERIFY(!picker.hasChoice());
}

void TestMasterLists::productPickerReturns_data()
{
    // Each row names a way of leaving the picker, and the codes that must come back in that order.
    // The ways of cancelling must return nothing.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one row") << "one" << QStringList{"S00003"};
    QTest::newRow("several rows, in the grid's order") << "several" << QStringList{"S00002", "S00003", "S00006"};
    QTest::newRow("no selection takes the current row") << "current" << QStringList{"S00006"};
    QTest::newRow("Enter on the grid") << "enter" << QStringList{"S00004"};
    QTest::newRow("double-click") << "double" << QStringList{"S00070"};
    QTest::newRow("cancel") << "cancel" << QStringList{};
    QTest::newRow("Escape") << "escape" << QStringList{};
    QTest::newRow("close box") << "close" << QStringList{};
}

void TestMasterLists::productPickerReturns()
{
    QFETCH(QString, how);
    QFETCH(QStringList, expected);
    TfrmSelectSp picker;
    whenShown<TfrmSelectSp>([how](TfrmSelectSp *p) {
        // Narrows the grid to five products, so the view rows 0 to 4 used below stand for known
        // codes.
        p->tvClass->setCurrentItem(classNode(p->tvClass, "饮料"));
        // Sorted by code on the client, as a title click does.
        p->gdGrid->sortByField("SpCode", Qt::AscendingOrder);
        DataGrid *g = p->gdGrid; // S00002 S00003 S00004 S00006 S00070
        if (how == "one") {
            // setCurrentRecord() takes a dataset row while the test thinks in view rows, and
            // sorting makes the two differ; sourceRowOf() translates. View row 1 is S00003.
            g->setCurrentRecord(g->sourceRowOf(1));
            p->btnSelect->click();
        } else if (how == "several") {
            // Selected as 3, 0, 1, that is S00006, S00002, S00003, but expected back as S00002,
            // S00003, S00006. The order on screen counts, not the order of selecting.
            selectViewRows(g, {3, 0, 1});
            p->btnSelect->click();
        } else if (how == "current") {
            g->setCurrentRecord(g->sourceRowOf(3));
            // Clearing the selection leaves the current row in place, so the picker has nothing
            // selected and must fall back on view row 3, S00006.
            g->selectionModel()->clearSelection();
            p->btnSelect->click();
        } else if (how == "enter") {
            g->setCurrentRecord(g->sourceRowOf(2));
            g->selectionModel()->clearSelection();
            // The key press is handled by the grid, so the focus is moved there first. View row 2
            // is S00004.
            g->setFocus();
            QTest::keyClick(g, Qt::Key_Return);
        } else if (how == "double") {
            // Aims at the middle of view row 4, S00070. A plain click comes before the
            // double-click, as with a real mouse, and makes that row current.
            const QPoint at = g->visualRect(g->model()->index(4, 1)).center();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        } else if (how == "cancel") {
            // A row is selected before leaving, here and in the two cases below, to show that a
            // selection alone is not a choice.
            selectViewRows(g, {0});
            p->btnOut->click();
        } else if (how == "escape") {
            selectViewRows(g, {0});
            QTest::keyClick(p, Qt::Key_Escape);
        } else {
            selectViewRows(g, {0});
            p->close();
        }
    });
    picker.ShowSpInfo("JH");
    QCOMPARE(codesOf(picker.chosenRows(), "SpCode"), expected);
    // value(0) of an empty list is an empty string, so the same line covers both a choice and a
    // cancelled picker. After several rows the single code is that of the first.
    QCOMPARE(picker.GetSpCode(), expected.value(0));
    if (!expected.isEmpty()) {
        // The rows themselves, with every column a bill needs.
        const QSqlRecord first = picker.chosenRows().first();
        for (const char *field : {"SpName", "SpKg", "SpDw", "SpPrice", "SpOutPrice", "SpCount", "SpNote"})
            QVERIFY2(first.contains(field), field);
        // The first product returned has the unit 箱 in every row of the test data that returns
        // something.
        QCOMPARE(first.value("SpDw").toString(), "箱");
    }
}

void TestMasterLists::productPickerPriceColumns_data()
{
    // The kind of bill decides which price is shown: the selling price for goods going out, the
    // purchase price for goods coming in, neither for a count. The lower-case row shows that the
    // case of the kind does not matter.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("inPrice");
    QTest::addColumn<bool>("outPrice");
    QTest::newRow("stock-out") << "SX" << false << true;
    QTest::newRow("stock-out, lower case") << "ck" << false << true;
    QTest::newRow("stock-in") << "JH" << true << false;
    QTest::newRow("stock-in, RK") << "RK" << true << false;
    QTest::newRow("stock count") << "" << false << false;
}

void TestMasterLists::productPickerPriceColumns()
{
    QFETCH(QString, kind);
    QFETCH(bool, inPrice);
    QFETCH(bool, outPrice);
    TfrmSelectSp picker;
    bool shownIn = false, shownOut = false;
    whenShown<TfrmSelectSp>([&](TfrmSelectSp *p) {
        // The purchase price is checked both in the view and in the grid's column settings, since
        // a column counts as shown only when the two agree.
        shownIn = !p->gdGrid->isColumnHidden(p->gdGrid->indexOfField("SpPrice"))
            && p->gdGrid->column(p->gdGrid->indexOfField("SpPrice")).visible;
        shownOut = p->gdGrid->column(p->gdGrid->indexOfField("SpOutPrice")).visible;
    });
    picker.ShowSpInfo(kind);
    QCOMPARE(shownIn, inPrice);
    QCOMPARE(shownOut, outPrice);
}

void TestMasterLists::barcodePreload()
{
    // One product, even an inactive one: taken without showing the picker.
    bool shown = false;
    // Fires at the next turn of an event loop. If PickByBarcode() opened a picker, that would be
    // inside its modal loop, where the picker is noted and closed instead of hanging the test.
    QTimer::singleShot(0, [&shown] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            shown = true;
            static_cast<QDialog *>(w)->reject();
        }
    });
    // The space in front of the barcode must not prevent the match.
    TfrmSelectSp::BarcodeResult one = TfrmSelectSp::PickByBarcode(" " + MasterFixture::InactiveBarcode, "SX");
    QCOMPARE(one.found, 1);
    QCOMPARE(one.product.value("SpCode").toString(), "S00005");
    // When no picker was opened the timer is still pending. It has to fire here, while 'shown'
    // exists and before the next picker is opened, or it would close that one.
    QCoreApplication::processEvents();
    QVERIFY(!shown);

    // Two products: the picker offers exactly those two.
    QStringList offered;
    whenShown<TfrmSelectSp>([&offered](TfrmSelectSp *p) {
        offered = datasetCodes(p->data(), "SpCode");
        // The order in which the two products are offered is not part of the check, so the codes
        // are sorted before comparing.
        offered.sort();
        p->gdGrid->sortByField("SpCode", Qt::AscendingOrder);
        // After sorting by code, view row 1 is the second of the two, S00004. Choosing it shows
        // that the operator's choice is returned and not simply the first match.
        p->gdGrid->setCurrentRecord(p->gdGrid->sourceRowOf(1));
        p->btnSelect->click();
    });
    TfrmSelectSp::BarcodeResult two = TfrmSelectSp::PickByBarcode(MasterFixture::SharedBarcode, "SX");
    QCOMPARE(two.found, 2);
    QCOMPARE(offered, (QStringList{"S00003", "S00004"}));
    QCOMPARE(two.product.value("SpCode").toString(), "S00004");

    // Leaving the picker takes nothing; an unknown barcode finds nothing.
    whenShown<TfrmSelectSp>([](TfrmSelectSp *p) { p->btnOut->click(); });
    TfrmSelectSp::BarcodeResult left = TfrmSelectSp::PickByBarcode(MasterFixture::SharedBarcode, "SX");
    // 'found' counts the products with the barcode, not those taken. A caller can so tell a picker
    // left without a choice (2, empty product) from an unknown barcode (0).
    QCOMPARE(left.found, 2);
    QVERIFY(left.product.isEmpty());
    QCOMPARE(TfrmSelectSp::PickByBarcode("0000", "SX").found, 0);
}

void TestMasterLists::partnerPicker()
{
    TfrmSelectCustom picker;
    whenShown<TfrmSelectCustom>([](TfrmSelectCustom *p) {
        // The partner K00003 also exists but is not offered; a picker shows fewer records than the
        // list.
        QCOMPARE(datasetCodes(p->data(), "CusCode"), (QStringList{"K00001", "K00002"}));
        shoot(p, "frmSelectCustom");
        p->edtCustom->setText("o'brien");
        QTest::keyClick(p->edtCustom, Qt::Key_Return);
        QCOMPARE(datasetCodes(p->data(), "CusCode"), QStringList{"K00002"});
        p->btnSelect->click();
    });
    picker.exec();
    // The result is the code and the name joined by a closing bracket, not the bare code.
    QCOMPARE(picker.GetCusCode(), "K00002)O'Brien贸易");

    // A second picker, since the first has already returned a choice. Confirming with no row warns
    // and keeps the window open, and leaving it then gives an empty result.
    TfrmSelectCustom empty;
    whenShown<TfrmSelectCustom>([](TfrmSelectCustom *p) {
        p->edtCustom->setText("停业");
        QTest::keyClick(p->edtCustom, Qt::Key_Return);
        p->btnSelect->click();
        QVERIFY(p->isVisible());
        p->btnClose->click();
    });
    empty.exec();
    QCOMPARE(m_prompt->lastText(), "没有往来单位信息。");
    QCOMPARE(empty.GetCusCode(), QString());
}

void TestMasterLists::employeePicker()
{
    TfrmSelectEmp picker;
    whenShown<TfrmSelectEmp>([this](TfrmSelectEmp *p) {
        // E00003 and E00004 have left and are not offered.
        QCOMPARE(datasetCodes(p->data(), "EmpCode"), (QStringList{"E00001", "E00002"}));
        QCOMPARE(p->cbbField->currentText(), "拼音简码");
        // The field box is chosen from, never typed into.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("姓"));
        QApplication::sendEvent(p->cbbField, &typed);
        QCOMPARE(p->cbbField->currentText(), "拼音简码");
        shoot(p, "frmSelectEmp");
        // An empty key is refused with a message here, and the rows stay as they are.
        p->btnFind->click();
        QCOMPARE(m_prompt->lastText(), "请输入查询关键字。");
        p->edtCustom->setText("ww"); // 王五 has left
        QTest::keyClick(p->edtCustom, Qt::Key_Return);
        QVERIFY(p->data()->isEmpty());
        p->edtCustom->setText("ls");
        QTest::keyClick(p->edtCustom, Qt::Key_Return);
        QCOMPARE(datasetCodes(p->data(), "EmpCode"), QStringList{"E00002"});
        p->gdGrid->setFocus();
        // Enter in the grid confirms the current row, the single one the search left, and closes
        // the picker.
        QTest::keyClick(p->gdGrid, Qt::Key_Return);
    });
    picker.exec();
    // Despite its name, GetEmpCode() returns the employee's name, which is what the bills store as
    // their handler.
    QCOMPARE(picker.GetEmpCode(), "李四");
}

void TestMasterLists::menuEntriesOpenTheLists()
{
    vars().FirstRun = 1; // no start tip
    TfrmMain main(WindowRegistry::standard());
    main.resize(1200, 700);
    main.show();
    // The main window may open with tabs of its own, so the final check counts from here.
    const int tabs = main.MainPage->count();
    const QList<QPair<QAction *, QByteArray>> entries = {
        {main.mmSpInfo, "TfrmZlSp"}, {main.mmCustom, "TfrmZlCustom"}, {main.mmEmp, "TfrmZlEmployee"}};
    for (const auto &[entry, form] : entries) {
        QVERIFY(entry->isEnabled());
        entry->trigger();
        // Triggering an entry must bring its window to the front as the current tab. The class
        // name is compared exactly, so a list of another kind would not pass.
        QWidget *tab = main.MainPage->currentWidget();
        QCOMPARE(QByteArray(tab->metaObject()->className()), form);
        QVERIFY(qobject_cast<MasterDataList *>(tab)->dataset()->isOpen());
        shoot(&main, "main-" + tab->objectName());
    }
    // One new tab per entry: none of the three windows replaced another.
    QCOMPARE(main.MainPage->count(), tabs + 3);
}

void TestMasterLists::pickerAddButtonsFollowTheMenu_data()
{
    QTest::addColumn<QString>("entry");
    // 'enabled' follows from this column alone. In the last two rows the right is changed after
    // the menu was set, and both the entry and the button must keep their earlier state. A missing
    // row counts as granted.
    QTest::addColumn<int>("canPop"); // -1: no row names the entry
    QTest::addColumn<int>("canPopLater"); // the right as changed after the menu was set
    QTest::addColumn<bool>("enabled");
    QTest::newRow("products granted") << "mmSpInfo" << 1 << 1 << true;
    QTest::newRow("products denied") << "mmSpInfo" << 0 << 0 << false;
    QTest::newRow("partners denied") << "mmCustom" << 0 << 0 << false;
    QTest::newRow("employees denied") << "mmEmp" << 0 << 0 << false;
    QTest::newRow("employees, no row") << "mmEmp" << -1 << -1 << true;
    QTest::newRow("products denied after the menu was set") << "mmSpInfo" << 1 << 0 << true;
    QTest::newRow("partners granted after the menu was set") << "mmCustom" << 0 << 1 << false;
}

// A picker's add button is enabled exactly when the main-menu entry of its
// master is, for the operator logged in: his rights as the menu took them.
void TestMasterLists::pickerAddButtonsFollowTheMenu()
{
    QFETCH(QString, entry);
    QFETCH(int, canPop);
    QFETCH(int, canPopLater);
    QFETCH(bool, enabled);
    const QSqlDatabase db = dm->ADOCon();
    // A negative value removes the right's row altogether, otherwise its CanPop is set. 'entry' is
    // captured by reference and does not change during the test.
    const auto setRight = [&db, &entry](int value) {
        if (value < 0)
            Sql::exec(db, "DELETE FROM ZlUserModule WHERE UserCode = 'clerk' AND ModuleEnName = ?", {entry});
        else
            Sql::exec(db, "UPDATE ZlUserModule SET CanPop = ? WHERE UserCode = 'clerk' AND ModuleEnName = ?",
                      {value, entry});
    };
    // Gives "clerk" a copy of all rows admin has, every one granted, so the entry under test is
    // the only right that differs. Rows left under that user are removed first.
    Sql::exec(db, "DELETE FROM ZlUserModule WHERE UserCode = 'clerk'");
    Sql::exec(db, "INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                  "SELECT 'clerk', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlUserModule "
                  "WHERE UserCode = 'admin'");
    // The operator and his right must be set before the main window is built, because the menu
    // reads them then.
    vars().LoginUserCode = "clerk";
    vars().FirstRun = 1; // no start tip
    setRight(canPop);
    {
        TfrmMain main(WindowRegistry::standard());
        // Changed with the menu already set. From here on the database and the menu may disagree,
        // which is the case the last two data rows are about.
        setRight(canPopLater);
        QCOMPARE(main.menuItem(entry)->isEnabled(), enabled);

        // The pickers name their add button differently, so the pointer is taken while the exact
        // type is known. The picker is declared after the main window and is therefore destroyed
        // before it.
        std::unique_ptr<PickerForm> picker;
        QPushButton *add = nullptr;
        if (entry == "mmSpInfo") {
            auto *products = new TfrmSelectSp;
            add = products->btnAddSp;
            picker.reset(products);
        } else if (entry == "mmCustom") {
            auto *partners = new TfrmSelectCustom;
            add = partners->btnAddUnit;
            picker.reset(partners);
        } else {
            auto *employees = new TfrmSelectEmp;
            add = employees->btnAddUnit;
            picker.reset(employees);
        }
        picker->show();
        QCOMPARE(add->isEnabled(), enabled);
        picker->close();
    }
    Sql::exec(db, "DELETE FROM ZlUserModule WHERE UserCode = 'clerk'");
    vars().LoginUserCode.clear();
}

// Counts straight from the table, past the lists and their limit or filter. Names of tables and
// columns cannot be bound as values and are put into the text; the code is bound. COUNT(*) returns
// one row even when nothing matches.
static int countOf(const QString &table, const QString &column, const QString &code)
{
    QSqlQuery q = Sql::exec(dm->ADOCon(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column),
                            {code});
    q.next();
    return q.value(0).toInt();
}

// The window for "sp", "cus" or "emp"; anything else gives the employee list, as in tableOf().
static std::unique_ptr<MasterDataList> listOf(const QString &window)
{
    if (window == "sp")
        return std::make_unique<TfrmZlSp>();
    if (window == "cus")
        return std::make_unique<TfrmZlCustom>();
    return std::make_unique<TfrmZlEmployee>();
}

void TestMasterLists::deleteRecord_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("kept");
    const QString productInUse = "该商品已经开始使用，不能删除，如不使用请修改为停用状态。";
    QTest::newRow("product in a stock-out line") << "sp" << "S00003" << true << productInUse << true;
    QTest::newRow("product in a stock-in line") << "sp" << "S00004" << true << productInUse << true;
    QTest::newRow("product in a stock-count line only") << "sp" << "S00070" << true << productInUse << true;
    QTest::newRow("partner by UnitCode") << "cus" << "K00001" << true
                                         << "该信息已经开始使用，不能删除，如不使用请修改为停用状态。" << true;
    const QString employeeInUse = "该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。";
    QTest::newRow("employee by name") << "emp" << "E00001" << true << employeeInUse << true;
    // No bill was written by E00004 himself. The check goes by name, and 张三 is the handler of a
    // stock-out bill.
    QTest::newRow("another employee of the same name") << "emp" << "E00004" << true << employeeInUse << true;
    QTest::newRow("unused product") << "sp" << "S00090" << true << "删除成功。" << false;
    QTest::newRow("unused partner") << "cus" << "K00090" << true << "删除成功。" << false;
    QTest::newRow("unused employee") << "emp" << "E00090" << true << "删除成功。" << false;
    // Declining deletes nothing and says nothing, so the expected message is empty although the
    // record is kept.
    QTest::newRow("question declined") << "sp" << "S00090" << false << "" << true;
}

void TestMasterLists::deleteRecord()
{
    QFETCH(QString, window);
    QFETCH(QString, code);
    QFETCH(bool, answer);
    QFETCH(QString, message);
    QFETCH(bool, kept);
    const QSqlDatabase db = dm->ADOCon();
    // All three unused records are added whatever the data row deletes, and the same three are
    // removed at the end, so each row starts from the same tables.
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpState) VALUES ('S00090', '测试删除', '启用')");
    Sql::exec(db, "INSERT INTO ZlCustom (CusCode, CusName, CusState) VALUES ('K00090', '测试单位', '启用')");
    Sql::exec(db, "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E00090', '赵七', '在职')");

    const auto list = listOf(window);
    list->show();
    const QString column = window == "sp" ? "SpCode" : window == "cus" ? "CusCode" : "EmpCode";
    const QString table = window == "sp" ? "ZlSpInfo" : window == "cus" ? "ZlCustom" : "ZlEmployee";
    // An exact search for the code leaves the record alone in the list, so it is the one the
    // delete button acts on.
    search(*list, window == "emp" ? "工号" : window == "sp" ? "货品编码" : "编码", code, true);
    QCOMPARE(list->dataset()->recordCount(), 1);
    // Queued before the click because the question is asked, and answered, within it. When the
    // record is in use no question comes and the answer is not used.
    m_prompt->yesNoAnswers.enqueue(answer);
    list->btnDel->click();

    QCOMPARE(m_prompt->lastText(), message);
    // Two cases keep the record. S00003 is kept with a message: refused, no question asked. The
    // declined S00090 is kept with an empty message: not refused, one question asked.
    const bool refused = kept && !message.isEmpty();
    // A record in use is refused before the question.
    QCOMPARE(m_prompt->questions.size(), refused ? 0 : 1);
    QCOMPARE(countOf(table, column, code), kept ? 1 : 0);
    QCOMPARE(list->dataset()->recordCount(), kept ? 1 : 0);

    Sql::exec(db, "DELETE FROM ZlSpInfo WHERE SpCode = 'S00090'");
    Sql::exec(db, "DELETE FROM ZlCustom WHERE CusCode = 'K00090'");
    Sql::exec(db, "DELETE FROM ZlEmployee WHERE EmpCode = 'E00090'");
}

// Answers the delete question after another workstation has saved a bill
// with the product.
class BillArrivesPrompter final : public Prompter
{
public:
    // Puts itself in the place of the prompter then in use and gives that one back on destruction.
    // It must therefore live in a scope inside the other's lifetime.
    BillArrivesPrompter() { m_previous = setPrompter(this); }
    ~BillArrivesPrompter() override { setPrompter(m_previous); }
    QStringList texts;
    void message(Kind, const QString &text, const QString &) override { texts << text; }
    bool askYesNo(const QString &, const QString &) override
    {
        // Runs after the first check found the product unused and before the deletion is carried
        // out, which is the moment another workstation could slip in.
        Sql::exec(dm->ADOCon(), "INSERT INTO SXCH_2 (BillCode, SpCode, SpQty, SH) VALUES ('CK.20240105-00001', "
                                "'S00091', 1, 9)");
        return true;
    }
    // The remaining questions answer as if cancelled; deleting a record needs none of them.
    std::optional<QString> inputText(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString existingFolder(const QString &, const QString &) override { return {}; }

private:
    Prompter *m_previous = nullptr;
};

void TestMasterLists::deleteRefusedWhenABillArrivesMeanwhile()
{
    const QSqlDatabase db = dm->ADOCon();
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpState) VALUES ('S00091', '刚刚开单', '启用')");
    TfrmZlSp list;
    list.show();
    search(list, "货品编码", "S00091", true);
    {
        // Limited to this block so that the test's own prompter is back in place afterwards.
        BillArrivesPrompter prompter;
        list.btnDel->click();
        // The refusal is the only text: no success message was shown before or after it. The
        // operator said yes, so it is a second check, made after the question, that stops the
        // deletion.
        QCOMPARE(prompter.texts, QStringList{"该商品已经开始使用，不能删除，如不使用请修改为停用状态。"});
    }
    QCOMPARE(countOf("ZlSpInfo", "SpCode", "S00091"), 1);
    Sql::exec(db, "DELETE FROM SXCH_2 WHERE SpCode = 'S00091'");
    Sql::exec(db, "DELETE FROM ZlSpInfo WHERE SpCode = 'S00091'");
}

void TestMasterLists::pinyinCodesOfTheListedRows()
{
    const QSqlDatabase db = dm->ADOCon();
    // Empties the codes of the products in the 食品 tree, which will be listed, and of S00010, which
    // will not. The code that remains empty at the end shows that only listed rows are handled.
    Sql::exec(db, "UPDATE ZlSpInfo SET IMCode = NULL WHERE SpClass IN (1, 2, 3)");
    Sql::exec(db, "UPDATE ZlSpInfo SET IMCode = NULL WHERE SpCode = 'S00010'");
    // A name of 25 characters, one letter each, so the code would be longer than the column. The
    // twentieth letter is the W of 五, where the expected code ends.
    Sql::exec(db, "UPDATE ZlSpInfo SET SpName = '超长名称的进口有机特级初榨橄榄油礼盒装五百毫升两瓶' WHERE SpCode = 'S00001'");
    TfrmZlSp list;
    list.show();
    list.tvClass->setCurrentItem(classNode(list.tvClass, "食品"));
    list.BitBtn1->click();
    QCOMPARE(m_prompt->lastText(), "生成拼音简码成功。");
    // The listed rows got their codes, cut to the column's twenty characters,
    // and the list shows them; a product not listed keeps its empty code.
    QCOMPARE(list.dataset()->value(0, "IMCode").toString(), "CZMCDJKYJTJCZGLYLHZW");
    // Row 5 is the sixth product under 食品, S00070, so the work went through to the last listed
    // row.
    QCOMPARE(list.dataset()->value(5, "IMCode").toString(), "XZCZ");
    QSqlQuery q = Sql::exec(db, "SELECT COUNT(*) FROM ZlSpInfo WHERE IMCode IS NULL");
    q.next();
    // The one code still empty is that of S00010.
    QCOMPARE(q.value(0).toInt(), 1);
    Sql::exec(db, "UPDATE ZlSpInfo SET SpName = 'O''Neil橄榄油', IMCode = 'ONGLY' WHERE SpCode = 'S00001'");
    Sql::exec(db, "UPDATE ZlSpInfo SET IMCode = 'BJB10' WHERE SpCode = 'S00010'");
}

void TestMasterLists::entryDialogSaveShowsInTheList()
{
    TfrmZlSp list;
    list.show();
    list.tvClass->setCurrentItem(classNode(list.tvClass, "饮料"));
    // Row 3 counts from zero in the order S00002, S00003, S00004, S00006, S00070.
    list.DBGrid->setCurrentRecord(3); // S00006
    // The name is entered with leading spaces to see whether the list shows what was typed or what
    // was stored.
    whenShown<TfrmEditSp>([](TfrmEditSp *dialog) {
        dialog->edtName->setText("  50元代金装薯片（新）");
        dialog->btnSaveClick();
    });
    list.btnMod->click();
    // The list shows the row as stored (trimmed), still on that row and class.
    QCOMPARE(list.DBGrid->currentValue("SpCode").toString(), "S00006");
    QCOMPARE(list.DBGrid->currentValue("SpName").toString(), "50元代金装薯片（新）");
    // All five products of 饮料 are still there, so the class filter survived the save.
    QCOMPARE(list.dataset()->recordCount(), 5);
    Sql::exec(dm->ADOCon(), "UPDATE ZlSpInfo SET SpName = '50元代金装薯片', IMCode = '50YDJZSP' WHERE SpCode = 'S00006'");
}

void TestMasterLists::addedRecordsShowAndAreCurrent_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("codes");
    // The new code is the highest one in use plus one: S00070 leads to S00071. For partners and
    // employees K00003 and E00004 lead to K00004 and E00005. Each data row expects this start
    // again, which is why the test deletes what it added.
    QTest::newRow("products at the limit") << "sp" << "" << QStringList{"雪碧330ml"} << QStringList{"S00071"};
    QTest::newRow("two products in one sitting, class at the limit")
        << "sp" << "class:文具" << QStringList{"铅笔盒", "橡皮擦"} << QStringList{"S00071", "S00072"};
    // The list shows one product, S00070, and the new one is stored under 文具. It must still be
    // listed although the filter does not select it.
    QTest::newRow("product of another class than the one shown")
        << "sp" << "class:果汁" << QStringList{"矿泉水"} << QStringList{"S00071"};
    QTest::newRow("partner the search leaves out") << "cus" << "search:名称:华联" << QStringList{"新开超市"}
                                                   << QStringList{"K00004"};
    QTest::newRow("employee the search leaves out") << "emp" << "search:姓名:张三" << QStringList{"赵六"}
                                                    << QStringList{"E00005"};
}

// 新增 through the real entry dialog: whatever the list's limit, class or
// search, each stored record is listed after the rows the list had, and the
// last one is current, in the grid and for every window that reads the
// dataset's current record.
void TestMasterLists::addedRecordsShowAndAreCurrent()
{
    QFETCH(QString, window);
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    QFETCH(QStringList, codes);
    // Codes are given out by the program, so the dialog needs no code from the test.
    vars().AutoSpCode = vars().AutoCusCode = vars().AutoEmpCode = 1;
    const QString column = tableOf(window).codeColumn;
    const auto list = listOf(window);
    list->show();
    narrow(*list, filter);
    SharedDataset *ds = list->dataset();
    const QStringList before = datasetCodes(ds, column);
    QVERIFY(!before.isEmpty());

    // The entry dialog stays open after a save and takes the next record, so several names can be
    // saved in one sitting. whenShown() closes it after the last one.
    whenShown<MasterEntryDialog>([names](MasterEntryDialog *dialog) {
        for (const QString &name : names) {
            dialog->edtName->setText(name);
            // Only products have a class. GetClass() turns the class number into the text the box
            // holds.
            if (auto *product = qobject_cast<TfrmEditSp *>(dialog))
                product->cbbCls->setText(product->GetClass(MasterFixture::Stationery));
            dialog->btnSaveClick();
        }
    });
    list->btnAdd->click();
    QCOMPARE(m_prompt->lastText(), "保存成功，可继续录入下笔记录。");

    // New rows come after the old ones, even past the limit: a list of 50 products has 51 after
    // one addition, the last being S00071.
    QCOMPARE(datasetCodes(ds, column), before + codes);
    // The grid and the dataset each keep a current record, and both must point to the new one;
    // bills and other windows read the dataset's.
    QCOMPARE(list->DBGrid->currentValue(column).toString(), codes.last());
    QCOMPARE(ds->field(column).toString(), codes.last());
    shoot(list.get(), "added-" + window);

    // A refresh lists what the query selects again, within the limit.
    list->btnRefresh->click();
    // Back to the plain query: the added rows no longer come on top of the limit. This holds even
    // when the list was narrowed to 果汁 with its single product, as a refresh lists every product.
    if (window == "sp")
        QCOMPARE(ds->recordCount(), TfrmZlSp::RowLimit);
    const QString table = tableOf(window).table;
    for (const QString &code : codes)
        Sql::exec(dm->ADOCon(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), {code});
}

void TestMasterLists::changedRecordStaysCurrent_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("newCode"); // empty: the class changes instead
    // S00099 sorts behind the first 50 products, so the list's query no longer returns the changed
    // record.
    QTest::newRow("product code beyond the limit") << "sp" << "" << "S00002" << "S00099";
    // A00050 sorts before every S code, so the record moves from the last row to the first and a
    // remembered row number would point to another product.
    QTest::newRow("product code to the top") << "sp" << "" << "S00050" << "A00050";
    QTest::newRow("product moved out of the class shown") << "sp" << "class:饮料" << "S00006" << "";
    QTest::newRow("partner code to the top") << "cus" << "" << "K00003" << "A00003";
    QTest::newRow("employee code") << "emp" << "" << "E00002" << "E00009";
}

// After 修改 the changed record stays current under its new code, also when
// the list no longer selects it, so the next 修改 opens that record and no
// other.
void TestMasterLists::changedRecordStaysCurrent()
{
    QFETCH(QString, window);
    QFETCH(QString, filter);
    QFETCH(QString, code);
    QFETCH(QString, newCode);
    const QString column = tableOf(window).codeColumn;
    const auto list = listOf(window);
    list->show();
    narrow(*list, filter);
    SharedDataset *ds = list->dataset();
    // The row is looked up before the change; indexOf gives -1 when the filter does not list the
    // record, and the test stops there.
    const int row = datasetCodes(ds, column).indexOf(code);
    QVERIFY(row >= 0);
    list->DBGrid->setCurrentRecord(row);
    // The name stays the same through the change and identifies the record later, when its code is
    // a new one.
    const QString name = list->DBGrid->currentValue(tableOf(window).nameColumn).toString();

    // Answers for the dialog's code change, queued before it is opened. When the class changes
    // instead, no code is asked for and they are not used.
    m_prompt->textAnswers.enqueue(newCode);
    m_prompt->yesNoAnswers.enqueue(true);
    whenShown<MasterEntryDialog>([newCode](MasterEntryDialog *dialog) {
        // A new code is given through its own button and needs no save; the dialog is closed by
        // whenShown() on returning.
        if (!newCode.isEmpty()) {
            dialog->btn1->click();
            return;
        }
        auto *product = qobject_cast<TfrmEditSp *>(dialog);
        product->cbbCls->setText(product->GetClass(MasterFixture::Stationery));
        product->btnSaveClick();
    });
    list->btnMod->click();
    const QString expected = newCode.isEmpty() ? code : newCode;
    QCOMPARE(list->DBGrid->currentValue(column).toString(), expected);
    QCOMPARE(ds->field(column).toString(), expected);

    // Opens the change dialog a second time and only reads it. Its code and name must be those of
    // the record just changed, not of the row now standing where it was.
    QString opened, openedName;
    whenShown<MasterEntryDialog>([&opened, &openedName](MasterEntryDialog *dialog) {
        opened = dialog->edtCode->text();
        openedName = dialog->edtName->text();
    });
    list->btnMod->click();
    QCOMPARE(opened, expected);
    QCOMPARE(openedName, name);

    const QSqlDatabase db = dm->ADOCon();
    // The class case changed no code, so the product goes back to 饮料 instead.
    if (newCode.isEmpty()) {
        Sql::exec(db, "UPDATE ZlSpInfo SET SpClass = ? WHERE SpCode = ?", {int(MasterFixture::Drinks), code});
        return;
    }
    const QString table = tableOf(window).table;
    // %2 stands twice in the text and both are filled with the code column. The old code is the
    // value set, the new one the value looked for.
    Sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table, column), {code, newCode});
}

void TestMasterLists::pickerAddsAProduct()
{
    vars().AutoSpCode = 1;
    TfrmSelectSp picker;
    int before = 0;
    whenShown<TfrmSelectSp>([&before](TfrmSelectSp *p) {
        p->edtSpKey->setText("kl");
        QTest::keyClick(p->edtSpKey, Qt::Key_Return);
        // Two products match "kl". The number is kept to show that the picker was narrowed before
        // the product was added.
        before = p->data()->recordCount();
        // Set up from inside the picker's own modal loop. While the picker is the active modal
        // window the cast to TfrmEditSp fails, so this waits until the entry dialog has opened on
        // top of it.
        whenShown<TfrmEditSp>([](TfrmEditSp *dialog) {
            dialog->edtName->setText("雪碧330ml");
            dialog->cbbCls->setText("2)饮料");
            // The picker lists products in use, so the state has to be 启用 for the new one to
            // appear.
            dialog->cbbState->setCurrentText("启用");
            dialog->btnSaveClick();
        });
        p->btnAddSpClick();
        // Every product in use again, the new one among them.
        QVERIFY(datasetCodes(p->data(), "SpCode").contains("S00071"));
        // Added products stand in the last row here as well, although the search for "kl" would
        // not have found this one.
        QCOMPARE(p->data()->value(p->data()->rowCount() - 1, "SpName").toString(), "雪碧330ml");
        p->btnOut->click();
    });
    picker.ShowSpInfo("SX");
    QCOMPARE(before, 2);
    QCOMPARE(m_prompt->lastText(), "保存成功，可继续录入下笔记录。");
    Sql::exec(dm->ADOCon(), "DELETE FROM ZlSpInfo WHERE SpCode = 'S00071'");
}

void TestMasterLists::importButtonOpensTheImporter()
{
    TfrmZlSp list;
    list.show();
    // The button called btnPrint starts the import in this window.
    QCOMPARE(list.btnPrint->text(), "导入");
    QVERIFY(list.btnPrint->isVisible() && list.btnPrint->isEnabled());
    // Narrowed to one product first, so the return to the root and to 50 rows can be seen
    // afterwards.
    list.tvClass->setCurrentItem(classNode(list.tvClass, "果汁"));
    QCOMPARE(list.dataset()->recordCount(), 1);
    QString opened;
    // Notes the title and lets whenShown() close the importer, so nothing is imported.
    whenShown<TfrmExcelToSp>([&opened](TfrmExcelToSp *importer) { opened = importer->windowTitle(); });
    list.btnPrint->click();
    QVERIFY(!opened.isEmpty());
    // Afterwards every product shows, the class tree back on its root.
    QCOMPARE(list.tvClass->currentItem()->text(0), QStringLiteral("所有类别"));
    QCOMPARE(list.dataset()->recordCount(), 50);
}

void TestMasterLists::rightsDisableControls()
{
    const QSqlDatabase db = dm->ADOCon();
    // The operator and the rights are set before the list is built; the window is expected to
    // follow them when it opens.
    vars().LoginUserCode = "admin";
    Sql::exec(db, "UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND MainKey IN (20603, 20610)");
    TfrmZlSp list;
    list.show();
    QVERIFY(!list.btnDel->isEnabled());
    QVERIFY(!list.BitBtn1->isEnabled());
    // Rights are taken one by one: with two of them denied, changing and importing remain
    // available.
    QVERIFY(list.btnMod->isEnabled());
    QVERIFY(list.btnPrint->isEnabled());
    // The popup entry follows its button.
    list.PopupMenu->aboutToShow();
    QVERIFY(!list.N3->isEnabled());
    // Grants all of admin's rights again, not just the two, which is the state the other tests
    // start from.
    Sql::exec(db, "UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'admin'");
    vars().LoginUserCode.clear();
}

void TestMasterLists::layoutKeptAcrossOpenings()
{
    // On the heap because the window deletes itself when closed; the QPointer becomes null once
    // that has happened.
    QPointer<TfrmZlCustom> list = new TfrmZlCustom;
    list->show();
    const int phone = list->DBGrid->indexOfField("CusPhone");
    list->DBGrid->setColumnVisibleAt(phone, false);
    list->DBGrid->setColumnWidthAt(list->DBGrid->indexOfField("CusName"), 260);
    list->close();
    // The deletion after close() is only queued, and no event loop runs here to carry it out.
    // Sending the queued deletions makes sure the first window is gone before the second one reads
    // the layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!list);

    TfrmZlCustom again;
    again.show();
    // A new window of the same class must come up with the hidden column and the changed width,
    // which can only reach it through what the first one stored.
    QVERIFY(!again.DBGrid->column(again.DBGrid->indexOfField("CusPhone")).visible);
    QCOMPARE(again.DBGrid->column(again.DBGrid->indexOfField("CusName")).width, 260);
    // Removes the stored layout, so the run on the other back end and any later partner list start
    // with the default columns.
    QFile::remove(m_folder->path() + "GridDB/frmZlCustom.db");
}

// Supplies main() with an application object and runs the class. The .moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMasterLists)
#include "tst_masterlists.moc"

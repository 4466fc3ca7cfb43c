// The query windows on the shared fixture: the stock view's class tree,
// search, colours, recounts and messages; the movement, summary and
// receivables windows with their footers, pickers, printing and bill
// opening; the menu wiring.
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/windowregistry.h"
#include "common/money.h"
#include "documents/frmbilllist.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/formseams.h"
#include "forms/base/pickercombobox.h"
#include "masterdata/frmzlemployee.h"
#include "masterdata/pickerform.h"
#include "masterdata/workbook.h"
#include "printing/frmreport.h"
#include "queries/frmbilldetail.h"
#include "queries/frminoutdetail.h"
#include "queries/frminoutsum.h"
#include "queries/frmviewstock.h"
#include "queries/frmysgetcount.h"
#include "queries/frmyssum.h"
#include "queries/queryfilters.h"
#include "queries/querypickers.h"
#include "queryfixture.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using MakeListWindow = std::function<TfrmBaseManager *()>;
// Lets the factory travel through a QTest data table: exportHoldsTheGridTexts_data adds a column
// of this type and the test fetches it back, and both go through QVariant, which needs a known
// meta type.
Q_DECLARE_METATYPE(MakeListWindow)

class TestQueryWindows : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds these slots by name. initTestCase runs once before the tests, while init and
    // cleanup run around every data row, so a test with two back ends gets a new data module and
    // prompter for the second one too.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending; the
    // two names must change together, or the test runs without its rows.
    void classTreeAndZeroStock_data();
    void classTreeAndZeroStock();
    void stockSearch();
    void stockColours();
    void recountFromTheWindow();
    void stockViewErrorsAreShown();
    void movementAndSummaryWindows_data();
    void movementAndSummaryWindows();
    void filterBoxesOpenThePickers_data();
    void filterBoxesOpenThePickers();
    void movementPrintsTheLastRun_data();
    void movementPrintsTheLastRun();
    void receivablesWindows();
    void exportHoldsTheGridTexts_data();
    void exportHoldsTheGridTexts();
    void menuEntries();
    void renderWindows();

private:
    // Binds the data module to the fixture of 'backend' (SQLite: a copy per
    // test); false when the back end cannot be used and the test must return.
    bool useFixture(const QString &backend);
    static QStringList column(SharedDataset *ds, const QString &field);
    static QTreeWidgetItem *findClass(QTreeWidget *tree, const QString &name);

    // Created and filled once in initTestCase and then shared by the tests, so what a test writes
    // into the PostgreSQL set stays there unless the test undoes it.
    TestDb::TwoBackends m_sets{QStringLiteral("qwin")};
    // Holds the SQLite copies and the exported workbooks, and is removed with its contents when
    // the test object goes.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // New for every data row, so the messages and questions recorded in it belong to the current
    // run alone.
    std::unique_ptr<ScriptedPrompter> m_prompt;
};

void TestQueryWindows::initTestCase()
{
    // Names the icon theme explicitly, so that icons looked up by name do not depend on the
    // desktop the tests run on.
    QIcon::setThemeName("Adwaita");
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    m_sets.create(QueryFixture::fill);
    // The shipped template of the movement report, so its print dialog comes up.
    const QString report = QStringLiteral("出入库明细.html");
    QVERIFY(QDir(m_folder->path()).mkpath("Reports"));
    // The source directory comes from the environment; without VANTREL_SOURCE_DIR the path starts
    // at /resources, the copy fails and QTest runs none of the test functions. The target is put
    // together by plain concatenation, so the folder's path has to end in a separator.
    QVERIFY(QFile::copy(qEnvironmentVariable("VANTREL_SOURCE_DIR") + "/resources/Reports/" + report,
                        m_folder->path() + "Reports/" + report));
}

void TestQueryWindows::init()
{
    // Starts from default settings, so a ShowZero or ShowBlue set by one test does not carry over
    // to the next. The three number formats with two decimals are what footer texts such as
    // "-5.00" rest on.
    vars() = ProgramVars();
    vars().AppPath = m_folder->path();
    vars().FontSize = 9;
    vars().CountSet = "0.00";
    vars().MoneySet = "0.00";
    vars().PriceSet = "0.00";
    m_prompt = std::make_unique<ScriptedPrompter>();
    // The data module is global and created after the settings and the prompter; cleanup deletes
    // it before the prompter, in reverse order. It has no connection yet: a test gets one through
    // useFixture.
    dm = new Tdm;
    // A fixed day in March 2024 makes "the current month" run from 1 to 31 March, the period in
    // which the expected bills lie.
    dm->setClock([] { return QDate(2024, 3, 15); });
}

void TestQueryWindows::cleanup()
{
    delete dm;
    dm = nullptr;
    m_prompt.reset();
    // The hooks are global and outlive a test. receivablesWindows installs one that captures its
    // local variables by reference, so a hook left in place would point at variables that no
    // longer exist.
    FormSeams::openBill() = {};
    for (auto kind : {FormSeams::PickerKind::Partner, FormSeams::PickerKind::Employee, FormSeams::PickerKind::Product,
                      FormSeams::PickerKind::ProductIn})
        FormSeams::picker(kind) = {};
}

bool TestQueryWindows::useFixture(const QString &backend)
{
    // On false the caller has to return without touching the data module, which has no connection
    // at that point; USE_FIXTURE does this.
    if (!m_sets.select(backend))
        return false;
    // PostgreSQL is used in place, with no copy per test. A test that changes data there needs a
    // rollback, as in exportHoldsTheGridTexts.
    if (m_sets.isPostgres()) {
        m_sets.openConnection("win-pg");
        dm->useConnection("win-pg");
    } else {
        // Each test works on its own copy.
        const QString copy = m_dir.filePath(QString("copy-%1.db").arg(QTest::currentTestFunction()));
        // The name depends on the test function and not on the data row, so a second row meets the
        // file of the first. QFile::copy does not overwrite, hence the removal before it.
        QFile::remove(copy);
        QFile::copy(m_sets.sqlitePath(), copy);
        Connections::openSqlite("win-lite", copy);
        dm->useConnection("win-lite");
    }
    // Read from the dialect of the connection just chosen, so it has to follow useConnection; init
    // has reset the settings before.
    vars().DBType = dm->dialect().dbType();
    return true;
}

namespace {

// Answers the modal picker that comes up next: takes the row whose code is
// 'code', or leaves by the picker's cancel button when 'code' is empty. A
// product picker tells which of its price columns it shows.
void answerPicker(const QString &code, const std::shared_ptr<QString> &priceShown, int attempts = 500)
{
    // Must be armed before the picker opens, because a modal dialog holds its caller until it
    // closes; the timer then fires inside the dialog's own event loop. While no picker is visible
    // it tries again every 10 ms, 500 more times by default, so it gives up after about five
    // seconds. Everything is captured by value, and the shared pointer keeps the result string
    // alive between tries.
    QTimer::singleShot(10, [=] {
        auto *picker = qobject_cast<PickerForm *>(QApplication::activeModalWidget());
        if (!picker || !picker->isVisible()) {
            if (attempts > 0)
                answerPicker(code, priceShown, attempts - 1);
            else
                qWarning("no picker came up");
            return;
        }
        DataGrid *grid = picker->gdGrid;
        // A column counts as shown when the grid has the field, its definition is visible and the
        // view does not hide it. Names are appended, so a picker showing both prices gives
        // "SpPriceSpOutPrice" and fails the comparison; a picker with neither leaves the text
        // empty, as the partner and handler rows expect.
        for (const char *price : {"SpPrice", "SpOutPrice"}) {
            const int at = grid->indexOfField(price);
            if (at >= 0 && grid->column(at).visible && !grid->isColumnHidden(at))
                *priceShown += QLatin1String(price);
        }
        if (code.isEmpty()) {
            // The cancel button goes by one of two names, depending on the picker.
            QPushButton *cancel = picker->findChild<QPushButton *>("btnOut");
            if (!cancel)
                cancel = picker->findChild<QPushButton *>("btnClose");
            QTest::mouseClick(cancel, Qt::LeftButton);
            return;
        }
        SharedDataset *rows = picker->data();
        // The kind of picker is told by its data: a product code field, else a partner code field,
        // else the employee code.
        const QString codeField = rows->hasField("SpCode") ? "SpCode" : rows->hasField("CusCode") ? "CusCode" : "EmpCode";
        // When no row has the code, the picker's own current row stays selected and is taken; the
        // test then notices by the text in the box.
        for (int row = 0; row < rows->recordCount(); ++row) {
            if (rows->value(row, codeField).toString() == code)
                grid->setCurrentRecord(row);
        }
        QTest::mouseClick(picker->findChild<QPushButton *>("btnSelect"), Qt::LeftButton);
    });
}

} // namespace

// A macro and not a function, because the return has to leave the test itself when the back end
// cannot be used.
#define USE_FIXTURE(backend)                                                    \
    if (!useFixture(backend))                                                   \
        return;

// Keeps the rows in dataset order, so a comparison with a list checks the sorting as well as the
// content.
QStringList TestQueryWindows::column(SharedDataset *ds, const QString &field)
{
    QStringList values;
    for (int row = 0; row < ds->recordCount(); ++row)
        values << ds->value(row, field).toString();
    return values;
}

// Searches all levels for the exact name and takes the first hit; null when there is none, which
// the caller has to check.
QTreeWidgetItem *TestQueryWindows::findClass(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// ---------------------------------------------------------------------------

void TestQueryWindows::classTreeAndZeroStock_data()
{
    // showZero reads the other way round from its name: 0 lists products without stock, 1 leaves
    // them out. With 五金 selected, 0 gives S00001, S00002 and S00003, while 1 drops S00002, whose
    // stock is 0.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("showZero");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("codes");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s root", backend) << b << 0 << "所有类别" << QStringList{"S'04", "S00001", "S00002", "S00003"};
        QTest::addRow("%s top level", backend) << b << 0 << "五金" << QStringList{"S00001", "S00002", "S00003"};
        // A class brings in the products of the classes below it: 工具 lists S00001 and S00002, its
        // leaf 扳手类 S00001 alone. The code S'04 holds an apostrophe on purpose for the queries and
        // sorts ahead of S00001, as the apostrophe comes before the digit 0.
        QTest::addRow("%s middle level", backend) << b << 0 << "工具" << QStringList{"S00001", "S00002"};
        QTest::addRow("%s leaf", backend) << b << 0 << "扳手类" << QStringList{"S00001"};
        QTest::addRow("%s other tree", backend) << b << 0 << "食品" << QStringList{"S'04"};
        QTest::addRow("%s root without zero stock", backend)
            << b << 1 << "所有类别" << QStringList{"S'04", "S00001", "S00003"};
        QTest::addRow("%s top level without zero stock", backend) << b << 1 << "五金" << QStringList{"S00001", "S00003"};
        QTest::addRow("%s middle level without zero stock", backend) << b << 1 << "工具" << QStringList{"S00001"};
    }
}

void TestQueryWindows::classTreeAndZeroStock()
{
    QFETCH(QString, backend);
    QFETCH(int, showZero);
    QFETCH(QString, node);
    QFETCH(QStringList, codes);
    USE_FIXTURE(backend);
    // Set before the window exists, so that its first reading already follows the setting.
    vars().ShowZero = showZero;
    TfrmViewStock w;
    w.ensureCreated();
    // The single top item is the root 所有类别; the other classes hang below it, which is why
    // findClass searches recursively.
    QCOMPARE(w.tvSpClass->topLevelItemCount(), 1);
    QTreeWidgetItem *item = findClass(w.tvSpClass, node);
    QVERIFY(item);
    // After creation the selection is the only trigger: no refresh is called, so the rows compared
    // next are the window's own answer to the chosen node.
    w.tvSpClass->setCurrentItem(item);
    QCOMPARE(column(dm->dsQryViewStock, "货品编码"), codes);
    // The prompter records every message, so an empty list shows that no error was reported on the
    // way.
    QVERIFY(m_prompt->shown.isEmpty());
}

void TestQueryWindows::stockSearch()
{
    USE_FIXTURE("sqlite");
    TfrmViewStock w;
    w.ensureCreated();
    // Typed in lower case although the code is S'04: the search below has to find it regardless of
    // case, and the apostrophe must not break the statement.
    w.edtKey->setText("s'04");
    // No field is chosen yet, so the window asks for one instead of searching.
    w.btnSearchClick();
    QCOMPARE(m_prompt->lastText(), QString("请选择查询字段。"));
    QCOMPARE(m_prompt->shown.last().caption, QString("友情提示"));
    w.cbbField->setCurrentText("货品编码");
    w.cbxLike->setChecked(true);
    w.btnSearchClick();
    QCOMPARE(column(dm->dsQryViewStock, "货品名称"), QStringList{"绿茶"});
    w.cbbField->setCurrentText("货品名称");
    w.cbxLike->setChecked(false);
    // With cbxLike off a part of the text is enough: 扳 finds S00001, whose name is 活动扳手.
    w.edtKey->setText("扳");
    w.btnSearchClick();
    QCOMPARE(column(dm->dsQryViewStock, "货品编码"), QStringList{"S00001"});
    // An empty key drops the condition although a field is still chosen, so all four products come
    // back.
    w.edtKey->clear();
    w.btnSearchClick();
    QCOMPARE(dm->dsQryViewStock->recordCount(), 4);
}

void TestQueryWindows::stockColours()
{
    USE_FIXTURE("sqlite");
    // Blue and green marking are switched on before the window is built. Row 1 is blue as 10
    // exceeds its upper limit 8, row 3 green as 3 is below its lower limit 5.
    vars().ShowBlue = 1;
    vars().ShowGreen = 1;
    TfrmViewStock w;
    w.ensureCreated();
    // Rows: S'04 (20), S00001 (10, upper limit 8), S00002 (0), S00003 (3, lower limit 5).
    using RC = ViewStock::RowColour;
    QCOMPARE(w.rowColourOf(0), RC::Black);
    QCOMPARE(w.rowColourOf(1), RC::Blue);
    QCOMPARE(w.rowColourOf(3), RC::Green);
    // Switches to the warning mode, in which the number in edtCount decides: with 5 typed, row 2
    // (stock 0) turns red and row 0 (stock 20) gets the default colour instead of black.
    QTest::mouseClick(w.btnCheckCount, Qt::LeftButton);
    QVERIFY(w.IsShowWarning);
    // Sent as key strokes and not with setText, so that the input passes through the box's key
    // handling, which drops the letter "a" further down.
    QTest::keyClicks(w.edtCount, "5");
    QCOMPARE(w.rowColourOf(0), RC::Default);
    QCOMPARE(w.rowColourOf(2), RC::Red);
    // Letters and a second point never reach a number; nothing fails.
    QTest::keyClicks(w.edtCount, "a.");
    QCOMPARE(w.edtCount->text(), QString("5."));
    QTest::keyClicks(w.edtCount, ".");
    QCOMPARE(w.edtCount->text(), QString("5.."));
    // "5.." is no number, so there is no limit to compare with and row 2 loses its red.
    QCOMPARE(w.rowColourOf(2), RC::Default);

    // The grid paints the rows in those colours.
    auto redPixels = [&w] {
        // Grabs the viewport without the headers and counts clearly red pixels. The bounds leave
        // room for blended edges and keep out the blue and green rows.
        const QImage image = w.DBGrid->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return count;
    };
    w.resize(900, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The box still holds "5..", so nothing may be red yet; without this check, red from another
    // source could pass for the warning colour below.
    QCOMPARE(redPixels(), 0);
    w.edtCount->setText("5");
    // setText sends no key event. The End key supplies one without changing the text, so the
    // window sees the new limit the way it does when someone types.
    QTest::keyClick(w.edtCount, Qt::Key_End);
    QVERIFY(redPixels() > 0);
}

void TestQueryWindows::recountFromTheWindow()
{
    USE_FIXTURE("sqlite");
    TfrmViewStock w;
    w.ensureCreated();
    // Spoils stock and cost behind the window's back, so that right figures afterwards can come
    // from the recounts alone. The grid keeps its loaded 10 for S00001, neither the 99 written
    // here nor the recounted value, until RefreshRecord.
    Sql::exec(dm->ADOCon(), "UPDATE ZlSpInfo SET SpCount = 99, SpCosQty = 1, SpCosPrice = 1");
    w.ToolButton2Click();
    QCOMPARE(m_prompt->lastText(), QString("核算库存成功，请点击本窗口的刷新按钮查看最新库存状态。"));
    // The grid is not refreshed until the operator asks.
    QCOMPARE(dm->dsQryViewStock->value(1, "库存数量").toDouble(), 10.0);
    // Stock and average cost are recounted by separate buttons; both have to run before the
    // refresh for the figures checked below.
    w.ToolButton3Click();
    QCOMPARE(m_prompt->lastText(), QString("核算平均成本完成。请在本窗口中点击刷新按钮查看最新库存状态。"));
    w.RefreshRecord();
    // S00001: in 5 - out 7 - out 5 - out 1 = -8; cost from its one stock-in.
    QCOMPARE(dm->dsQryViewStock->value(1, "货品编码").toString(), QString("S00001"));
    QCOMPARE(dm->dsQryViewStock->value(1, "库存数量").toDouble(), -8.0);
    QCOMPARE(dm->dsQryViewStock->value(1, "成本均价").toDouble(), 10.0);
    // S00003 has only a count: stock -2, its cost untouched.
    QCOMPARE(dm->dsQryViewStock->value(3, "库存数量").toDouble(), -2.0);
    QCOMPARE(dm->dsQryViewStock->value(3, "成本均价").toDouble(), 1.0);

    // Has to come before the trigger, which would refuse this update as well.
    Sql::exec(dm->ADOCon(), "UPDATE ZlSpInfo SET SpCount = 99, SpCosQty = 1, SpCosPrice = 1");
    // SQLite syntax, which fits as this test runs on SQLite only. The trigger aborts the update
    // with its own text, so finding 拒绝 in the message proves that the database's reason reaches
    // the operator.
    Sql::exec(dm->ADOCon(), "CREATE TRIGGER refuse BEFORE UPDATE ON ZlSpInfo BEGIN SELECT RAISE(ABORT, '拒绝'); END");
    w.ToolButton2Click();
    QVERIFY(m_prompt->lastText().startsWith("核算失败。"));
    QVERIFY(m_prompt->lastText().contains("拒绝"));
    QCOMPARE(m_prompt->shown.last().caption, QString("系统警告"));
    w.ToolButton3Click();
    QVERIFY(m_prompt->lastText().startsWith("核算失败："));
}

void TestQueryWindows::stockViewErrorsAreShown()
{
    // A set whose product table is gone.
    USE_FIXTURE("sqlite");
    TfrmViewStock w;
    // The window object exists already, but its data is read in ensureCreated, so the missing
    // table is met there. The error has to end as a message with an empty dataset and not as an
    // exception out of the call.
    Sql::exec(dm->ADOCon(), "ALTER TABLE ZlSpInfo RENAME TO ZlSpInfoGone");
    w.ensureCreated();
    QVERIFY(m_prompt->lastText().startsWith("读取库存数据出错："));
    QVERIFY(dm->dsQryViewStock->isEmpty());
}

void TestQueryWindows::movementAndSummaryWindows_data()
{
    // Supplies the "backend" column that the test fetches.
    TestDb::TwoBackends::addRows();
}

void TestQueryWindows::movementAndSummaryWindows()
{
    QFETCH(QString, backend);
    USE_FIXTURE(backend);
    TfrmInOutDetail detail;
    detail.ensureCreated();
    // The current month from the first to the last day, audited bills.
    QCOMPARE(detail.dDate1->date(), QDate(2024, 3, 1));
    QCOMPARE(detail.dDate2->date(), QDate(2024, 3, 31));
    QCOMPARE(dm->dsQryInOutDetail->recordCount(), 7);
    QCOMPARE(detail.DBGrid->footerText(detail.DBGrid->indexOfField("库存变动")), QString("-5.00"));
    // The click alone runs the query again; no refresh is called. The two extra rows are lines of
    // bills not audited, which RadioButton2 then asks for by themselves.
    QTest::mouseClick(detail.RadioButton3, Qt::LeftButton);
    QCOMPARE(dm->dsQryInOutDetail->recordCount(), 9);
    detail.btnSpCode->setChecked(true);
    // Blanks around the code and an apostrophe inside it must not upset the query. Both movements
    // of S'04 in this period are on audited bills, so the unaudited choice leaves no rows, and the
    // empty message list shows that this is a result and not a failure.
    detail.cbbSpCode->setEditText(" S'04 ");
    QTest::mouseClick(detail.RadioButton2, Qt::LeftButton);
    QCOMPARE(dm->dsQryInOutDetail->recordCount(), 0);
    QVERIFY(m_prompt->shown.isEmpty());

    TfrmInOutSum sum;
    sum.ensureCreated();
    QCOMPARE(dm->dsQryInOutSum->recordCount(), 5);
    // isVisible would be false for every button here, since the window is never shown; isVisibleTo
    // tells whether the button would appear with it.
    QVERIFY(!sum.btnPrint->isVisibleTo(&sum));
    QVERIFY(!sum.btnColor->isVisibleTo(&sum));
    DataGrid *g = sum.DBGrid;
    QCOMPARE(g->footerText(g->indexOfField("本期库存量")), QString("-5.00"));
    QCOMPARE(g->footerText(g->indexOfField("出库金额")), QString("210.00"));
    // The product listed under two names counts its stock once.
    QCOMPARE(g->footerText(g->indexOfField("现有库存量")), QString("33.00"));
    sum.btnSpKg->setChecked(true);
    // A text no product has: the footer must fall back to zero along with the rows and not keep
    // the last total.
    sum.cbbkg->setEditText("没有");
    sum.RefreshRecord();
    QCOMPARE(dm->dsQryInOutSum->recordCount(), 0);
    QCOMPARE(g->footerText(g->indexOfField("现有库存量")), QString("0.00"));
    QVERIFY(m_prompt->shown.isEmpty());
}

void TestQueryWindows::filterBoxesOpenThePickers_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before"); // the box's text before the picker opens
    QTest::addColumn<QString>("pick");   // the code chosen; empty: cancelled
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("priceShown"); // the product picker's price column
    QTest::addColumn<QString>("field");      // the result, by this column
    QTest::addColumn<QStringList>("result");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString b = QString::fromLatin1(backend);
        // The movement detail picks as for stock-in lines, the summary as for stock-out lines.
        QTest::addRow("%s movement code", backend)
            << b << "TfrmInOutDetail" << "btnSpCode" << "cbbSpCode" << "" << "S'04" << "S'04" << "SpPrice"
            << "单据编号" << QStringList{"RK.20240301-00001", "CK.20240310-00003"};
        // The row is picked by its code, but the name box receives the name, and the run filters
        // by that text.
        QTest::addRow("%s movement name", backend)
            << b << "TfrmInOutDetail" << "btnSpName" << "cbbSpName" << "" << "S00001" << "活动扳手" << "SpPrice"
            << "单据编号" << QStringList{"RK.20240301-00001", "CK.20240331-00001"};
        // A pick left without a choice empties the box, so the filter drops out.
        QTest::addRow("%s movement code cancelled", backend)
            << b << "TfrmInOutDetail" << "btnSpCode" << "cbbSpCode" << "s00002" << "" << "" << "SpPrice"
            << "单据编号"
            << QStringList{"RK.20240301-00001", "RK.20240301-00001", "CK.20240310-00003", "CK.20240320-00004",
                           "CK.20240331-00001", "CK.20240331-00001", "PD.20240331-00001"};
        QTest::addRow("%s summary code", backend)
            << b << "TfrmInOutSum" << "btnSpCode" << "cbbSpCode" << "" << "S00002" << "S00002" << "SpOutPrice"
            << "商品编码" << QStringList{"S00002"};
        QTest::addRow("%s summary name", backend)
            << b << "TfrmInOutSum" << "btnSpName" << "cbbSpName" << "" << "S'04" << "绿茶" << "SpOutPrice"
            << "商品编码" << QStringList{"S'04"};
        // The filter goes by the model text and not by the product picked: S00003 puts 标准 into the
        // box, and all five summary rows share that model.
        QTest::addRow("%s summary model", backend)
            << b << "TfrmInOutSum" << "btnSpKg" << "cbbkg" << "" << "S00003" << "标准" << "SpOutPrice" << "商品编码"
            << QStringList{"S'04", "S00001", "S00001", "S00002", "S00003"};
        // The partner box holds code and name joined by a bracket, and the run must still find the
        // partner by it.
        QTest::addRow("%s statement partner", backend)
            << b << "TfrmYsGetCount" << "btnUnit" << "cbbUnit" << "" << "K001" << "K001)华南商贸" << "" << "BillCode"
            << QStringList{"CK.20240331-00001"};
        QTest::addRow("%s statement partner cancelled", backend)
            << b << "TfrmYsGetCount" << "btnUnit" << "cbbUnit" << "K002)新源超市" << "" << "" << ""
            << "BillCode" << QStringList{"CK.20240310-00003", "CK.20240331-00001"};
        // Partner and handler pickers show no product price, hence the empty priceShown in these
        // rows.
        QTest::addRow("%s statement handler", backend)
            << b << "TfrmYsGetCount" << "btnMan" << "cbbMan" << "" << "E002" << "李明" << "" << "BillCode"
            << QStringList{"CK.20240310-00003"};
    }
}

// The product, partner and handler boxes open the real pickers from the
// keyboard (F4 in the box); the choice lands in the box and filters the run.
void TestQueryWindows::filterBoxesOpenThePickers()
{
    QFETCH(QString, backend);
    QFETCH(QString, form);
    QFETCH(QString, check);
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(QString, pick);
    QFETCH(QString, after);
    QFETCH(QString, priceShown);
    QFETCH(QString, field);
    QFETCH(QStringList, result);
    USE_FIXTURE(backend);
    // Needed for every row, because cleanup empties the picker hooks after each one.
    QueryPickers::install();
    // Turns the form name of the data row into a window. A name missing here yields an empty
    // function, and calling that throws.
    const QHash<QString, std::function<QueryFilterWindow *()>> windows{
        {"TfrmInOutDetail", [] { return new TfrmInOutDetail; }},
        {"TfrmInOutSum", [] { return new TfrmInOutSum; }},
        {"TfrmYsGetCount", [] { return new TfrmYsGetCount; }}};
    std::unique_ptr<QueryFilterWindow> w(windows.value(form)());
    w->resize(1100, 560);
    w->show();
    // Key strokes and focus need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *ticked = w->findChild<QCheckBox *>(check);
    auto *filter = w->findChild<PickerComboBox *>(box);
    QVERIFY(ticked && filter);
    // The box is disabled until its check box is ticked, and a disabled box would ignore the F4
    // key below.
    QTest::mouseClick(ticked, Qt::LeftButton);
    QVERIFY(filter->isEnabled());
    filter->setText(before);

    const auto shown = std::make_shared<QString>();
    // Armed before the key stroke, since keyClick does not return until the modal picker has
    // closed. By then both the box's text and the price column are settled.
    answerPicker(pick, shown);
    filter->setFocus();
    QTest::keyClick(filter->lineEdit(), Qt::Key_F4);
    QCOMPARE(filter->text(), after);
    QCOMPARE(*shown, priceShown);

    // The choice only fills the box; the rows are compared after an explicit run.
    QTest::mouseClick(w->btnCount, Qt::LeftButton);
    QCOMPARE(column(w->dataset(), field), result);
    QVERIFY(m_prompt->shown.isEmpty());
}

void TestQueryWindows::movementPrintsTheLastRun_data()
{
    TestDb::TwoBackends::addRows();
}

// Dates changed on the left page but not run: the report shows the period
// of the rows it prints.
void TestQueryWindows::movementPrintsTheLastRun()
{
    QFETCH(QString, backend);
    USE_FIXTURE(backend);
    TfrmInOutDetail w;
    w.ensureCreated();
    QCOMPARE(dm->dsQryInOutDetail->recordCount(), 7);
    // Moves the date boxes to April without running the query, so the boxes and the loaded rows
    // disagree from here on.
    w.dDate1->setDate(QDate(2024, 4, 1));
    w.dDate2->setDate(QDate(2024, 4, 30));

    auto printed = std::make_shared<ReportData>();
    // Armed before the click, as the report dialog is modal and holds it. The data is copied
    // before the dialog is rejected, because it belongs to the dialog. If no report comes up,
    // QVERIFY leaves only this lambda, and the checks after the click fail on the untouched
    // default data.
    QTimer::singleShot(0, [printed] {
        auto *report = qobject_cast<TfrmReport *>(QApplication::activeModalWidget());
        QVERIFY(report);
        *printed = report->reportData();
        report->reject();
    });
    QTest::mouseClick(w.btnPrint, Qt::LeftButton);
    QVERIFY(m_prompt->shown.isEmpty());
    // March is the period of the seven rows loaded; April here would mean that the date boxes were
    // read at printing time.
    QCOMPARE(printed->variables.vtBeginDate.date(), QDate(2024, 3, 1));
    QCOMPARE(printed->variables.vtEndDate.date(), QDate(2024, 3, 31));
    QCOMPARE(printed->detail.rowCount(), 7);
}

void TestQueryWindows::receivablesWindows()
{
    USE_FIXTURE("sqlite");
    TfrmYsGetCount statement;
    statement.ensureCreated();
    QCOMPARE(column(dm->dsQryCountNotGet, "BillCode"), (QStringList{"CK.20240310-00003", "CK.20240331-00001"}));
    QCOMPARE(statement.DBGrid->footerText(statement.DBGrid->indexOfField("NoGet")), QString("140.00"));
    QVERIFY(!statement.cbbUnit->isEnabled());
    statement.btnUnit->setChecked(true);
    QVERIFY(statement.cbbUnit->isEnabled());
    // The box takes only what the partner picker writes.
    QTest::keyClicks(statement.cbbUnit->lineEdit(), "K001");
    QCOMPARE(statement.cbbUnit->text(), QString());
    statement.RefreshRecord(); // ticked but empty: no condition
    QCOMPARE(dm->dsQryCountNotGet->recordCount(), 2);
    statement.cbbUnit->setText("K001)华南商贸");
    statement.RefreshRecord();
    QCOMPARE(column(dm->dsQryCountNotGet, "BillCode"), QStringList{"CK.20240331-00001"});

    // Opening the bill of the row.
    statement.ViewRecord();
    QCOMPARE(m_prompt->lastText(), QueryFilters::NoBillWindowText);
    QString opened;
    int openedType = 0;
    // Captures locals by reference, so it must not be called after this test; cleanup removes it.
    FormSeams::openBill() = [&](const QString &code, int type) {
        opened = code;
        openedType = type;
    };
    statement.btnViewClick();
    QCOMPARE(opened, QString("CK.20240331-00001"));
    QCOMPARE(openedType, 1);
    // A period without bills. The opener is still installed, so the message that follows comes
    // from the empty list and not from a missing bill window.
    statement.dDate1->setDate(QDate(2023, 1, 1));
    statement.dDate2->setDate(QDate(2023, 1, 31));
    statement.RefreshRecord();
    statement.ViewRecord();
    QCOMPARE(m_prompt->lastText(), QString("当前没有客户账款对账单。"));

    TfrmYsSum ledger;
    ledger.ensureCreated();
    QVERIFY(!ledger.btnView->isVisibleTo(&ledger));
    QCOMPARE(column(dm->dsQryYsSum, "UnitCODE"), (QStringList{"K001", "K002"}));
    // The ledger adds up per partner what the statement lists per bill, so both footers have to
    // show the same 140.00.
    QCOMPARE(ledger.DBGrid->footerText(ledger.DBGrid->indexOfField("NoGetMoney")), QString("140.00"));
}

// Every window with a yes/no column exports what its grid shows: the words
// of a flag, every other text as shown, numbers as numbers.
void TestQueryWindows::exportHoldsTheGridTexts_data()
{
    using Make = MakeListWindow;
    QTest::addColumn<QString>("backend");
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("flag");
    // The complete set of texts the flag column must show, in any order. A single word means that
    // the list shows bills of that one state, and a second one turning up fails the test.
    QTest::addColumn<QStringList>("words");
    const struct
    {
        const char *name;
        Make make;
        const char *flag;
        QStringList words;
    } windows[] = {
        {"stock-out lines", [] { return new TfrmSXCHDetail; }, "ISSH", {"已审核", "未审核"}},
        {"stock-in lines", [] { return new TfrmSXTHDETAIL; }, "ISSH", {"已审核"}},
        {"receivables: settled", [] { return new TfrmYsGetCount; }, "IsOver", {"已结算", "未结算"}},
        {"receivables: audited", [] { return new TfrmYsGetCount; }, "IsSH", {"已审核"}},
        {"stock-out bills", [] { return new TfrmSXCH; }, "IsSH", {"已审核", "未审核"}},
        {"stock-in bills", [] { return new TfrmSXTH; }, "IsSH", {"已审核"}},
        {"stock counts", [] { return new TfrmKCPD; }, "IsSH", {"已审核", "未审核"}},
        {"employees", [] { return new TfrmZlEmployee; }, "IfDefault", {"是", "否"}},
    };
    // The row name, such as "sqlite, employees", also becomes part of the export's file name, so
    // it has to stay unique and fit for a file name.
    for (const char *backend : {"sqlite", "postgresql"})
        for (const auto &w : windows)
            QTest::newRow(qPrintable(QString("%1, %2").arg(backend, w.name)))
                << QString(backend) << w.make << QString(w.flag) << w.words;
}

void TestQueryWindows::exportHoldsTheGridTexts()
{
    using Make = MakeListWindow;
    QFETCH(QString, backend);
    QFETCH(Make, make);
    QFETCH(QString, flag);
    QFETCH(QStringList, words);
    USE_FIXTURE(backend);
    // Every bill of this month, a settled bill and a default employee, so
    // that every list shows rows and both words of each flag; undone at the end.
    QSqlDatabase db = dm->ADOCon();
    const SqlDialect &d = dm->dialect();
    // The PostgreSQL set is shared, so the changes must not last. The guard is declared before the
    // window and therefore rolls back after the window is destroyed, and also when a check leaves
    // the test early.
    QVERIFY(db.transaction());
    const auto undo = qScopeGuard([&] { db.rollback(); });
    // Bills and program clock get the same day, so the windows' default period covers the bills.
    // The day is read once and captured, so a run across midnight cannot pull the two apart.
    const QDate today = QDate::currentDate();
    dm->setClock([today] { return today; });
    for (const char *table : {"SXCH", "KCPD"})
        Sql::exec(db, QString("UPDATE %1 SET dDate = ?").arg(table), {d.date(today)});
    // Dates and flags go in as bound values from the dialect, so one statement serves both back
    // ends.
    Sql::exec(db, "UPDATE SXCH SET IsOver = ? WHERE BillCode = 'CK.20240331-00001'", {d.boolean(true)});
    Sql::exec(db, "UPDATE ZlEmployee SET IfDefault = ? WHERE EmpCode = 'E002'", {d.boolean(true)});

    // Created after the updates, so that its first reading already finds them.
    std::unique_ptr<TfrmBaseManager> w(make());
    w->show();
    if (auto *lines = qobject_cast<BillLineDetailWindow *>(w.get())) {
        // Audited and unaudited bills alike.
        lines->RadioButton3->setChecked(true);
        // setChecked sends no click, so the query has to be run by hand for the new choice.
        lines->RefreshRecord();
    }
    DataGrid *grid = nullptr;
    // A window may hold several grids; the first one with the flag's field is the one to check.
    for (DataGrid *g : w->findChildren<DataGrid *>())
        if (!grid && g->indexOfField(flag) >= 0)
            grid = g;
    QVERIFY(grid);
    QAbstractItemModel *model = grid->model();
    // Without rows the cell checks below would pass without testing anything.
    QVERIFY(model->rowCount() > 0);

    const QString file = m_dir.filePath(QString("export-%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
    QFile::remove(file);
    // Answers are queued before the click, because the export asks while it runs: first for the
    // file, then whether to open it, which is declined.
    m_prompt->fileAnswers << file;
    m_prompt->yesNoAnswers << false;
    w->findChild<QToolButton *>("btnExcel")->click();
    // Exactly one question, the one after a successful export; a further one would fail here as
    // well.
    QCOMPARE(m_prompt->questions, QStringList{"文件已经成功导出，是否现在打开该文件？"});

    QString error;
    const std::unique_ptr<Workbook> book = Workbook::open(file, &error);
    QVERIFY2(book, qPrintable(error));
    WorkbookSheet sheet;
    QVERIFY2(book->readSheet(0, sheet, &error), qPrintable(error));
    QHeaderView *header = grid->horizontalHeader();
    QList<int> shownColumns; // model columns in the grid's order
    // Walks the header by visual position and notes the model column behind it, so moved columns
    // are expected in their moved order and hidden ones not at all.
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            shownColumns << header->logicalIndex(v);
    QCOMPARE(sheet.columns.size(), shownColumns.size());
    QCOMPARE(sheet.rows.size(), model->rowCount());

    int flagColumn = -1;
    // Model sections and grid columns are numbered separately, so the flag's section is found
    // through columnOfSection. Its place in the sheet is yet another number: with sections 0, 2
    // and 3 shown and the flag in section 3, flagColumn is 3 and flagSection is 2. A hidden flag
    // column gives -1 and fails.
    for (int section = 0; section < model->columnCount(); ++section)
        if (grid->columnOfSection(section) == grid->indexOfField(flag))
            flagColumn = section;
    const int flagSection = int(shownColumns.indexOf(flagColumn));
    QVERIFY(flagSection >= 0);
    QStringList flagTexts;
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < shownColumns.size(); ++c) {
            const QModelIndex index = model->index(r, shownColumns[c]);
            const ShownValue shown = grid->shownValue(index);
            const std::optional<WorkbookCell> cell = sheet.rows[r].cell(c);
            const QString where = QString("row %1, %2").arg(r).arg(sheet.columns[c]);
            // A blank in the grid must be a missing cell in the sheet, not a cell with an empty
            // text.
            if (shown.text.isEmpty()) {
                QVERIFY2(!cell, qPrintable(where));
                continue;
            }
            QVERIFY2(cell, qPrintable(where));
            if (shown.number) {
                QCOMPARE(cell->kind(), WorkbookCell::Kind::Number);
                // Compared with the model's stored value and not the formatted text, and as Money
                // on both sides, so that floating-point noise in the file does not count as a
                // difference.
                QCOMPARE(Money::fromDouble(cell->number()), Money::fromVariant(index.data(Qt::EditRole)));
            } else {
                QVERIFY2(cell->kind() == WorkbookCell::Kind::Text, qPrintable(where));
                QCOMPARE(cell->text(), shown.text);
            }
            if (c == flagSection)
                flagTexts << cell->text();
        }
    }
    // Many rows repeat the same word; with duplicates gone and both lists sorted, a missing word
    // fails just as an unexpected one does.
    flagTexts.removeDuplicates();
    flagTexts.sort();
    words.sort();
    QCOMPARE(flagTexts, words);
}

void TestQueryWindows::menuEntries()
{
    const WindowRegistry r = WindowRegistry::standard();
    // Checks that the registry knows the entry names, without opening the windows; a failure
    // reports the entry concerned.
    for (const char *entry : {"mmviewstock", "mmInOut", "N17", "mmYs", "mmYSSum"})
        QVERIFY2(r.contains(QString::fromLatin1(entry)), entry);
}

void TestQueryWindows::renderWindows()
{
    // Blue and green marking are switched on next, so that the picture of the stock view includes
    // coloured rows.
    USE_FIXTURE("sqlite");
    vars().ShowBlue = 1;
    vars().ShowGreen = 1;
    // VANTREL_SHOT_DIR keeps the pictures for a look.
    const QString shots = qEnvironmentVariable("VANTREL_SHOT_DIR");
    // The windows live together until the test ends, but each is hidden once grabbed, so one at a
    // time is on screen.
    std::vector<std::unique_ptr<TfrmBaseQueryManager>> windows;
    windows.emplace_back(new TfrmViewStock);
    windows.emplace_back(new TfrmInOutDetail);
    windows.emplace_back(new TfrmInOutSum);
    windows.emplace_back(new TfrmYsGetCount);
    windows.emplace_back(new TfrmYsSum);
    for (const auto &w : windows) {
        w->resize(1100, 560);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The pictures are not compared with anything: the test asks that each window can be drawn
        // and that no message comes up. Files are written only when a directory is given.
        const QImage image = w->grab().toImage();
        QVERIFY(!image.isNull());
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(w->objectName() + ".png"));
        w->hide();
    }
    QVERIFY(m_prompt->shown.isEmpty());
}

// Supplies main with a QApplication, which the widgets need. The moc file has to be included at
// the end because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestQueryWindows)
#include "tst_querywindows.moc"

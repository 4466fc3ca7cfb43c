// The statistics and bill-line windows: their left pages, how the choices
// there reach the query, printing, opening a bill and the failures.
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/formseams.h"
#include "forms/base/pickercombobox.h"
#include "masterdata/frmgroup.h"
#include "masterdata/lookupliststore.h"
#include "printing/frmreport.h"
#include "queries/frmbilldetail.h"
#include "queries/frmgroupsum.h"
#include "queries/frmperiodsale.h"
#include "queries/queryfilters.h"
#include "queries/querypickers.h"
#include "statfixture.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

namespace {

using Factory = std::function<QueryFilterWindow *()>;

// Every window by its class name.
QueryFilterWindow *create(const QString &form)
{
    // The map is built once, on the first call, but it holds lambdas rather than windows, so each
    // call makes a fresh window that the caller owns. The tests wrap it in a unique_ptr.
    static const QHash<QString, Factory> factories{
        {"TfrmDaySale", [] { return new TfrmDaySale; }},     {"TfrmMonthSale", [] { return new TfrmMonthSale; }},
        {"TfrmYearSale", [] { return new TfrmYearSale; }},   {"TfrmKhSum", [] { return new TfrmKhSum; }},
        {"TfrmEmpSum", [] { return new TfrmEmpSum; }},       {"TfrmSpSum", [] { return new TfrmSpSum; }},
        {"TfrmSXCHDetail", [] { return new TfrmSXCHDetail; }}, {"TfrmSXTHDETAIL", [] { return new TfrmSXTHDETAIL; }},
    };
    // The name must be one of the keys above. For another name QHash::value returns an empty
    // std::function, and calling that throws std::bad_function_call.
    return factories.value(form)();
}

// The same eight names as the keys in create(), spelled out because a QHash has no fixed order to
// loop in. A new window has to be added in both places to take part in the loops.
QStringList allForms()
{
    return {"TfrmDaySale", "TfrmMonthSale", "TfrmYearSale", "TfrmKhSum",
            "TfrmEmpSum",  "TfrmSpSum",     "TfrmSXCHDetail", "TfrmSXTHDETAIL"};
}

// Sets only the two date boxes. The tests rely on this not running the query: a new range counts
// once btnCount or another trigger runs it.
void setRange(QueryFilterWindow &w, QDate from, QDate to)
{
    w.dDate1->setDate(from);
    w.dDate2->setDate(to);
}

// Looks the column up by its title, so a moved column does not disturb the checks. The text comes
// back already formatted, which lets a test see which number mask was used.
QString footerOf(DataGrid *grid, const QString &title)
{
    return grid->footerText(grid->indexOfTitle(title));
}

} // namespace

// The tests share one SQLite database, filled once, and read it through windows that find it by
// the global dm. A test that changes the database must put it back itself, because the later tests
// count on the same bills. The prompter and the form seams, in contrast, are renewed or cleared
// around every test.
class TestStatWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void leftPages_data();
    void leftPages();
    void firstRunAtOpening();
    void periodWindowFilters();
    void presetsOnlySetTheRange();
    void auditOptionRunsAtOnce();
    void printUsesTheLastRun();
    void viewOpensTheBill();
    void pickersFillTheBoxes();
    void inOutTypeListAnswersTheBox();
    void failedQueryIsShown();
    void render();

private:
    // Declared first and so destroyed last: the folder with the database file outlives the other
    // members.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<ScriptedPrompter> m_prompt;
};

// The connection opened here as "windows" is the one Tdm is then told to use, so the database has
// to exist before useConnection. dm is set last, when the data module is ready for the windows.
void TestStatWindows::initTestCase()
{
    QIcon::setThemeName("Adwaita");
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    StatFixture::fill(TestDb::createSqlite("windows", m_dir.filePath("windows.db"), true));
    m_dm = std::make_unique<Tdm>();
    m_dm->useConnection("windows");
    dm = m_dm.get();
}

void TestStatWindows::init()
{
    // A new prompter for each test, so that its list of shown messages starts empty and lastText()
    // cannot return a message of an earlier test.
    m_prompt = std::make_unique<ScriptedPrompter>();
    // The three masks differ in their decimals on purpose. A footer of 167.00 was written with the
    // money mask, 20.000 with the count mask and 60.0 with the price mask.
    vars().FontSize = 9;
    vars().MoneySet = "0.00";
    vars().CountSet = "0.000";
    vars().PriceSet = "0.0";
}

void TestStatWindows::cleanup()
{
    m_prompt.reset();
    // The seams are global. Some tests put in lambdas that refer to their own locals, and one
    // installs the real pickers; left in place they would dangle or answer in the wrong test. It
    // is done here because a failed check leaves the test function early.
    for (auto kind : {FormSeams::PickerKind::Partner, FormSeams::PickerKind::Employee, FormSeams::PickerKind::Product,
                      FormSeams::PickerKind::ProductClass, FormSeams::PickerKind::InOutType})
        FormSeams::picker(kind) = nullptr;
    FormSeams::openBill() = nullptr;
}

void TestStatWindows::cleanupTestCase()
{
    // The global pointer is cleared before its object is deleted, so it does not point to a dead
    // data module in between.
    dm = nullptr;
    m_dm.reset();
}

// One row for each window, with what its left page must show before the user touches it. An empty
// kindBox skips the check of the stock-out/stock-in choice.
void TestStatWindows::leftPages_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("checks");     // filter check boxes, top to bottom
    QTest::addColumn<QStringList>("typedBoxes"); // boxes that take typed text
    QTest::addColumn<QString>("kindBox");
    QTest::addColumn<QString>("auditAtStart"); // the ticked audit option; "-" for windows without them
    QTest::addColumn<bool>("viewShown");

    // btnSh is among the check boxes but its box cbbSh is not among the typed ones: the audit
    // state is picked from a list, not typed.
    QTest::newRow("day") << "TfrmDaySale" << "每日出入库统计报表"
                         << QStringList{"btnUnit", "btnMan", "btnSh", "btnSpName", "btnSpKg"}
                         << QStringList{"cbbUnit", "cbbMan", "cbbSpName", "cbbSpkg"} << "cbbType" << "-" << false;
    // Here and in the year window the partner and handler boxes take no typed text, unlike in the
    // day window, so only the product name and specification are listed.
    QTest::newRow("month") << "TfrmMonthSale" << "每月出入库统计报表"
                           << QStringList{"btnUnit", "btnMan", "btnSh", "btnSpName", "btnSpKg"}
                           << QStringList{"cbbSpName", "cbbSpkg"} << "cbbType" << "-" << false;
    QTest::newRow("year") << "TfrmYearSale" << "年终出入库统计报表"
                          << QStringList{"btnUnit", "btnMan", "btnSh", "btnSpName", "btnSpKg"}
                          << QStringList{"cbbSpName", "cbbSpkg"} << "cbbType" << "-" << false;
    QTest::newRow("partner") << "TfrmKhSum" << "按提/供货方统计出入报表" << QStringList{"btnUnit", "CheckBox1"}
                             << QStringList{"cbbUnit", "cbbType"} << "ComboBox2" << "RadioButton1" << false;
    // The empty string is not the same as "-": this window has the audit options, but none of them
    // is ticked at the start.
    QTest::newRow("handler") << "TfrmEmpSum" << "按经手人统计报表" << QStringList{"btnMan", "btnType"}
                             << QStringList{"cbbMan", "cbbType"} << "ComboBox1" << "" << false;
    QTest::newRow("product") << "TfrmSpSum" << "按货品统计报表" << QStringList{"btnSpCode", "btnSpName", "btnSpKg"}
                             << QStringList{"cbbSpCode", "cbbSpName", "cbbkg"} << "cbbType" << "RadioButton1" << false;
    // The two bill-line windows have the same left page, so their rows share these lists and
    // differ only in name and caption.
    const QStringList lineChecks{"btnUnit", "btnMan", "btnSpCode", "btnSpName", "btnSpKg", "btnClass"};
    const QStringList lineTyped{"cbbUnit", "cbbMan", "cbbSpCode", "cbbSpName", "cbbkg"};
    QTest::newRow("stock-out lines") << "TfrmSXCHDetail" << "货品出库明细报表" << lineChecks << lineTyped << ""
                                     << "RadioButton1" << true;
    QTest::newRow("stock-in lines") << "TfrmSXTHDETAIL" << "入库明细报表" << lineChecks << lineTyped << ""
                                    << "RadioButton1" << true;
}

void TestStatWindows::leftPages()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QStringList, checks);
    QFETCH(QStringList, typedBoxes);
    QFETCH(QString, kindBox);
    QFETCH(QString, auditAtStart);
    QFETCH(bool, viewShown);

    std::unique_ptr<QueryFilterWindow> w(create(form));
    w->ensureCreated();
    // The object name is the class name without its leading T, so TfrmDaySale gives frmDaySale.
    QCOMPARE(w->objectName(), form.mid(1));
    QCOMPARE(w->windowTitle(), caption);
    // The window is never shown in this test, so isVisible() would be false for every button.
    // isVisibleTo() asks whether the button would appear if the window did.
    QCOMPARE(w->btnView->isVisibleTo(w.get()), viewShown);
    QCOMPARE(w->btnView->isEnabled(), viewShown);
    if (!viewShown)
        QCOMPARE(w->btnRefresh->text(), QString("    刷新    "));

    QStringList seen;
    for (QCheckBox *c : w->tsLeft->findChildren<QCheckBox *>())
        seen << c->objectName();
    // The order counts too: findChildren follows the order in which the children were added, so a
    // check box created in another place fails here.
    QCOMPARE(seen, checks);
    for (QCheckBox *c : w->tsLeft->findChildren<QCheckBox *>()) {
        QVERIFY(!c->isChecked());
        // Each box is enabled only while its check box is ticked.
        auto *grid = c->parentWidget()->layout();
        // The box that belongs to a check box is found by position: it must be the very next item
        // in the same layout. A widget put between the two would be tested in its place.
        const int at = grid->indexOf(c);
        QWidget *box = grid->itemAt(at + 1)->widget();
        QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
        c->setChecked(true);
        QVERIFY(box->isEnabled());
        c->setChecked(false);
        QVERIFY(!box->isEnabled());
    }
    QStringList typed;
    // Only PickerComboBox children are looked at, so plain list boxes such as the kind box cannot
    // get into this list.
    for (auto *b : w->tsLeft->findChildren<PickerComboBox *>()) {
        if (b->acceptsTyping())
            typed << b->objectName();
    }
    QCOMPARE(typed, typedBoxes);

    if (!kindBox.isEmpty()) {
        auto *kind = w->tsLeft->findChild<QComboBox *>(kindBox);
        // Both windows kinds of report are offered in a closed list that starts on stock-out. The
        // null test comes first, so a missing box fails the check instead of crashing it.
        QVERIFY(kind && !kind->isEditable());
        QCOMPARE(kind->currentText(), QString("统计出库报表"));
        QCOMPARE(kind->count(), 2);
    }
    const QList<QRadioButton *> options = w->tsLeft->findChildren<QRadioButton *>();
    if (auditAtStart == "-") {
        QVERIFY(options.isEmpty());
    } else {
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.at(0)->parentWidget()->property("title").toString(), QString("状态选项"));
        // With an empty auditAtStart no object name matches, so the three options must all be off.
        // With "RadioButton1" exactly that one must be on.
        for (QRadioButton *r : options)
            QCOMPARE(r->isChecked(), r->objectName() == auditAtStart);
    }
}

void TestStatWindows::firstRunAtOpening()
{
    // The windows open on this month (the year window on this year); the
    // fixture has nothing there, so every grid opens empty with zero footers.
    for (const QString &form : allForms()) {
        std::unique_ptr<QueryFilterWindow> w(create(form));
        w->ensureCreated();
        const QDate today = QDate::currentDate();
        const bool year = form == "TfrmYearSale";
        QCOMPARE(w->dDate1->date(), year ? QDate(today.year(), 1, 1) : QDate(today.year(), today.month(), 1));
        // The last day of the month is the first day plus one month minus one day: 2024-02-01 goes
        // to 2024-03-01 and back to 2024-02-29. This holds for every month length and over the
        // turn of the year.
        QCOMPARE(w->dDate2->date(), year ? QDate(today.year(), 12, 31) : QDate(today.year(), today.month(), 1)
                                                                               .addMonths(1)
                                                                               .addDays(-1));
        // No button was clicked: creating the window is enough to run its query once.
        QVERIFY2(w->hasRun(), qPrintable(form));
        // An open dataset with no rows is a good run that found nothing. A failed run leaves the
        // dataset closed, as failedQueryIsShown() checks.
        QVERIFY(w->DBGrid->isDataOpen());
        QCOMPARE(w->DBGrid->recordCount(), 0);
        QVERIFY(m_prompt->shown.isEmpty());
        w->btnPrint->click();
        QCOMPARE(m_prompt->lastText(), QString("没有数据可打印。"));
        // The next window must start with no messages, or the check that opening shows none would
        // see this one.
        m_prompt->clear();
    }
}

void TestStatWindows::periodWindowFilters()
{
    TfrmDaySale w;
    w.ensureCreated();
    setRange(w, QDate(2024, 1, 1), QDate(2024, 1, 31));
    w.btnCount->click();
    // January 2024 with no filter ticked is the base for the steps below: three rows and 24.50 in
    // all. Each later step changes some choices and leaves the others as they were.
    QCOMPARE(w.DBGrid->recordCount(), 3);
    // Both totals use the amount mask.
    QCOMPARE(footerOf(w.DBGrid, "总金额"), QString("24.50"));
    // Seven is written as 7.00 here, not as 7.000 as the count mask would give.
    QCOMPARE(footerOf(w.DBGrid, "总数量"), QString("7.00"));
    // The first column has no total; its footer carries the label instead.
    QCOMPARE(w.DBGrid->footerText(0), QString("合计"));

    // A partner text as the picker writes it; the quote travels as a value.
    w.btnUnit->setChecked(true);
    w.cbbUnit->setText("K'002)李记商行");
    w.btnCount->click();
    QCOMPARE(w.DBGrid->recordCount(), 1);
    QCOMPARE(footerOf(w.DBGrid, "总金额"), QString("2.50"));

    // A ticked filter with an empty box adds nothing.
    w.cbbUnit->setText("  ");
    w.btnSh->setChecked(true);
    w.cbbSh->setCurrentIndex(1); // 已审核
    // btnRefresh is used here in place of btnCount to see that it also runs with the current
    // choices. btnUnit is still ticked, but its blank box does not narrow the result.
    w.btnRefresh->click();
    QCOMPARE(w.DBGrid->recordCount(), 2);
    // The audited rows give 22.00 of the 24.50, so 2.50 belongs to bills that are not audited.
    QCOMPARE(footerOf(w.DBGrid, "总金额"), QString("22.00"));

    // Taken off again, or the audit state would also narrow the stock-in run that follows.
    w.btnSh->setChecked(false);
    w.cbbType->setCurrentText("统计入库报表");
    w.btnSpKg->setChecked(true);
    // The spaces around the text must not count: the filter still has to find its one stock-in
    // row.
    w.cbbSpkg->setText(" a5 ");
    w.btnCount->click();
    QCOMPARE(w.DBGrid->recordCount(), 1);
    QCOMPARE(footerOf(w.DBGrid, "总数量"), QString("50.00"));
}

void TestStatWindows::presetsOnlySetTheRange()
{
    TfrmMonthSale w;
    w.ensureCreated();
    QCOMPARE(w.cbbMonth->currentText(), QString("本月"));
    QCOMPARE(w.Label1->text(), QString("起日 "));
    // A range set by hand while the preset still says this month. February 2024 has one row and
    // January two, so the counts below tell which range was run.
    setRange(w, QDate(2024, 2, 1), QDate(2024, 2, 29));
    w.btnCount->click();
    QCOMPARE(w.DBGrid->recordCount(), 1);
    w.cbbMonth->setCurrentText("上月");
    // The preset steps back from the month in the date boxes, not from today: 2024-02-01 becomes
    // 2024-01-01, and the end date becomes that month's last day, the 31st.
    QCOMPARE(w.dDate1->date(), QDate(2024, 1, 1));
    QCOMPARE(w.dDate2->date(), QDate(2024, 1, 31));
    QCOMPARE(w.DBGrid->recordCount(), 1); // not run again
    w.btnCount->click();
    QCOMPARE(w.DBGrid->recordCount(), 2);

    TfrmYearSale y;
    y.ensureCreated();
    QCOMPARE(y.cbbYear->currentText(), QString("今年"));
    QCOMPARE(y.Label2->text(), QString("止日"));
    y.cbbYear->setCurrentText("去年");
    QCOMPARE(y.dDate1->date(), QDate(QDate::currentDate().year() - 1, 1, 1));
}

void TestStatWindows::auditOptionRunsAtOnce()
{
    TfrmKhSum w;
    w.ensureCreated();
    setRange(w, QDate(2023, 12, 1), QDate(2024, 2, 29));
    w.btnCount->click();
    // RadioButton1 is ticked from the start in this window, so the first count already leaves out
    // bills that are not audited.
    QCOMPARE(w.DBGrid->recordCount(), 2); // audited only
    QCOMPARE(footerOf(w.DBGrid, "总金额"), QString("167.00"));
    // Unlike in the day window, the quantity total uses the count mask here.
    QCOMPARE(footerOf(w.DBGrid, "总数量"), QString("20.000"));
    // click() stands for the operator's mouse, and btnCount is not touched again: the option
    // itself has to start the run. Two audited rows and one unaudited row make the three.
    w.RadioButton3->click();
    QCOMPARE(w.DBGrid->recordCount(), 3);
    w.RadioButton2->click();
    QCOMPARE(w.DBGrid->recordCount(), 1);
    QCOMPARE(w.DBGrid->currentValue("InOutType").toString(), QString("赠送出库"));

    // The handler window counts every bill until an option is chosen.
    TfrmEmpSum e;
    e.ensureCreated();
    setRange(e, QDate(2024, 1, 1), QDate(2024, 1, 31));
    e.btnCount->click();
    // Equal to the unfiltered total of the day window for January, so audited and unaudited bills
    // are both in it.
    QCOMPARE(footerOf(e.DBGrid, "总金额"), QString("24.50"));
    e.btnType->setChecked(true);
    e.cbbType->setText("赠送出库");
    // The January bills of this type are not audited, so the type filter together with audited
    // only leaves no row. It also shows that the option picks up the other filters when it runs.
    e.RadioButton1->click();
    QCOMPARE(e.DBGrid->recordCount(), 0);
}

void TestStatWindows::printUsesTheLastRun()
{
    TfrmSpSum w;
    w.ensureCreated();
    // A full year gives the report a range that cannot be mistaken for the 2020 range set after
    // the run.
    setRange(w, QDate(2024, 1, 1), QDate(2024, 12, 31));
    w.btnCount->click();
    QCOMPARE(w.DBGrid->recordCount(), 3);
    // Changed on the left page but not run.
    setRange(w, QDate(2020, 1, 1), QDate(2020, 1, 31));
    w.cbbType->setCurrentText("统计入库报表");

    TfrmReport report;
    // The window hands over what it last ran with. If the controls were read here, the report
    // would carry January 2020 and the stock-in title over rows from 2024.
    w.configureReport(report);
    report.PrepareReport(btSpSum, QString());
    const ReportData data = report.reportData();
    QCOMPARE(data.variables.vtBeginDate.date(), QDate(2024, 1, 1));
    QCOMPARE(data.variables.vtEndDate.date(), QDate(2024, 12, 31));
    QCOMPARE(data.variables.vtInOutType, QString("统计出库报表"));
    // The rows printed are those of the grid, three of them, although a run with the present
    // choices was never made.
    QCOMPARE(data.detail.rowCount(), 3);
    QCOMPARE(data.detail.value(0, "SpCode").toString(), QString("S001"));
}

void TestStatWindows::viewOpensTheBill()
{
    for (const QString &form : {QString("TfrmSXCHDetail"), QString("TfrmSXTHDETAIL")}) {
        std::unique_ptr<QueryFilterWindow> w(create(form));
        w->ensureCreated();
        const bool in = form == "TfrmSXTHDETAIL";
        // So far only the opening run has taken place, and the fixture has no bills in the current
        // month. There is no current row, and each window has its own text for that.
        w->ViewRecord();
        QCOMPARE(m_prompt->lastText(), in ? QString("当前没有入库单明细报表。") : QString("当前没有出库明细报表。"));

        setRange(*w, QDate(2024, 1, 1), QDate(2024, 1, 31));
        w->btnCount->click();
        QCOMPARE(w->DBGrid->recordCount(), 2);
        // There is a current row now, but no function in the openBill seam, so the window must say
        // so instead of calling an empty function.
        w->btnView->click();
        QCOMPARE(m_prompt->lastText(), QueryFilters::NoBillWindowText);

        QStringList opened;
        // Records the code and the type as one text. The lambda holds a reference to opened, which
        // ends with this pass of the loop.
        FormSeams::openBill() = [&](const QString &code, int type) { opened << code + '/' + QString::number(type); };
        // Moving to the last row shows that the current record is opened, not simply the first.
        w->DBGrid->last();
        w->btnView->click();
        // The type goes along with the code: 2 for a stock-in bill, 1 for a stock-out bill.
        QCOMPARE(opened, QStringList{in ? "RK.20240110-00001/2" : "CK.20240115-00001/1"});
        // A double-click opens nothing.
        emit w->DBGrid->doubleClicked(w->DBGrid->model()->index(0, 0));
        QCOMPARE(opened.size(), 1);
        // Cleared before opened goes out of scope, and because the next pass again expects the
        // message for a missing bill window.
        FormSeams::openBill() = nullptr;
    }
}

void TestStatWindows::pickersFillTheBoxes()
{
    TfrmSXCHDetail w;
    w.ensureCreated();
    // Without the pickers the operator is told and the box keeps its text.
    w.btnUnit->setChecked(true);
    w.cbbUnit->setText("K001");
    w.cbbUnit->showPopup();
    QCOMPARE(m_prompt->lastText(), QString("此选择窗口在当前版本中尚未提供。"));
    QCOMPARE(w.cbbUnit->text(), QString("K001"));

    QQueue<QString> answers;
    // Stands in for the picker windows: it gives the next prepared answer, and an empty text,
    // which means cancelled, when none is left.
    const auto scripted = [&answers] { return answers.isEmpty() ? QString() : answers.dequeue(); };
    for (auto kind : {FormSeams::PickerKind::Partner, FormSeams::PickerKind::Product,
                      FormSeams::PickerKind::ProductClass})
        FormSeams::picker(kind) = scripted;

    answers << "K001)老王's 店";
    w.cbbUnit->showPopup();
    QCOMPARE(w.cbbUnit->text(), QString("K001)老王's 店"));
    w.cbbUnit->showPopup(); // cancelled: the box empties
    QCOMPARE(w.cbbUnit->text(), QString());

    // The product picker answers with a code only. What arrives in the box depends on the box: the
    // name for S002 here, its specification in cbbkg, and the code itself in cbbSpCode.
    answers << "S002";
    w.cbbSpName->showPopup();
    QCOMPARE(w.cbbSpName->text(), QString("钢笔"));
    answers << "S002";
    w.cbbkg->showPopup();
    QCOMPARE(w.cbbkg->text(), QString("F尖"));
    answers << "S003";
    w.cbbSpCode->showPopup();
    QCOMPARE(w.cbbSpCode->text(), QString("S003"));

    // The class box keeps its text when the class picker is cancelled.
    answers << "2)钢笔类";
    // One answer was queued for two popups, so the second one finds the queue empty and counts as
    // a cancel.
    w.cbbClass->showPopup();
    w.cbbClass->showPopup();
    QCOMPARE(w.cbbClass->text(), QString("2)钢笔类"));
    // btnUnit is still ticked, but its box was emptied above, so the class is the filter at work
    // in this run.
    w.btnClass->setChecked(true);
    w.RadioButton3->setChecked(true);
    setRange(w, QDate(2023, 1, 1), QDate(2024, 12, 31));
    w.btnCount->click();
    QCOMPARE(w.DBGrid->recordCount(), 2);
    QCOMPARE(footerOf(w.DBGrid, "金额"), QString("120.00"));
    // The price footer is not an average: 120 over 4 would be 30.0. The three footers also show
    // the three masks side by side.
    QCOMPARE(footerOf(w.DBGrid, "单价"), QString("60.0"));
    QCOMPARE(footerOf(w.DBGrid, "数量"), QString("4.000"));
}

// The real in/out type list behind the box: a pick fills it, a cancel keeps it.
void TestStatWindows::inOutTypeListAnswersTheBox()
{
    // Puts the real picker windows into the seams; cleanup() takes them out again.
    QueryPickers::install();
    // value(0) gives an empty entry if the list has none, so the check below stops the test before
    // it compares two empty texts.
    const QString first = LookupListStore(dm->ADOCon(), 6).entries().value(0).name.trimmed();
    QVERIFY(!first.isEmpty());
    TfrmEmpSum w;
    w.ensureCreated();
    w.btnType->setChecked(true);
    // Has to be called before showPopup(), which does not return while the modal list is open. The
    // zero timer fires inside the event loop of that list and answers it from there.
    const auto answer = [](bool pick) {
        QTimer::singleShot(0, [pick] {
            auto *list = qobject_cast<TfrmGroup *>(QApplication::activeModalWidget());
            QVERIFY(list);
            if (pick)
                list->DBGridDblClick();
            else
                list->reject();
        });
    };
    answer(true);
    w.cbbType->showPopup();
    QCOMPARE(w.cbbType->text(), first);
    answer(false);
    w.cbbType->showPopup();
    QCOMPARE(w.cbbType->text(), first);
}

void TestStatWindows::failedQueryIsShown()
{
    TfrmDaySale w;
    w.ensureCreated();
    setRange(w, QDate(2024, 1, 1), QDate(2024, 1, 31));
    w.btnCount->click();
    // Starting from a good run with rows makes the last checks mean something: the failure has to
    // take these rows away.
    QCOMPARE(w.DBGrid->recordCount(), 3);
    QSqlDatabase db = dm->ADOCon();
    // Without its line table the statement fails in the database engine itself, which gives a real
    // error text.
    Sql::exec(db, "ALTER TABLE SXCH_2 RENAME TO SXCH_2_gone");
    w.btnCount->click();
    // Renamed back before the first check. A failed check returns from the function at once, and
    // the next test would then find no line table.
    Sql::exec(db, "ALTER TABLE SXCH_2_gone RENAME TO SXCH_2");
    QVERIFY(m_prompt->lastText().startsWith("生成每日出入库统计报表错误："));
    // Something must follow the fixed heading, so the operator also sees the cause.
    QVERIFY(m_prompt->lastText().size() > QString("生成每日出入库统计报表错误：").size());
    QCOMPARE(m_prompt->shown.last().caption, Captions::Error);
    QVERIFY(!w.DBGrid->isDataOpen());
    // Nothing to print from a failed run.
    m_prompt->clear();
    w.btnPrint->click();
    QCOMPARE(m_prompt->lastText(), QString("没有数据可打印。"));
}

// Each window with a month of bills, as an operator sees it; the pictures go
// to the temporary folder for a look.
void TestStatWindows::render()
{
    // Not in m_dir, which is deleted with the test object: the pictures have to stay after the
    // run.
    const QDir out(QDir::temp().filePath("vantrel-query-windows"));
    QDir().mkpath(out.path());
    QSqlDatabase db = dm->ADOCon();
    // The windows open on the current month or year, so bills dated from its first day show up
    // without a range being set.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const char *partners[][3] = {{"K00001", "北京华联商贸有限公司", "张建国"},
                                 {"K00002", "上海永辉超市连锁", "李秀英"},
                                 {"K00003", "广州天河文具批发部", "王海波"}};
    const char *products[][4] = {{"S001", "铅笔", "HB", "支"}, {"S002", "钢笔", "F尖", "支"},
                                 {"S003", "笔记本", "A5", "本"}};
    // Every fourth bill is stock-in and every fifth is not audited, so both directions have
    // audited rows and no window opens empty. With 24 bills the latest date is the 24th, which
    // every month has.
    for (int i = 0; i < 24; ++i) {
        // The number is padded to five digits, as in CK.R20240301-00007. Stock-in bills get the
        // CK.R prefix too, so one pattern finds them all for deletion.
        const QString code = QString("CK.R%1-%2").arg(first.toString("yyyyMMdd")).arg(i, 5, 10, QChar('0'));
        const auto *p = partners[i % 3];
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, BillType, IsSH, UnitCode, TheUnit, SXMan, InOutType) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {code, first.addDays(i % 27).toString("yyyy-MM-dd"), i % 4 == 3 ? 2 : 1, i % 5 != 0 ? 1 : 0,
                   QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]),
                   i % 4 == 3 ? QString("采购入库") : QString("销售出库")});
        // The two lines of a bill take neighbouring products. Bill 4 has 7 pieces at 12.5 and 7 at
        // 13.5, so its second line comes to 94.5.
        for (int l = 0; l < 2; ++l) {
            const auto *s = products[(i + l) % 3];
            Sql::exec(db,
                      "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDW, SpPrice, SpQty, SpMoney, SpNote) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {code, l + 1, QString::fromUtf8(s[0]), QString::fromUtf8(s[1]), QString::fromUtf8(s[2]),
                       QString::fromUtf8(s[3]), 12.5 + l, 3 + i, (12.5 + l) * (3 + i),
                       l ? QString("加急") : QString()});
        }
    }
    for (const QString &form : allForms()) {
        std::unique_ptr<QueryFilterWindow> w(create(form));
        w->resize(1280, 620);
        w->show();
        // The picture is taken only once the window is really on the screen, so its layout is
        // final.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY2(w->DBGrid->recordCount() > 0, qPrintable(form));
        QVERIFY(w->grab().save(out.filePath(form + ".png")));
    }
    // Removes the rows added above, so the shared database again has nothing in the current month,
    // as firstRunAtOpening() needs.
    Sql::exec(db, "DELETE FROM SXCH_2 WHERE BillCode LIKE 'CK.R%'");
    Sql::exec(db, "DELETE FROM SXCH WHERE BillCode LIKE 'CK.R%'");
}

QTEST_MAIN(TestStatWindows)
#include "tst_statwindows.moc"

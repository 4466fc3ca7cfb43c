// Names and cell texts that look like markup, on every window: each label
// and each tooltip shows them as typed, and nothing they name is loaded.
#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QStandardItemModel>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include "admin/frmedituser.h"
#include "admin/frminitsys.h"
#include "admin/frmmodpwd.h"
#include "admin/frmmodwenti.h"
#include "admin/frmsendmail.h"
#include "admin/frmsql.h"
#include "admin/frmsysset.h"
#include "admin/frmusermanager.h"
#include "app/frmabout.h"
#include "app/frmadddb.h"
#include "app/frmgetpassword.h"
#include "app/frmlocksys.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "app/frmnetconfig.h"
#include "app/frmselectdb.h"
#include "app/frmstarttip.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/dberror.h"
#include "data/tdm.h"
#include "documents/billwindows.h"
#include "documents/frmbilllist.h"
#include "forms/base/datagrid.h"
#include "forms/base/frmsetcol.h"
#include "masterdata/frmeditcustom.h"
#include "masterdata/frmeditemployee.h"
#include "masterdata/frmeditsp.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmexceltocustom.h"
#include "masterdata/frmexceltoemp.h"
#include "masterdata/frmexceltosp.h"
#include "masterdata/frmgroup.h"
#include "masterdata/frmselectcustom.h"
#include "masterdata/frmselectemp.h"
#include "masterdata/frmselectsp.h"
#include "masterdata/frmzlcustom.h"
#include "masterdata/frmzlemployee.h"
#include "masterdata/frmzlsp.h"
#include "printing/frmbillreport.h"
#include "printing/frmreport.h"
#include "queries/frmbilldetail.h"
#include "queries/frmgroupsum.h"
#include "queries/frminoutdetail.h"
#include "queries/frminoutsum.h"
#include "queries/frmperiodsale.h"
#include "queries/frmviewstock.h"
#include "queries/frmysgetcount.h"
#include "queries/frmyssum.h"
#include "support/scriptedprompter.h"
#include "xlsxfixture.h"
#include "support/testdb.h"

namespace {

// Data as a careless or hostile operator saves it. Each picture names a
// resource of its own, so a load tells which text was read as markup.
const QString OperatorName = QStringLiteral("<img src=mk:operator>");
// Holds no picture, so reading it as markup would leave no trace in m_loads. The format check on
// labels and the exact comparison of tooltips have to catch it.
const QString OperatorCode = QStringLiteral("<b>op</b>");
// Joins both kinds of markup: the font part would change how the name looks, the picture would be
// asked for as "mk:company".
const QString CompanyName = QStringLiteral("<font size=7 color=red>大字</font><img src=mk:company>");
const QString SetName = QStringLiteral("<img src=mk:set>");
const QString ProductName = QStringLiteral("<img src=mk:product>");
// Like OperatorCode this names no resource. fill() stores it as the SpKg and the SpDw of the
// product, so it turns up in two columns of a grid.
const QString ProductSpec = QStringLiteral("<font size=7 color=red>规格</font>");
const QString PartnerName = QStringLiteral("<img src=mk:partner>");
const QString EmployeeName = QStringLiteral("<img src=mk:employee>");
const QString ClassName = QStringLiteral("<img src=mk:class>");
const QString BillNote = QStringLiteral("<img src=mk:note>");

// The labels that carry the program's own markup, with nothing from data.
const QStringList OwnMarkupLabels = {QStringLiteral("Image2"), QStringLiteral("bitbtn1")};

using MakeWindow = std::function<QWidget *()>;
using OpenModal = std::function<void()>;
using MakeGrid = std::function<std::pair<QWidget *, DataGrid *>(const QString &text)>;

} // namespace

// A test data column carries its values as metatypes, so the function types have to be declared to
// Qt. The macro specialises a Qt template and therefore stands outside the unnamed namespace, and
// the aliases keep the comma of std::pair out of its argument.
Q_DECLARE_METATYPE(MakeWindow)
Q_DECLARE_METATYPE(OpenModal)
Q_DECLARE_METATYPE(MakeGrid)

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each data row, so a row starts with its own data
    // module, its own prompter and a newly filled account set.
    void init();
    void cleanup();
    void cleanupTestCase();

    // Qt Test pairs a slot with the "_data" slot of the same name and runs the latter once, before
    // the init() of the first row. The rows therefore hold functions that make a window later, not
    // windows.
    void windowsShowDataAsTyped_data();
    void windowsShowDataAsTyped();
    void modalWindowsShowDataAsTyped_data();
    void modalWindowsShowDataAsTyped();
    void cellTooltipsShowDataAsTyped_data();
    void cellTooltipsShowDataAsTyped();

private:
    // Writes the markup texts into the account set through dm, so dm must be connected before the
    // call.
    void fill();
    // Checks every label and tooltip of 'w'; 'expected' are data texts the
    // window shows on a label or in a tooltip.
    void checkWindow(QWidget *w, const QStringList &expected);

    // Made once and kept for the whole run; between rows just the account set inside it is
    // replaced.
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // Replaced for each row. It does not exist yet while the data slots run, so code in a row has
    // to reach it through 'this' at the time the row is run.
    std::unique_ptr<ScriptedPrompter> m_prompt;
    // Addresses asked for by text documents since the end of init(). The provider set in
    // initTestCase() fills it and checkWindow() requires it to be empty.
    QStringList m_loads;
};

void TestPlainText::initTestCase()
{
    // As the program sets itself up at start.
    Startup::setUpApplication(*qApp);
    // Every resource a text document asks for is noted and none is read.
    QTextDocument::setDefaultResourceProvider([this](const QUrl &url) {
        // The answer is a valid variant with no bytes in it, so the document takes it as the
        // resource and does not go on to look for a file itself.
        m_loads << url.toString();
        return QVariant(QByteArray());
    });
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    // The name becomes part of a file name, as the path in cleanup() shows, so the file system
    // under the temporary folder has to accept '<', '>' and ':'.
    m_folder->addAccountSet(SetName);
    BillWindows::install();
}

void TestPlainText::cleanupTestCase()
{
    // The provider is static in QTextDocument and its lambda holds 'this', so it is taken out
    // before the test object goes.
    QTextDocument::setDefaultResourceProvider({});
}

void TestPlainText::init()
{
    // A default-built ProgramVars drops whatever the last window left in the shared variables. The
    // fields set below are the ones this test relies on.
    vars() = ProgramVars();
    vars().AppPath = m_folder->path();
    vars().CurDBName = SetName;
    vars().DBType = 326;
    vars().MultiDB = 326;
    vars().FirstRun = 1;
    vars().FontSize = 9;
    vars().LoginUserCode = OperatorCode;
    vars().LoginUserName = OperatorName;
    vars().CompanyName = CompanyName;
    // The three formats are separate fields that get the same text here, so amounts, prices and
    // money show two decimals alike.
    vars().CountSet = vars().PriceSet = vars().MoneySet = QStringLiteral("0.00");
    // The windows reach the database through this global, so it has to exist before a window is
    // made. cleanup() deletes it.
    dm = new Tdm;
    dm->ConnToAccess();
    QVERIFY(dm->isConnected());
    fill();
    m_prompt = std::make_unique<ScriptedPrompter>();
    // Emptied as the last step, so what is counted belongs to the window under test and not to the
    // preparation.
    m_loads.clear();
}

void TestPlainText::cleanup()
{
    // A hover that failed has returned before its own hideText(), so the tip is put away here too
    // and cannot be taken for one of the next row.
    QToolTip::hideText();
    // The data module goes before the account set is removed below, because it holds the
    // connection to that file.
    delete dm;
    dm = nullptr;
    m_prompt.reset();
    // A fresh copy of the set for the next window.
    QFile::remove(m_folder->path() + "data/" + SetName + ".db");
    // The copy holds none of the rows of fill(), so the inserts of the next init() do not meet
    // codes such as 'S1' or 'CK1' a second time.
    m_folder->addAccountSet(SetName);
}

void TestPlainText::fill()
{
    QSqlDatabase db = dm->ADOCon();
    // The texts are bound to placeholders here and below, so quotes and angle brackets reach the
    // tables exactly as they stand in the constants.
    Sql::exec(db, "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES (?, ?, '', 1)",
              {OperatorCode, OperatorName});
    Sql::exec(db, "UPDATE ZlCompany SET CompanyName = ?", {CompanyName});
    // MainID 1 is the class that the product below names in SpClass.
    Sql::exec(db, "INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, ?)", {ClassName});
    Sql::exec(db,
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpClass, SpCount, SpState) "
              "VALUES ('S1', ?, ?, ?, 1, 5, '启用')",
              {ProductName, ProductSpec, ProductSpec});
    // The contact person is the employee's text, so one partner row brings two different pictures
    // into the partner windows.
    Sql::exec(db, "INSERT INTO ZlCustom (CusCode, CusName, CusMan, CusState) VALUES ('K1', ?, ?, '启用')",
              {PartnerName, EmployeeName});
    Sql::exec(db, "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E1', ?, '在职')", {EmployeeName});
    // Bill CK1 is opened by the "stock-out bill" and "bill print" rows. It is dated with the data
    // module's own day, which puts it inside a query period that includes today.
    Sql::exec(db,
              "INSERT INTO SXCH (BillCode, dDate, BillType, IsSH, UnitCode, TheUnit, SXMan, InOutType, SxNote, "
              "BillMoney, YhMoney, YsMoney, GetedMoney) VALUES ('CK1', ?, 1, 1, 'K1', ?, ?, '销售出库', ?, 10, 0, 10, 0)",
              {dm->today().toString("yyyy-MM-dd"), PartnerName, EmployeeName, BillNote});
    // The amounts agree with the head of the bill: 1 x 10 = 10, with nothing in YhMoney and
    // nothing in GetedMoney, so YsMoney is 10 as well.
    Sql::exec(db,
              "INSERT INTO SXCH_2 (BillCode, SpCode, SpName, SpKg, SpDw, SpQty, SpPrice, SpMoney, SpNote, SH) "
              "VALUES ('CK1', 'S1', ?, ?, ?, 1, 10, 10, ?, 1)",
              {ProductName, ProductSpec, ProductSpec, BillNote});
    Sql::exec(db, "INSERT INTO KCPD (BillCode, dDate, IsSH, PDMan, PDNote) VALUES ('PD1', ?, 0, ?, ?)",
              {dm->today().toString("yyyy-MM-dd"), EmployeeName, BillNote});
    // The difference follows from the count: 4 counted less 5 in the system gives -1, and 5 is
    // also the SpCount stored for S1.
    Sql::exec(db,
              "INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpSysQty, SpPdQty, SpQty) "
              "VALUES ('PD1', 1, 'S1', ?, ?, ?, 5, 4, -1)",
              {ProductName, ProductSpec, ProductSpec});
}

namespace {

// Finds the tooltip on screen, or gives null when there is none. Qt keeps the class of its tooltip
// window private, so it is known by class name, but it is a QLabel and can be asked for its format
// and text.
QLabel *visibleTip()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    }
    return nullptr;
}

} // namespace

// Gathers the shown texts in 'found' while it checks formats, then looks for the expected ones in
// it. A failing check returns from this method alone; the caller goes on and must not take the
// return for success.
void TestPlainText::checkWindow(QWidget *w, const QStringList &expected)
{
    QStringList found;
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    // findChildren() leaves out the widget it is called on, which may itself be a label or have a
    // tooltip. The list is made before any hovering, so tips that come up later are not in it.
    widgets.prepend(w);
    for (QWidget *child : std::as_const(widgets)) {
        auto *label = qobject_cast<QLabel *>(child);
        if (!label)
            continue;
        // Rich text is accepted from the named labels alone, and then only if no "mk:" occurs in
        // it, the mark that each picture in the test data carries.
        if (label->textFormat() == Qt::RichText && OwnMarkupLabels.contains(label->objectName())) {
            QVERIFY2(!label->text().contains("mk:"), qPrintable(label->objectName()));
            continue;
        }
        // The format must be set to plain text outright. A label left at the default AutoText
        // decides by its content, so it would look right with ordinary names and turn to markup
        // with the first name that has tags.
        QVERIFY2(label->textFormat() == Qt::PlainText,
                 qPrintable(label->objectName() + ": " + label->text()));
        // Visibility is not asked for, so labels on pages that are not in front are checked and
        // counted as well.
        found << label->text();
    }

    // Hovering every widget with a tooltip, then every grid cell with one.
    auto hover = [&](QWidget *target, const QPoint &at, const QString &text) {
        // The event is delivered directly and handled before sendEvent() returns, so neither a
        // mouse movement nor the usual tooltip delay is needed.
        QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &help);
        QLabel *tip = visibleTip();
        // The check macros return from this lambda only. Both loops below therefore ask
        // currentTestFailed() after hovering and leave on the first failure.
        QVERIFY2(tip, qPrintable(target->objectName() + ": " + text));
        QCOMPARE(tip->textFormat(), Qt::PlainText);
        // The whole text has to match, so a tip left over from another target is noticed too,
        // unless it has the same words.
        QCOMPARE(tip->text(), text);
        found << text;
        QToolTip::hideText();
    };
    for (QWidget *child : std::as_const(widgets)) {
        // A hidden widget cannot be hovered, and a tip window must not be treated as a target of
        // its own.
        if (child->isVisible() && !child->toolTip().isEmpty() && !child->inherits("QTipLabel"))
            hover(child, child->rect().center(), child->toolTip());
        if (QTest::currentTestFailed())
            return;
    }
    QList<QAbstractItemView *> views = w->findChildren<QAbstractItemView *>();
    // In the "data grid" rows the window is the view itself, which findChildren() does not return.
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        views.prepend(view);
    for (QAbstractItemView *view : std::as_const(views)) {
        // Header views are item views as well and sit on the same model as their table, so without
        // this test the cells would be visited again through the headers.
        if (!view->isVisible() || qobject_cast<QHeaderView *>(view) || !view->model())
            continue;
        QAbstractItemModel *model = view->model();
        // Ten rows per view at most keep long lists quick: of 25 rows, 0 to 9 are looked at, of 3
        // rows 0 to 2.
        for (int r = 0; r < std::min(model->rowCount(), 10); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex index = model->index(r, c);
                const QString tip = index.data(Qt::ToolTipRole).toString();
                const QRect rect = view->visualRect(index);
                // visualRect() is in viewport coordinates, which is why it is compared with the
                // viewport and the event is sent there. A cell that is scrolled away or hidden
                // does not meet the viewport and is passed over.
                if (tip.isEmpty() || !view->viewport()->rect().intersects(rect))
                    continue;
                hover(view->viewport(), rect.center(), tip);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    for (const QString &text : expected) {
        // Part of a text is enough, since a label may set the name into a sentence or behind a
        // caption.
        const bool shown = std::any_of(found.cbegin(), found.cend(), [&](const QString &t) { return t.contains(text); });
        QVERIFY2(shown, qPrintable("not shown: " + text));
    }
    // The same picture may be asked for many times; naming it once keeps the message short. This
    // comes last so that loads caused by the tooltips count too.
    m_loads.removeDuplicates();
    QVERIFY2(m_loads.isEmpty(), qPrintable("loaded: " + m_loads.join(", ")));
}

// --- windows shown on their own ------------------------------------------------------

void TestPlainText::windowsShowDataAsTyped_data()
{
    // The factory runs inside the test function, after init() has connected dm and filled the set.
    // A window built here would come too early for both.
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<QStringList>("expected");
    // Gives a factory for a bill window: with a code it shows that bill, with an empty one it
    // starts a new bill. Kind and code are captured by value because the factory outlives this
    // call.
    const auto bill = [](BillKind kind, const QString &code) {
        return MakeWindow([kind, code]() -> QWidget * {
            TfrmBaseBillInput *w = BillWindows::create(kind);
            if (code.isEmpty())
                w->prepareAdd();
            else
                w->prepareView(code);
            return w;
        });
    };
    // Takes the dialog by its own type, because prepareView() is not a member of QWidget, and
    // hands it on as the plain widget the factory has to return.
    const auto entry = [](auto *dialog, const QString &code) {
        dialog->prepareView(code);
        return static_cast<QWidget *>(dialog);
    };
    QTest::newRow("main window and home page") << MakeWindow([]() -> QWidget * {
        auto *w = new TfrmMain(WindowRegistry::standard());
        w->show();
        w->showHomePage();
        return w;
    }) << QStringList{OperatorName, OperatorCode, SetName, CompanyName};
    QTest::newRow("lock screen") << MakeWindow([] { return new TfrmLockSys; }) << QStringList{OperatorName};
    QTest::newRow("about box") << MakeWindow([] { return new TfrmAbout; }) << QStringList{CompanyName};
    // With an empty list no text has to be found, but the formats, the tooltips and the loads are
    // checked just the same.
    QTest::newRow("start tip") << MakeWindow([] { return new TfrmStartTip; }) << QStringList();
    QTest::newRow("login") << MakeWindow([] { return new TfrmLogin; }) << QStringList();
    QTest::newRow("account-set chooser") << MakeWindow([] { return new TfrmSelectDB; }) << QStringList();
    QTest::newRow("password recovery") << MakeWindow([] { return new TfrmGetPassWord; }) << QStringList();
    QTest::newRow("server settings") << MakeWindow([] { return new TfrmNetConfig; }) << QStringList();
    // The wait window has no data of its own here; its label gets the set's name directly, as a
    // caller would write it.
    QTest::newRow("wait window") << MakeWindow([] {
        auto *w = new TfrmProcess;
        w->Label1->setText(SetName);
        return w;
    }) << QStringList{SetName};

    QTest::newRow("operators") << MakeWindow([] { return new TfrmUserManager; }) << QStringList();
    QTest::newRow("operator dialog") << MakeWindow([] { return new TfrmEditUser; }) << QStringList();
    QTest::newRow("settings") << MakeWindow([] { return new TfrmSysSet; }) << QStringList();
    QTest::newRow("recovery question") << MakeWindow([] { return new TfrmModWenTi; }) << QStringList();
    QTest::newRow("own password") << MakeWindow([] { return new TfrmModPWD; }) << QStringList();
    QTest::newRow("sql console") << MakeWindow([] { return new TfrmSQL; }) << QStringList();
    QTest::newRow("initialisation") << MakeWindow([] { return new TfrmInitSys; }) << QStringList();
    QTest::newRow("feedback mail") << MakeWindow([] { return new TfrmSendMail; }) << QStringList();

    QTest::newRow("partners") << MakeWindow([] { return new TfrmZlCustom; }) << QStringList();
    QTest::newRow("employees") << MakeWindow([] { return new TfrmZlEmployee; }) << QStringList();
    QTest::newRow("products") << MakeWindow([] { return new TfrmZlSp; }) << QStringList();
    // S1, K1 and E1 are the codes that fill() inserts; the dialogs open on those records.
    QTest::newRow("product dialog") << MakeWindow([entry] { return entry(new TfrmEditSp, "S1"); }) << QStringList();
    QTest::newRow("partner dialog") << MakeWindow([entry] { return entry(new TfrmEditCustom, "K1"); })
                                    << QStringList();
    QTest::newRow("employee dialog") << MakeWindow([entry] { return entry(new TfrmEditEmployee, "E1"); })
                                     << QStringList();
    QTest::newRow("product classes") << MakeWindow([] { return new TfrmEditSpClass; }) << QStringList();
    QTest::newRow("product picker") << MakeWindow([] { return new TfrmSelectSp; }) << QStringList();
    QTest::newRow("partner picker") << MakeWindow([] { return new TfrmSelectCustom; }) << QStringList();
    QTest::newRow("employee picker") << MakeWindow([] { return new TfrmSelectEmp; }) << QStringList();
    QTest::newRow("product import") << MakeWindow([] { return new TfrmExcelToSp; }) << QStringList();
    QTest::newRow("partner import") << MakeWindow([] { return new TfrmExcelToCustom; }) << QStringList();
    QTest::newRow("employee import") << MakeWindow([] { return new TfrmExceltoEmp; }) << QStringList();

    QTest::newRow("stock-out bills") << MakeWindow([] { return new TfrmSXCH; }) << QStringList();
    QTest::newRow("stock-in bills") << MakeWindow([] { return new TfrmSXTH; }) << QStringList();
    QTest::newRow("stock counts") << MakeWindow([] { return new TfrmKCPD; }) << QStringList();
    QTest::newRow("stock-out bill") << bill(BillKind::StockOut, "CK1") << QStringList();
    // The empty code leads to prepareAdd(), so this row covers an entry window with no stored bill
    // in it.
    QTest::newRow("new stock-in bill") << bill(BillKind::StockIn, QString()) << QStringList();
    QTest::newRow("stock count") << bill(BillKind::StockCount, "PD1") << QStringList();

    QTest::newRow("stock view") << MakeWindow([] { return new TfrmViewStock; }) << QStringList();
    QTest::newRow("in-out detail") << MakeWindow([] { return new TfrmInOutDetail; }) << QStringList();
    QTest::newRow("in-out sum") << MakeWindow([] { return new TfrmInOutSum; }) << QStringList();
    QTest::newRow("day sales") << MakeWindow([] { return new TfrmDaySale; }) << QStringList();
    QTest::newRow("month sales") << MakeWindow([] { return new TfrmMonthSale; }) << QStringList();
    QTest::newRow("year sales") << MakeWindow([] { return new TfrmYearSale; }) << QStringList();
    QTest::newRow("stock-out lines") << MakeWindow([] { return new TfrmSXCHDetail; }) << QStringList();
    QTest::newRow("stock-in lines") << MakeWindow([] { return new TfrmSXTHDETAIL; }) << QStringList();
    QTest::newRow("by partner") << MakeWindow([] { return new TfrmKhSum; }) << QStringList();
    QTest::newRow("by handler") << MakeWindow([] { return new TfrmEmpSum; }) << QStringList();
    QTest::newRow("by product") << MakeWindow([] { return new TfrmSpSum; }) << QStringList();
    QTest::newRow("receivables") << MakeWindow([] { return new TfrmYsGetCount; }) << QStringList();
    QTest::newRow("receivables sum") << MakeWindow([] { return new TfrmYsSum; }) << QStringList();
    QTest::newRow("report") << MakeWindow([] { return new TfrmReport; }) << QStringList();
    QTest::newRow("bill print") << MakeWindow([] {
        auto *w = new TfrmBillReport;
        // The bill is chosen before the test shows the window.
        w->setBillCode("CK1");
        return w;
    }) << QStringList();
}

void TestPlainText::windowsShowDataAsTyped()
{
    QFETCH(MakeWindow, make);
    QFETCH(QStringList, expected);
    // Owned here, so the window is destroyed at the end of the function, before cleanup() deletes
    // the data module it reads from.
    std::unique_ptr<QWidget> w(make());
    QVERIFY(w);
    w->show();
    // Tooltips and cell positions need a window that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    checkWindow(w.get(), expected);
    // Reached after a failed check as well, so there is a picture to look at. The row's name is
    // part of the file name, for example "vantrel-plaintext-login.png".
    w->grab().save(QDir::temp().filePath(QString("vantrel-plaintext-%1.png").arg(QTest::currentDataTag())));
}

// --- windows that only come up modally ----------------------------------------------------

void TestPlainText::modalWindowsShowDataAsTyped_data()
{
    // Such a function returns only after its window has closed, so the check has to run from
    // within, by a timer.
    QTest::addColumn<OpenModal>("open");
    QTest::addColumn<QStringList>("expected");
    for (const int kind : {3, 5, 6})
        QTest::newRow(qPrintable(QString("lookup list %1").arg(kind))) << OpenModal([kind] {
            TfrmGroup group;
            group.ShowME(kind);
        }) << QStringList();
    QTest::newRow("column chooser") << OpenModal([] {
        TfrmZlSp list;
        list.show();
        TfrmSetCol chooser;
        // The chooser works on the grid of a real list. The list is declared first and so outlives
        // the chooser.
        chooser.ShowMe(list.findChild<DataGrid *>());
    }) << QStringList();
}

void TestPlainText::modalWindowsShowDataAsTyped()
{
    QFETCH(OpenModal, open);
    QFETCH(QStringList, expected);
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    // open() blocks in the event loop of the modal window, and that loop delivers these ticks.
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        // Set before the check, so that a tick arriving during it or after it does not start a
        // second one.
        seen = true;
        checkWindow(modal, expected);
        // Runs after a failed check too, since that returns from checkWindow() alone. Without it
        // open() would not come back and the run would hang.
        modal->close();
    });
    poll.start();
    open();
    // Catches an open() that returned without a modal window having been seen, where nothing would
    // have been checked.
    QVERIFY(seen);
}

// --- grid cells -----------------------------------------------------------------------

void TestPlainText::cellTooltipsShowDataAsTyped_data()
{
    // Makes the window and gives the grid whose cell (0, 1) holds 'text'.
    QTest::addColumn<MakeGrid>("make");
    QTest::addColumn<QString>("text");
    // Captures 'this' and not the prompter, which init() makes anew for each row after this slot
    // has run.
    const MakeGrid preview = [this](const QString &text) -> std::pair<QWidget *, DataGrid *> {
        // A workbook from outside, opened in the product import's preview.
        const QString path = QDir::temp().filePath("vantrel-plaintext-preview.xlsx");
        // A workbook left by an earlier row or run must not be read in place of the new one.
        QFile::remove(path);
        // The first line of the sheet holds the headings, so "S9" and the text land in row 0 of
        // the preview, the text in column 1. If the workbook cannot be written, the null grid
        // fails the test function.
        if (!XlsxFixture::write(path, {{"商品", {{"货品编码", "货品名称"}, {"S9", text}}}}))
            return {nullptr, nullptr};
        auto *w = new TfrmExcelToSp;
        w->show();
        // The path is queued before the click, which asks for the file and gets this answer.
        m_prompt->fileAnswers << path;
        QTest::mouseClick(w->btnExcel, Qt::LeftButton);
        return {w, w->DBGrid};
    };
    const MakeGrid grid = [](const QString &text) -> std::pair<QWidget *, DataGrid *> {
        // Any model that gives its cells a tooltip.
        auto *w = new DataGrid;
        // The grid is the model's parent, so both go together when the test deletes the window.
        auto *model = new QStandardItemModel(1, 2, w);
        model->setHorizontalHeaderLabels({"编码", "名称"});
        model->setData(model->index(0, 0), "S9");
        model->setData(model->index(0, 1), text);
        // A standard model gives no tooltip by itself, so the role is filled separately from the
        // shown text.
        model->setData(model->index(0, 1), text, Qt::ToolTipRole);
        w->setDataModel(model);
        w->show();
        // Window and grid are the same object here; the test takes ownership through the first of
        // the pair alone.
        return {w, w};
    };
    // The picture would show as a load, the font tag would not, so the two texts cover both ways
    // of noticing markup. With two kinds of grid this makes four rows.
    for (const QString &text : {QStringLiteral("<img src=mk:cell>"), QStringLiteral("<font size=7 color=red>大</font>")}) {
        QTest::newRow(qPrintable("import preview " + text)) << preview << text;
        QTest::newRow(qPrintable("data grid " + text)) << grid << text;
    }
}

void TestPlainText::cellTooltipsShowDataAsTyped()
{
    QFETCH(MakeGrid, make);
    QFETCH(QString, text);
    const auto [window, grid] = make(text);
    std::unique_ptr<QWidget> owner(window);
    // Checked before the window is used, because a failed preparation gives null for both.
    QVERIFY(grid);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QModelIndex cell = grid->model()->index(0, 1);
    // checkWindow() passes over cells without a tooltip, so it is made certain first that this
    // cell offers one with the text as typed.
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), text);
    checkWindow(window, {text});
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"

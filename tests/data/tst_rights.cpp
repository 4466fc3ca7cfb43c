// The operator's rights applied to the main menu and to the controls of a
// list window and its bill window, on both back ends.
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/rightsui.h"
#include "data/tdm.h"
#include "support/twobackends.h"

// Stores allowed and denied entries for one operator, sets the global user code to that operator
// or another, applies the rights and compares which menu items and buttons are enabled afterwards.
// Each data row builds a fresh menu or window, because applying rights changes the enabled states
// in place. The data module is reached through the global dm, which init points at the one for the
// current back end before each test. Some items are off from the start, which tells an item
// switched on by a right from one merely left alone.
class TestRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();
    void cleanupTestCase();

    void menuPop_data();
    void menuPop();
    void moduleIfTrue_data();
    void moduleIfTrue();

private:
    static void addRights(const QSqlDatabase &db);
    TestDb::TwoBackends m_sets{QStringLiteral("rights")};
    Tdm *m_lite = nullptr;
    Tdm *m_pg = nullptr;
};

// The clerk: a few menu entries and controls denied, with names in other case.
void TestRights::addRights(const QSqlDatabase &db)
{
    // An upKey of 0 marks a menu entry; otherwise it is the mainKey of the module the control
    // belongs to, as in 30301 under 303. Only a canPop of 1 allows; 0 and 2 both deny.
    struct Row
    {
        int mainKey;
        int upKey;
        const char *name;
        int ifForm;
        int canPop;
    };
    // The two rows for mmCustom disagree, 201 denying and 9002 allowing; the second comes later
    // both in this list and by key. btnSh is denied under 302 alone, so it must stay on for
    // mmSXCH.
    const Row rows[] = {
        {303, 0, "mmSXCH", 1, 0},
        {302, 0, "MMSXTH", 1, 0},
        {206, 0, "mmSpInfo", 1, 1},
        {202, 0, "mmEmp", 1, 1},
        {401, 0, "mmDaySaleReport", 1, 0}, // an item inside a submenu
        {113, 0, "mmLock", 1, 2},
        {201, 0, "mmCustom", 1, 0},
        {9002, 0, "mmcustom", 1, 1}, // read last: decides
        {9001, 0, "mmStock", 1, 0},  // a top-level menu
        {30301, 303, "btnAdd", 0, 0},
        {30303, 303, "BTNDEL", 0, 0},
        {30302, 303, "btnMod", 0, 1},
        {30208, 302, "btnSh", 0, 0},
    };
    for (const Row &r : rows)
        Sql::exec(db,
                  "INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                  "VALUES ('Clerk', ?, ?, ?, '', ?, ?)",
                  {r.mainKey, r.upKey, QString::fromLatin1(r.name), r.ifForm, r.canPop});
}

void TestRights::initTestCase()
{
    m_sets.create(addRights);
    m_lite = new Tdm(this);
    m_lite->useConnection(m_sets.connectionName(false));
    if (m_sets.hasPostgres()) {
        m_pg = new Tdm(this);
        m_pg->useConnection(m_sets.connectionName(true));
    }
}

void TestRights::cleanupTestCase()
{
    // Left to their parent, the modules would be deleted in QObject's destructor, which runs after
    // the member m_sets is already gone. Deleting a null m_pg does nothing.
    delete m_lite;
    delete m_pg;
}

void TestRights::init()
{
    VANTREL_USE_BACKEND(m_sets);
    dm = m_sets.isPostgres() ? m_pg : m_lite;
}

namespace {

// A main menu as the main window builds it: menus, their items, a submenu.
struct MainMenu
{
    // Owns the menus and items below, so the plain pointers are valid as long as the bar is.
    QMenuBar bar;
    QMenu *stock;
    QMenu *reports;
    QMenu *help;

    MainMenu()
    {
        stock = bar.addMenu("库存管理");
        stock->setObjectName("mmStock");
        for (const char *name : {"mmSXCH", "mmSXTH", "mmSpInfo", "mmEmp", "mmLock", "mmCustom", "mmOut"})
            stock->addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
        stock->findChild<QAction *>("mmEmp")->setEnabled(false); // off at design time
        // The item in this submenu has a denying row, 401, and is still expected to stay on:
        // rights reach the top-level menus and their direct entries, not a level deeper.
        reports = stock->addMenu("报表");
        reports->setObjectName("mmReports");
        reports->addAction("mmDaySaleReport")->setObjectName("mmDaySaleReport");
        help = bar.addMenu("帮助");
        help->setObjectName("mmHelp");
        help->addAction("mmKCPD")->setObjectName("mmKCPD");
    }

    bool enabled(const QString &name) const
    {
        // A menu's name is set on the QMenu, not on its menuAction(), so the search through the
        // actions below would not find it.
        for (QMenu *menu : {stock, reports, help}) {
            if (menu->objectName() == name)
                return menu->menuAction()->isEnabled();
        }
        // Each action answers for itself: Clerk is denied mmStock, yet mmSpInfo inside it still
        // reads as enabled.
        for (QAction *a : bar.findChildren<QAction *>()) {
            if (a->objectName() == name)
                return a->isEnabled();
        }
        // An unknown name ends the run, so a misspelt data row cannot pass for a state.
        qFatal("no menu item %s", qPrintable(name));
    }
};

// A list window or a bill window with toolbar buttons by name.
QWidget *makeWindow(const QString &kind)
{
    auto *form = new QWidget;
    form->setObjectName(kind == "list" ? "frmSXCHList" : "frmSXCHBill");
    auto *layout = new QVBoxLayout(form);
    auto *toolbar = new QWidget(form);
    toolbar->setObjectName("ToolBar1");
    layout->addWidget(toolbar);
    auto *toolLayout = new QHBoxLayout(toolbar);
    const QStringList names = kind == "list" ? QStringList{"btnAdd", "btnDel", "btnMod", "btnView", "btnSh"}
                                             : QStringList{"btnAdd", "btnSave", "btnSh", "btnMod"};
    for (const QString &name : names) {
        auto *button = new QToolButton(toolbar);
        button->setObjectName(name);
        toolLayout->addWidget(button);
    }
    form->findChild<QWidget *>("btnMod")->setEnabled(false); // off at design time
    if (kind == "bill") {
        // deeper inside the window
        auto *panel = new QWidget(form);
        // The bill window has its btnDel here, outside the toolbar, so a search limited to the
        // toolbar would miss it.
        panel->setObjectName("Panel1");
        layout->addWidget(panel);
        (new QToolButton(panel))->setObjectName("btnDel");
    }
    return form;
}

} // namespace

void TestRights::menuPop_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("denied item") << "Clerk" << "mmSXCH" << false;
    QTest::newRow("row name in other case") << "Clerk" << "mmSXTH" << false;
    QTest::newRow("allowed item") << "Clerk" << "mmSpInfo" << true;
    QTest::newRow("allowed item off at design time is enabled") << "Clerk" << "mmEmp" << true;
    QTest::newRow("CanPop other than 1 denies") << "Clerk" << "mmLock" << false;
    QTest::newRow("last of two rows decides") << "Clerk" << "mmCustom" << true;
    QTest::newRow("item without a row keeps its state") << "Clerk" << "mmOut" << true;
    QTest::newRow("top-level menu with a row") << "Clerk" << "mmStock" << false;
    QTest::newRow("submenu without a row") << "Clerk" << "mmReports" << true;
    QTest::newRow("third-level item stays enabled") << "Clerk" << "mmDaySaleReport" << true;
    QTest::newRow("other menu untouched") << "Clerk" << "mmKCPD" << true;
    QTest::newRow("login code in other case") << "CLERK" << "mmSXCH" << false;
    // Without rows nothing is touched: this item stays on, and mmEmp, off at design time, stays
    // off.
    QTest::newRow("operator without rows: design state on") << "nobody" << "mmSXCH" << true;
    QTest::newRow("operator without rows: design state off") << "nobody" << "mmEmp" << false;
    QTest::newRow("administrator") << "admin" << "mmSXCH" << true;
}

void TestRights::menuPop()
{
    QFETCH(QString, user);
    QFETCH(QString, item);
    QFETCH(bool, enabled);
    vars().LoginUserCode = user;
    MainMenu menu;
    MenuPop(&menu.bar);
    QCOMPARE(menu.enabled(item), enabled);
    // ADO_Pop belongs to the data module and outlives the call, so MenuPop has to leave it closed.
    QVERIFY(!dm->ADO_Pop->isOpen());
}

void TestRights::moduleIfTrue_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("disabled"); // every control off afterwards

    // btnAdd and btnDel go off by rows 30301 and 30303, the latter stored as BTNDEL. btnMod is off
    // by design, and its allowing row 30302 does not turn it on.
    QTest::newRow("list window") << "Clerk" << "mmSXCH" << "list" << QStringList{"btnAdd", "btnDel", "btnMod"};
    QTest::newRow("same names in the bill window")
        << "Clerk" << "mmSXCH" << "bill" << QStringList{"btnAdd", "btnMod", "btnDel"};
    QTest::newRow("module name in other case")
        << "Clerk" << "MMSXCH" << "list" << QStringList{"btnAdd", "btnDel", "btnMod"};
    // Only row 30208 applies here, so btnSh goes off while btnAdd and btnDel, denied under 303,
    // stay on.
    QTest::newRow("denial of another module") << "Clerk" << "mmSXTH" << "list" << QStringList{"btnMod", "btnSh"};
    QTest::newRow("module without rows disables nothing") << "Clerk" << "mmKCPD" << "list" << QStringList{"btnMod"};
    QTest::newRow("operator without rows") << "nobody" << "mmSXCH" << "list" << QStringList{"btnMod"};
    QTest::newRow("allowed never enables") << "admin" << "mmSXCH" << "bill" << QStringList{"btnMod"};
}

void TestRights::moduleIfTrue()
{
    QFETCH(QString, user);
    QFETCH(QString, module);
    QFETCH(QString, window);
    QFETCH(QStringList, disabled);
    vars().LoginUserCode = user;
    std::unique_ptr<QWidget> form(makeWindow(window));
    ModuleIfTrue(module, form.get());
    QStringList off;
    // isEnabled() is also false below a disabled parent, so a toolbar or panel switched off by
    // mistake would bring its buttons into the list.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isEnabled())
            off << w->objectName();
    }
    off.sort();
    // The widgets come in tree order and the expected names in reading order, so both are sorted
    // first.
    disabled.sort();
    QCOMPARE(off, disabled);
    // findChildren leaves out the window itself, so it is checked apart.
    QVERIFY(form->isEnabled());
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"

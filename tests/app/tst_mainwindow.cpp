// The main window with small list windows of its own: the menu and its
// rights, the tabs, the home page, backup, restore, compaction, exit,
// restart and the desktop links; then the lock screen, the start tip and
// the about box.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "admin/frmusermanager.h"
#include "admin/syssetstore.h"
#include "app/frmabout.h"
#include "app/frmlocksys.h"
#include "app/frmmain.h"
#include "app/frmstarttip.h"
#include "app/frmui.h"
#include "common/inifile.h"
#include "common/passwordhash.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/frmbasemanager.h"
#include "queries/frmgroupsum.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

// A bare list window whose only job is to be a distinct type: the tabs tell windows apart by
// class, not by caption or menu entry.
class ListA : public TfrmBaseManager
{
    Q_OBJECT
public:
    // The spaces around the caption are deliberate. oneTabPerWindowClass expects the tab to read
    // 甲列表 without them, so the window's title has to be trimmed on its way to the tab.
    ListA() { setWindowTitle(" 甲列表 "); }
};

// A second type beside ListA, so that a test can hold two different tabs open and close one of
// them while the other stays.
class ListB : public TfrmBaseManager
{
    Q_OBJECT
public:
    ListB() { setWindowTitle("乙列表"); }
};

// Fixture and tests in one class. Qt Test runs the private slots as tests, takes the rows of each
// from the slot with the same name plus _data, and calls init and cleanup around every row. Each
// row therefore starts with a new program folder, connection, prompter and set of globals, and no
// row may lean on what an earlier one left.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntries_data();
    void menuEntries();
    void captionAndStatusBar();
    void longSetNameInStatusBar();
    void companyNameShownAtOnce();
    void programWindows();
    void oneTabPerWindowClass();
    void closingActivatesThePreviousTab();
    void homePageButtons_data();
    void homePageButtons();
    void backupNames_data();
    void backupNames();
    void networkedModeTouchesNoFile_data();
    void networkedModeTouchesNoFile();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreReplacesTheSetAndRestarts();
    void compaction();
    void exitQuestion();
    void exitBackup_data();
    void exitBackup();
    void restart();
    void desktopLinks_data();
    void desktopLinks();

    void lockScreenStaysWithoutPassword();
    void lockScreenChecksTheStoredPassword_data();
    void lockScreenChecksTheStoredPassword();
    void lockScreenExitEndsTheProgram();
    void startTipOnTheFirstShow();
    void startTip_data();
    void startTip();
    void aboutBox();

private:
    // The returned window holds hooks that capture this fixture, and it works on the global dm.
    // Tests keep it in a local variable, so it is gone before cleanup deletes dm.
    std::unique_ptr<TfrmMain> makeMain(const WindowRegistry &registry = testRegistry());
    static WindowRegistry testRegistry();
    // Built from m_setName, not from vars().CurDBName, so it keeps naming the file made in init
    // even when a test changes the displayed set name.
    QString liveFile() const { return AppPaths::accountSetFile(m_setName); }
    int productCount(const QString &file);
    void addProductTo(const QString &file, const QString &code);
    void writeInstallKey(const QString &key, const QString &value);

    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // Stands in for the user: answers are queued before the action that asks for them, and the
    // questions and messages that came up are read back afterwards.
    std::unique_ptr<ScriptedPrompter> m_prompt;
    QString m_setName = QStringLiteral("测试账套");
    // Addresses handed to the openUrl hook; no browser is started.
    QList<QUrl> m_opened;
    QList<QStringList> m_started; // program, then arguments
    // Counts calls of the quit hook, so a test can see that the program would have ended while the
    // test process runs on.
    int m_quits = 0;
    // The clock the window sees. It stands still, which makes the names of exit backups
    // predictable.
    QDateTime m_now;
};

// Registers windows for three entries only. An entry such as mmCls, which needs a window but has
// none here, shows up disabled, and menuEntries and homePageButtons both count on that.
WindowRegistry TestMainWindow::testRegistry()
{
    WindowRegistry r;
    r.addTab<ListA>("mmCustom");
    r.addTab<ListB>("mmEmp");
    r.addTab<ListA>("mmSpInfo"); // another entry, the same window class
    return r;
}

// Builds the window as the program would, but with the outside world replaced by recorders. The
// hooks are set before show, because showing the window can bring up the start tip, whose manual
// button already opens an address.
std::unique_ptr<TfrmMain> TestMainWindow::makeMain(const WindowRegistry &registry)
{
    auto w = std::make_unique<TfrmMain>(registry);
    TfrmMain::SystemHooks hooks;
    hooks.openUrl = [this](const QUrl &url) {
        m_opened << url;
        return true;
    };
    // The program goes in front of its arguments in one list, so a start without arguments is
    // recorded as a list of one element.
    hooks.startDetached = [this](const QString &program, const QStringList &arguments) {
        m_started << (QStringList{program} + arguments);
        return true;
    };
    hooks.quit = [this] { ++m_quits; };
    // Reads m_now at each call instead of copying it, so a test could move the clock while the
    // window is open.
    hooks.now = [this] { return m_now; };
    w->setHooks(hooks);
    w->show();
    // Puts the home page into tab 0. The tests take it from widget(0) and count it, so one open
    // list means two tabs.
    w->showHomePage();
    return w;
}

// Prepares the state for one row. The folder comes first, then the globals that point into it,
// then the connection, which takes no arguments and so depends on what was set before.
void TestMainWindow::init()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    m_folder->addAccountSet(m_setName);
    // A restore measures the chosen file against the template set.
    m_folder->addAccountSet(AppPaths::TemplateSetName);
    // The globals outlive a test. Without this reset, an AutoBackup or OutIfTip set by one test
    // would change how the window closes in the next.
    vars() = ProgramVars();
    vars().AppPath = m_folder->path();
    // Only the path is set here. The file itself is missing until a test creates it, which lets
    // desktopLinks cover both cases.
    vars().HelpFileName = m_folder->path() + "Help/index.html";
    vars().CurDBName = m_setName;
    // 326 is the single-user mode in these tests and 929 the networked one, as the rows of
    // networkedModeTouchesNoFile show.
    vars().DBType = 326;
    vars().MultiDB = 326;
    // Keeps the modal start tip away. With 0 it would come up over the window and wait for a click
    // that only startTipOnTheFirstShow provides.
    vars().FirstRun = 1;
    vars().LoginUserCode = "admin";
    vars().LoginUserName = "系统管理员";
    vars().CompanyName = "测试商行";
    vars().AutoDir = m_folder->path() + "Backup";
    QDir(m_folder->path()).mkpath("Backup");
    dm = new Tdm;
    dm->ConnToAccess();
    m_prompt = std::make_unique<ScriptedPrompter>();
    m_opened.clear();
    m_started.clear();
    m_quits = 0;
    m_now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

// The data module goes first, so that the set's file is no longer held open when the program
// folder is released.
void TestMainWindow::cleanup()
{
    delete dm;
    m_prompt.reset();
    m_folder.reset();
}

// Counts through a connection of its own, so it can read a backup copy or the live file whether or
// not dm is connected.
int TestMainWindow::productCount(const QString &file)
{
    int count = -1;
    {
        // The inner block ends the life of db before the connection is removed. Qt wants no
        // QSqlDatabase object left on a connection that is being removed.
        QSqlDatabase db = Connections::openSqlite("count", file);
        count = Sql::scalar(db, "SELECT count(*) FROM ZlSpInfo").toInt();
    }
    Connections::remove("count");
    return count;
}

// Marks a file with a product whose code tells where it came from, such as LIVE or FROMBACKUP, so
// that a later check can tell which of two files it is looking at.
void TestMainWindow::addProductTo(const QString &file, const QString &code)
{
    {
        QSqlDatabase db = Connections::openSqlite("add", file);
        Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (?, ?)", {code, code});
    }
    Connections::remove("add");
}

// Call it before makeMain, as both users do, so that the setting is in the file whenever the
// window reads it. A QVERIFY that fails in here records the failure but leaves only this helper,
// not the calling test.
void TestMainWindow::writeInstallKey(const QString &key, const QString &value)
{
    IniFile ini(AppPaths::settingsFile());
    ini.writeString("Install", key, value);
    QVERIFY(ini.save());
}

// --- menu, caption, status bar ------------------------------------------------

void TestMainWindow::menuEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled"); // with the test registry

    // One row per entry. Entries that the main window handles itself, such as mmBackup, are
    // enabled without a registered window; list and report entries are enabled only if
    // testRegistry names them, so mmEmp is and mmCls is not.
    const struct
    {
        const char *name, *caption;
        bool visible, enabled;
    } rows[] = {
        {"N38", "系统管理", true, true},
        {"mmSysSet", "系统全局参数设置", true, false},
        {"mmNetConne", "服务器连接设置", true, true},
        {"mmBackup", "备份当前账套数据", true, true},
        {"mmRest", "恢复旧的账套数据", true, true},
        {"mmReBuildData", "压缩整理当前账套", true, true},
        {"mmClose", "关闭打开的所有页面", true, true},
        {"N9", "重启软件", true, true},
        {"mmLock", "锁定系统", true, true},
        {"mmOut", "退出系统", true, true},
        {"N7", "资料管理", true, true},
        {"mmCustom", "提/供货方资料", true, true},
        {"mmEmp", "职员档案管理", true, true},
        {"mmCls", "货品分类管理", true, false},
        {"mmSpInfo", "货品资料管理", true, true},
        {"N15", "库存管理", true, true},
        {"mmSXCH", "货品出库单管理", true, false},
        {"N17", "商品进出存汇总表", true, false},
        {"N8", "报表中心", true, true},
        {"mmspsum", "按货品统计出入库报表", true, false},
        {"mmYSSum", "应收客户账款总帐", false, false},
        {"mmYs", "应收客户账款明细对账单", false, false},
        {"N57", "系统帮助", true, true},
        {"N5", "操作手册", true, true},
        {"N13", "转换为单机版", false, false}, // hidden entries report disabled
        {"N11", "联系我们", true, true},
        {"N24", "访问官方网站", true, true},
        {"N26", "发送电子邮件【推荐】", true, false},
        {"QQQQ1", "在线QQ咨询(本机需装QQ软件)", true, true},
        {"mmUpdate", "在线更新", false, false},
        {"N65", "关于...", true, true},
        {"N14", "问题反馈", false, false},
    };
    // The entry's object name doubles as the row name, so a failure report says which entry is
    // wrong. Captions are narrow literals here and need the explicit UTF-8 conversion.
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.name << QString::fromUtf8(r.caption) << r.visible << r.enabled;
}

void TestMainWindow::menuEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    auto w = makeMain();
    QAction *item = w->menuItem(name);
    // Ends the row if the name is unknown; the comparisons below would otherwise go through a null
    // pointer.
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->isVisible(), visible);
    QCOMPARE(item->isEnabled(), enabled);
}

void TestMainWindow::captionAndStatusBar()
{
    writeInstallKey("SupportAddress", "help@example.com");
    auto w = makeMain();
    // Only the start and the end of the caption are compared, which leaves the part between them
    // free to change.
    QVERIFY(w->windowTitle().startsWith("Vantrel库存管理软件简易版 "));
    QVERIFY(w->windowTitle().endsWith(" - 【测试商行】"));
    QCOMPARE(w->panelText(0), QString("当前帐套：测试账套"));
    QCOMPARE(w->panelText(1), QString("操作员：[admin]系统管理员"));
    QCOMPARE(w->panelText(2), QString("技术支持：help@example.com"));
    // Matched by its label alone, so a new version number does not break the test.
    QVERIFY(w->panelText(4).startsWith("程序版本号："));
    QCOMPARE(w->panelText(5), QString("单机版"));
    QStringList order;
    // Collects the top-level menus in display order. N14 belongs in the list although menuEntries
    // expects it to be hidden, since actions() returns hidden ones too.
    for (QAction *a : w->MainMenu->actions())
        order << a->objectName();
    QCOMPARE(order, (QStringList{"N38", "N7", "N15", "N8", "N57", "N14"}));
    // A picture to look at by hand. The result of save is not checked, so an unwritable temp
    // folder fails nothing.
    w->grab().save(QDir::temp().filePath("vantrel-main.png"));
}

// A set name of the longest kind is shown whole, and no panel covers another.
void TestMainWindow::longSetNameInStatusBar()
{
    // The text has 18 characters; three times that is 54, cut to exactly 50. The set was already
    // opened in init under its real name, so only the display changes.
    vars().CurDBName = QString("华东区域连锁门店二零二四年度库存账套").repeated(3).left(50);
    QCOMPARE(vars().CurDBName.size(), 50);
    auto w = makeMain();
    // Sizes and positions are meaningful only once the window is on screen and its layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QList<QLabel *> panels;
    for (int i = 0; i < 6; ++i)
        panels << w->findChild<QLabel *>(QString("sbMainPanel%1").arg(i));
    QLabel *set = panels[0];
    QCOMPARE(set->text(), "当前帐套：" + vars().CurDBName);
    // The text's width in the label's own font must fit inside the label. Comparing text() alone
    // would pass even if the end were cut off on screen.
    QVERIFY(set->contentsRect().width() >= set->fontMetrics().horizontalAdvance(set->text()));
    // Compares each panel with its right neighbour, five pairs for six panels. A hidden neighbour
    // is passed over, as its geometry says nothing about what the user sees.
    for (int i = 0; i + 1 < panels.size(); ++i) {
        if (panels[i + 1]->isVisible())
            QVERIFY2(panels[i]->geometry().right() < panels[i + 1]->geometry().left(), qPrintable(QString::number(i)));
    }
    QVERIFY(panels.last()->geometry().right() <= w->sbMain->width());
    w->sbMain->grab().save(QDir::temp().filePath("vantrel-statusbar.png"));
}

// A saved company name reaches the caption and the home page's banner.
void TestMainWindow::companyNameShownAtOnce()
{
    auto w = makeMain();
    auto *home = qobject_cast<TfrmUI *>(w->MainPage->widget(0));
    QVERIFY(home);
    // The whole record is loaded and one field changed, so that saving does not blank the other
    // company details.
    SysSetStore::CompanyInfo c = SysSetStore::loadCompany(dm->ADOCon());
    c.CompanyName = "新华文具商店";
    SysSetStore::saveCompany(dm->ADOCon(), c);
    QVERIFY(w->windowTitle().endsWith(" - 【新华文具商店】"));
    // Checks the banner's first line only; the line break in the pattern proves that nothing
    // follows the name on that line.
    QVERIFY2(home->Image3->text().startsWith("新华文具商店\n"), qPrintable(home->Image3->text()));
}

// --- tabs ---------------------------------------------------------------------

void TestMainWindow::programWindows()
{
    auto w = makeMain(WindowRegistry::standard());
    for (const char *name : {"mmSysSet", "mmNetConne", "mmOperMan", "mmModWenTi", "mmModPas", "mmSQL", "mmClean", "N26",
                             "mmSpkg", "mmDW", "mmCls", "mmInOutType", "mmCustom", "mmEmp", "mmSpInfo",
                             "mmDaySaleReport", "mmMonthSaleReport", "mmYearSaleReport", "mmSXCHDetail",
                             "mmSXTHDetail", "mmkhsum", "mmempsum", "mmspsum", "mmSXCH", "mmSXTH", "mmKCPD"})
        QVERIFY2(w->menuItem(name)->isEnabled(), name);

    // The operator manager is a tab that closes itself with its own button.
    w->mmOperMan->trigger();
    QCOMPARE(w->MainPage->count(), 2);
    // A QPointer turns null when the window is deleted, which is how the test sees that closing a
    // tab destroys the window and does not merely hide it.
    QPointer<TfrmUserManager> manager = qobject_cast<TfrmUserManager *>(w->MainPage->currentWidget());
    QVERIFY(manager);
    // A second trigger must find the open window; the count stays at 2, the home page and this
    // tab.
    w->mmOperMan->trigger();
    QCOMPARE(w->MainPage->count(), 2);
    manager->btnClose->click();
    QCOMPARE(w->MainPage->count(), 1);
    QCOMPARE(w->MainPage->currentIndex(), 0);
    // Deletion may wait for the event loop, so the check is repeated for a while instead of being
    // made once.
    QTRY_VERIFY(manager.isNull());

    // A statistics window opens as a tab under its caption and closes with its button.
    w->mmkhsum->trigger();
    QCOMPARE(w->MainPage->count(), 2);
    QPointer<TfrmKhSum> partners = qobject_cast<TfrmKhSum *>(w->MainPage->currentWidget());
    QVERIFY(partners);
    QCOMPARE(w->MainPage->tabText(1), QString("按提/供货方统计出入报表"));
    // The statistics are loaded on opening, without a click on any query button.
    QVERIFY(partners->DBGrid->isDataOpen());
    partners->btnClose->click();
    QCOMPARE(w->MainPage->count(), 1);
    QTRY_VERIFY(partners.isNull());
}

void TestMainWindow::oneTabPerWindowClass()
{
    auto w = makeMain();
    QCOMPARE(w->MainPage->count(), 1);
    QCOMPARE(w->MainPage->tabText(0), QString("软件首页"));

    w->mmCustom->trigger();
    QCOMPARE(w->MainPage->count(), 2);
    QCOMPARE(w->MainPage->tabText(1), QString("甲列表"));
    QWidget *first = w->MainPage->widget(1);
    QVERIFY(first->isVisible());
    // The list class could stand as a window of its own; here it has to be embedded as a child of
    // the tab widget.
    QVERIFY(!first->isWindow());

    w->mmEmp->trigger();
    QCOMPARE(w->MainPage->count(), 3);
    QCOMPARE(w->MainPage->currentIndex(), 2);

    // The same entry, or another entry of the same class, brings the tab up.
    w->mmCustom->trigger();
    QCOMPARE(w->MainPage->count(), 3);
    QCOMPARE(w->MainPage->currentWidget(), first);
    // Goes to the home page first, so that the next trigger has to switch tabs to pass and not
    // just leave the right one in front.
    w->MainPage->setCurrentIndex(0);
    w->mmSpInfo->trigger();
    QCOMPARE(w->MainPage->count(), 3);
    QCOMPARE(w->MainPage->currentWidget(), first);

    // Called directly, the same rule holds.
    QCOMPARE(w->ShowMPIForm<ListB>(), w->MainPage->widget(2));
    QCOMPARE(w->MainPage->count(), 3);
}

void TestMainWindow::closingActivatesThePreviousTab()
{
    auto w = makeMain();
    w->mmCustom->trigger();
    w->mmEmp->trigger();
    // Watches both windows, so that it shows when each is destroyed and not just taken out of the
    // tab widget.
    QPointer<QWidget> a = w->MainPage->widget(1);
    QPointer<QWidget> b = w->MainPage->widget(2);

    // The window's own close removes its tab; the tab to its left comes up.
    QVERIFY(b->close());
    QCOMPARE(w->MainPage->count(), 2);
    QCOMPARE(w->MainPage->currentWidget(), a.data());
    QTRY_VERIFY(b.isNull());

    // A double click on a tab closes it.
    w->mmEmp->trigger();
    // The earlier window is gone, so the pointer is set again to the one just opened.
    b = w->MainPage->widget(2);
    QTabBar *bar = w->MainPage->tabBar();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCOMPARE(w->MainPage->count(), 2);
    QCOMPARE(w->MainPage->currentWidget(), a.data());
    QTRY_VERIFY(b.isNull());

    // The home page stays, whatever asks it to close.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(w->MainPage->count(), 2);
    // close returns false when the widget refuses, so this checks the home page's own refusal and
    // not only the tab bar's.
    QVERIFY(!w->MainPage->widget(0)->close());

    // Closing all leaves the home page, current.
    w->mmEmp->trigger();
    QCOMPARE(w->MainPage->count(), 3);
    w->mmClose->trigger();
    QCOMPARE(w->MainPage->count(), 1);
    QCOMPARE(w->MainPage->widget(0)->objectName(), QString("frmUI"));
    QCOMPARE(w->MainPage->currentIndex(), 0);
    QTRY_VERIFY(a.isNull());
}

// --- home page ------------------------------------------------------------------

void TestMainWindow::homePageButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("deniedEntry"); // CanPop 0 for admin
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message"); // the tip when it does not open

    QTest::newRow("allowed list") << "Panel2" << "" << true << "";
    QTest::newRow("entry denied") << "Panel3" << "mmEmp" << false << TfrmUI::RefusalText;
    QTest::newRow("another entry denied") << "Panel5" << "mmCustom" << true << "";
    QTest::newRow("window not in this program") << "Panel6" << "" << false << TfrmUI::NotOfferedText;
    // Backup, restore and optimisation are the main window's own entries.
    QTest::newRow("backup denied") << "SpeedButton11" << "mmBackup" << false << TfrmUI::RefusalText;
    QTest::newRow("restore denied") << "SpeedButton12" << "mmRest" << false << TfrmUI::RefusalText;
    QTest::newRow("optimisation denied") << "SpeedButton13" << "mmReBuildData" << false << TfrmUI::RefusalText;
}

void TestMainWindow::homePageButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, deniedEntry);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    // The right is taken away in the database before the window is built. An empty deniedEntry
    // leaves the rights as the new set has them.
    if (!deniedEntry.isEmpty())
        Sql::exec(dm->ADOCon(), "UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND ModuleEnName = ?",
                  {deniedEntry});
    auto w = makeMain();
    auto *home = qobject_cast<TfrmUI *>(w->MainPage->widget(0));
    QVERIFY(home);
    QCOMPARE(home->PageControl1->currentWidget(), home->TabSheet2);
    QToolButton *b = home->button(button);
    QVERIFY(b);
    // Button and menu entry have to agree: where the entry is disabled, the button must refuse,
    // and the other way round.
    QCOMPARE(w->menuItem(TfrmUI::menuItemOf(button))->isEnabled(), opens);

    b->click();
    // The home page is always one tab, so an opened list makes 2 and a refusal leaves 1.
    QCOMPARE(w->MainPage->count(), opens ? 2 : 1);
    if (opens) {
        QVERIFY(m_prompt->shown.isEmpty());
        // A second click brings the open tab up.
        w->MainPage->setCurrentIndex(0);
        // With the home page in front again, this click must return to tab 1 and not open a second
        // copy.
        b->click();
        QCOMPARE(w->MainPage->count(), 2);
        QCOMPARE(w->MainPage->currentIndex(), 1);
    } else {
        QCOMPARE(m_prompt->lastText(), message);
        QCOMPARE(m_prompt->shown.last().caption, QString("友情提示"));
    }
}

// --- backup, restore, compaction ---------------------------------------------------

void TestMainWindow::backupNames_data()
{
    QTest::addColumn<QString>("entered");  // relative to Backup/, empty: cancelled
    QTest::addColumn<QString>("existing"); // a file already there
    QTest::addColumn<QString>("written");  // the file expected, empty: none
    QTest::addColumn<QString>("message");

    QTest::newRow("name without extension") << "my" << "" << "my.db" << "已成功备份当前账套。";
    // An extension in capitals is recognised and kept: the result is ABC.DB, not ABC.DB.db.
    QTest::newRow("name with extension") << "ABC.DB" << "" << "ABC.DB" << "已成功备份当前账套。";
    // The typed name lacks the extension, so the clash with old.db shows only after it has been
    // added. The check for an existing file has to use the completed name.
    QTest::newRow("existing name refused") << "old" << "old.db" << ""
                                           << "数据备份失败，可能指定目录下已存在相同文件名的数据文件。";
    QTest::newRow("cancelled") << "" << "" << "" << "";
}

void TestMainWindow::backupNames()
{
    QFETCH(QString, entered);
    QFETCH(QString, existing);
    QFETCH(QString, written);
    QFETCH(QString, message);
    const QString folder = m_folder->path() + "Backup/";
    // Puts recognisable bytes into the file that is in the way, to be compared after the refused
    // backup.
    if (!existing.isEmpty()) {
        QFile f(folder + existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // Opened before the backup, so that the last check means something: the backup may close the
    // data while copying, but must bring this dataset back.
    dm->dsQrySp->open();
    auto w = makeMain();
    // A null string plays the cancelled file dialog. That row expects an empty last message, so
    // cancelling has to stay silent.
    m_prompt->fileAnswers.enqueue(entered.isEmpty() ? QString() : folder + entered);
    w->mmBackup->trigger();

    QCOMPARE(m_prompt->lastText(), message);
    if (!written.isEmpty()) {
        QVERIFY(QFile::exists(folder + written));
        // Equal counts show that the copy is a readable account set with the product table, not
        // just a file of the right name.
        QCOMPARE(productCount(folder + written), productCount(liveFile()));
    }
    if (!existing.isEmpty()) {
        QFile f(folder + existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }
    // The account set is open again, and so is the list that was open.
    QVERIFY(dm->isConnected());
    QVERIFY(dm->dsQrySp->isOpen());
}

// Three rows refuse a file operation in networked mode. The fourth turns it round: in single-user
// mode the server settings are refused, with the same kind of warning.
void TestMainWindow::networkedModeTouchesNoFile_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("message");
    QTest::newRow("backup") << "mmBackup" << 929 << "提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。";
    QTest::newRow("restore") << "mmRest" << 929 << "提示：网络版请联系管理员在服务器端的帐套管理程序中恢复帐套信息。";
    QTest::newRow("compaction") << "mmReBuildData" << 929 << "提示：网络版请在服务器端优化帐套信息。";
    QTest::newRow("server settings, single-user") << "mmNetConne" << 326 << "单机版不需设置服务器连接信息。";
}

void TestMainWindow::networkedModeTouchesNoFile()
{
    QFETCH(QString, entry);
    QFETCH(int, dbType);
    QFETCH(QString, message);
    // Changed only after init has connected, so the single-user set stays open and just the mode
    // the window sees is different.
    vars().DBType = dbType;
    auto w = makeMain();
    // Serves as a trap. If the entry opened a file dialog, this answer would be used up and the
    // count below would drop to 0.
    m_prompt->fileAnswers.enqueue(m_folder->path() + "Backup/x");
    w->menuItem(entry)->trigger();
    QCOMPARE(m_prompt->lastText(), message);
    QCOMPARE(m_prompt->shown.last().caption, QString("系统警告"));
    QVERIFY(m_prompt->questions.isEmpty());
    QCOMPARE(m_prompt->fileAnswers.size(), 1); // no dialog was shown
    QVERIFY(QDir(m_folder->path() + "Backup").isEmpty());
}

// In each row but the last the user agrees, so the refusal must come from examining the file. The
// last row offers a good backup and declines the question.
void TestMainWindow::restoreRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("message");
    QTest::newRow("the live file itself") << "live" << true << "所选文件就是当前正在使用的账套文件，不能用它恢复自己。";
    QTest::newRow("a text file") << "text" << true << "所选文件不是本软件的账套文件，不能用来恢复数据。";
    QTest::newRow("a database of another kind") << "otherdb" << true << "所选文件不是本软件的账套文件，不能用来恢复数据。";
    QTest::newRow("a missing file") << "missing" << true << "源文件不存在。";
    QTest::newRow("a copy without a table")
        << "incomplete" << true << "所选文件缺少本版本账套的表或列，不能用来恢复数据：ZlCustom。当前账套没有改变。";
    // The template's path differs from run to run, so %T holds its place until restoreRefusals
    // fills it in.
    QTest::newRow("the program's template is gone")
        << "notemplate" << true << "无法检查所选文件：程序的账套模板“%T”不存在或已损坏，请重新安装本软件。当前账套没有改变。";
    QTest::newRow("declined") << "backup" << false << "";
}

// Every kind has to end alike: the live file unchanged, the connection open, the window visible,
// and no restart.
void TestMainWindow::restoreRefusals()
{
    QFETCH(QString, kind);
    QFETCH(bool, confirm);
    QFETCH(QString, message);
    const QString folder = m_folder->path() + "Backup/";
    QString chosen;
    if (kind == "live") {
        chosen = liveFile();
    } else if (kind == "text") {
        chosen = folder + "notes.db";
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    } else if (kind == "otherdb") {
        chosen = folder + "other.db";
        {
            // The empty file is created first; SQLite treats a file of zero length as a new
            // database and fills it on the first write.
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        {
            QSqlDatabase db = Connections::openSqlite("other", chosen);
            Sql::exec(db, "CREATE TABLE Something (x INTEGER)");
        }
        Connections::remove("other");
    } else if (kind == "missing") {
        chosen = folder + "gone.db";
    } else if (kind == "incomplete") {
        chosen = folder + "copy.db";
        QVERIFY(QFile::copy(liveFile(), chosen));
        {
            // Starts from a true copy and takes one table out, so the file passes as a database
            // and as an account set until its tables are compared with the template.
            QSqlDatabase db = Connections::openSqlite("incomplete", chosen);
            Sql::exec(db, "DROP TABLE ZlCustom");
        }
        Connections::remove("incomplete");
    } else if (kind == "notemplate") {
        chosen = folder + "copy.db";
        QVERIFY(QFile::copy(liveFile(), chosen));
        // The chosen copy is good here. With the template gone there is nothing to measure it
        // against, and the restore must refuse instead of going ahead unchecked.
        QVERIFY(QFile::remove(AppPaths::templateSetFile()));
        message.replace("%T", AppPaths::templateSetFile());
    } else {
        chosen = folder + "copy.db";
        QVERIFY(QFile::copy(liveFile(), chosen));
        addProductTo(chosen, "FROMBACKUP");
    }
    // Added after the copies were made, so live set and chosen copy differ. In the declined row
    // each has one extra product, so their counts are equal and only the byte comparison below
    // could notice a swap.
    addProductTo(liveFile(), "LIVE");
    const int before = productCount(liveFile());
    // Taken before the window exists, so the comparison also covers anything that opening it might
    // write.
    const QByteArray bytesBefore = [&] {
        QFile f(liveFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    auto w = makeMain();
    m_prompt->fileAnswers.enqueue(chosen);
    // Queued for every kind. A file that is refused before the question simply leaves the answer
    // unused.
    m_prompt->yesNoAnswers.enqueue(confirm);
    w->mmRest->trigger();

    QCOMPARE(m_prompt->lastText(), message);
    QVERIFY(m_started.isEmpty());
    QCOMPARE(m_quits, 0);
    QVERIFY(w->isVisible());
    QVERIFY(dm->isConnected());
    QCOMPARE(productCount(liveFile()), before);
    QFile f(liveFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytesBefore);
    // No half-finished working copy may remain beside the live file after a refusal.
    QVERIFY(!QFile::exists(liveFile() + ".restoring"));
}

// The good case: the chosen file takes the set's place, the window closes without its usual exit
// question, and a new instance is started.
void TestMainWindow::restoreReplacesTheSetAndRestarts()
{
    const QString chosen = m_folder->path() + "Backup/copy.db";
    QVERIFY(QFile::copy(liveFile(), chosen));
    addProductTo(chosen, "FROMBACKUP");
    // Switched on so that a normal exit would write a backup. The last check can then prove that
    // the exit after a restore does not.
    vars().AutoBackup = 1;

    auto w = makeMain();
    w->mmCustom->trigger();
    m_prompt->fileAnswers.enqueue(chosen);
    m_prompt->yesNoAnswers.enqueue(true);
    w->mmRest->trigger();

    // The single question is the one that confirms the restore, and it names the set about to be
    // replaced.
    QCOMPARE(m_prompt->questions.size(), 1); // no exit question
    QVERIFY(m_prompt->questions.first().contains("测试账套"));
    QCOMPARE(m_prompt->lastText(), QString("数据恢复成功，请重新启动本软件。"));
    QCOMPARE(m_started, QList<QStringList>{{QCoreApplication::applicationFilePath()}});
    QCOMPARE(m_quits, 1);
    QVERIFY(!w->isVisible());
    // The connection must stay closed. The new instance opens the restored file itself.
    QVERIFY(!dm->isConnected());
    {
        QSqlDatabase db = Connections::openSqlite("check", liveFile());
        // The marker was put only into the chosen copy, so finding it in the live file proves that
        // the contents were replaced.
        QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM ZlSpInfo WHERE SpCode = 'FROMBACKUP'").toInt(), 1);
    }
    Connections::remove("check");
    // No exit backup of the restored data.
    QCOMPARE(QDir(m_folder->path() + "Backup").entryList(QDir::Files), QStringList{"copy.db"});
}

void TestMainWindow::compaction()
{
    auto w = makeMain();
    // No: the backup runs instead (cancelled here).
    m_prompt->yesNoAnswers.enqueue(false);
    w->mmReBuildData->trigger();
    QCOMPARE(m_prompt->questions.size(), 1);
    QVERIFY(m_prompt->questions.first().startsWith("警告！在执行账套数据维护前"));
    QVERIFY(m_prompt->shown.isEmpty());
    QVERIFY(m_prompt->fileAnswers.isEmpty());

    // Open windows keep their rows: the operator list with its rights tree,
    // and a dataset of more rows than a driver reads in one go.
    for (int i = 1; i <= 600; ++i)
        Sql::exec(dm->ADOCon(), "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES (?, ?)",
                  {QString("E%1").arg(i, 5, 10, QChar('0')), QString("职员%1").arg(i)});
    auto *users = qobject_cast<TfrmUserManager *>(
        w->ShowMPIForm("TfrmUserManager", [] { return new TfrmUserManager; }));
    QVERIFY(users);
    const int treeItems = users->TVQX->topLevelItemCount();
    const int operators = users->DBGrid->model()->rowCount();
    // Guards the comparison after compaction: two empty views would be equal without proving that
    // anything was reloaded.
    QVERIFY(treeItems > 0 && operators > 0);
    SharedDataset *employees = dm->dsQryZlEmployee;
    employees->open();
    QCOMPARE(employees->rowCount(), 600);

    // Drops the question recorded in the first part, so that the second run starts from an empty
    // record.
    m_prompt->clear();
    m_prompt->yesNoAnswers.enqueue(true);
    w->mmReBuildData->trigger();
    // The text asks for a restart, yet the connection is expected to be open again and the windows
    // usable straight away.
    QCOMPARE(m_prompt->lastText(), QString("系统维护成功，请重新启动本软件。"));
    QVERIFY(dm->isConnected());
    QVERIFY(QFile::exists(liveFile()));
    QCOMPARE(users->TVQX->topLevelItemCount(), treeItems);
    QCOMPARE(users->DBGrid->model()->rowCount(), operators);
    QVERIFY(employees->isOpen());
    QCOMPARE(employees->rowCount(), 600);
    // Rows count from 0, so 599 is the 600th and last. Reading it shows that the reopened dataset
    // holds real rows to its end, not just the right count.
    QCOMPARE(employees->value(599, "EmpName").toString(), QString("职员600"));
    employees->close();
    Sql::exec(dm->ADOCon(), "DELETE FROM ZlEmployee");

    // The operator window's own close signal takes its tab away.
    const int tabs = w->MainPage->count();
    QVERIFY(users->close());
    QCOMPARE(w->MainPage->count(), tabs - 1);
}

// --- exit and restart ------------------------------------------------------------------

void TestMainWindow::exitQuestion()
{
    vars().AutoBackup = 1;
    auto w = makeMain();
    w->mmCustom->trigger();

    m_prompt->yesNoAnswers.enqueue(false);
    w->mmOut->trigger();
    QCOMPARE(m_prompt->questions, QStringList{"退出软件吗？"});
    QVERIFY(w->isVisible());
    QCOMPARE(w->MainPage->count(), 2);
    QVERIFY(dm->isConnected());
    // A declined exit must not leave a backup behind, although AutoBackup is on.
    QVERIFY(QDir(m_folder->path() + "Backup").isEmpty());

    // Without the question the window closes at once, its tabs first.
    vars().OutIfTip = 1;
    m_prompt->clear();
    QVERIFY(w->close());
    QVERIFY(m_prompt->questions.isEmpty());
    QCOMPARE(w->MainPage->count(), 1);
    // The name is the fixed clock's 14:07:09 with underscores for the colons, which Windows does
    // not allow in file names.
    QCOMPARE(QDir(m_folder->path() + "Backup").entryList(QDir::Files), QStringList{"2024-03-05 14_07_09.db"});
}

void TestMainWindow::exitBackup_data()
{
    QTest::addColumn<QString>("autoDir"); // "custom", "missing" or "" (the program's Backup folder)
    QTest::addColumn<bool>("backupFolderExists");
    QTest::addColumn<int>("exits");       // exits within the same second
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("files");

    QTest::newRow("chosen folder") << "custom" << true << 1 << "" << 1;
    QTest::newRow("chosen folder missing") << "missing" << true << 1
                                           << "指定的自动备份目录不存在，本次备份不成功，请在系统管理-系统全局参数设置处重新指定目录。"
                                           << 0;
    QTest::newRow("program folder") << "" << true << 1 << "" << 1;
    QTest::newRow("program folder missing") << "" << false << 1 << "本次自动备份不成功，请手工备份。" << 0;
    // The clock stands still, so both exits form the same file name. The second finds it taken,
    // reports the failure and leaves the first backup as the only file.
    QTest::newRow("two exits in one second") << "custom" << true << 2 << "本次自动备份不成功，请手工备份。" << 1;
}

void TestMainWindow::exitBackup()
{
    QFETCH(QString, autoDir);
    QFETCH(bool, backupFolderExists);
    QFETCH(int, exits);
    QFETCH(QString, message);
    QFETCH(int, files);
    const QString custom = m_folder->path() + "elsewhere";
    QDir(m_folder->path()).mkpath("elsewhere");
    // Removes the folder that init made, so that the fallback folder is missing too.
    if (!backupFolderExists)
        QDir(m_folder->path() + "Backup").removeRecursively();
    vars().AutoBackup = 1;
    vars().OutIfTip = 1;
    // For "missing" the path points to a folder that nothing creates; an empty setting selects the
    // program's own Backup folder.
    vars().AutoDir = autoDir == "custom" ? custom : autoDir == "missing" ? m_folder->path() + "nowhere" : "";

    for (int i = 0; i < exits; ++i) {
        // The first exit closed the connection, and a second window needs it open again.
        if (!dm->isConnected())
            dm->ConnToAccess();
        auto w = makeMain();
        QVERIFY(w->close());
        QVERIFY(!dm->isConnected());
    }
    QCOMPARE(m_prompt->lastText(), message);
    // For a missing chosen folder this looks into Backup, so the expected 0 files also show that
    // the backup does not quietly go there instead. A folder that does not exist lists as empty.
    const QString folder = autoDir == "custom" ? custom : m_folder->path() + "Backup";
    const QStringList written = QDir(folder).entryList(QDir::Files);
    QCOMPARE(written.size(), files);
    if (files)
        QCOMPARE(written.first(), QString("2024-03-05 14_07_09.db"));
    // The backup must report the missing folder, not create it.
    QVERIFY(!QDir(m_folder->path() + "nowhere").exists());
}

// A restart is an exit followed by a new start, so it asks the exit question and does nothing at
// all if that is declined.
void TestMainWindow::restart()
{
    auto w = makeMain();
    // Declining the exit question restarts nothing.
    m_prompt->yesNoAnswers.enqueue(false);
    w->N9->trigger();
    QCOMPARE(m_prompt->questions, QStringList{"退出软件吗？"});
    QVERIFY(m_started.isEmpty());
    QCOMPARE(m_quits, 0);
    QVERIFY(w->isVisible());
    QVERIFY(dm->isConnected());

    m_prompt->yesNoAnswers.enqueue(true);
    w->N9->trigger();
    // The same program file, with no arguments passed on.
    QCOMPARE(m_started, QList<QStringList>{{QCoreApplication::applicationFilePath()}});
    QCOMPARE(m_quits, 1);
    QVERIFY(!dm->isConnected());
}

// --- help, web site, messenger, updater -------------------------------------------------------

void TestMainWindow::desktopLinks_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("key");   // [Install] key written
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("opened"); // the address opened, empty: none
    QTest::addColumn<QString>("message");

    QTest::newRow("web site") << "N24" << "WebSite" << "https://www.example.com/vantrel" << "https://www.example.com/vantrel"
                              << "";
    QTest::newRow("web site unset") << "N24" << "" << "" << ""
                                    << "没有设置官方网站地址（设置文件 SysSet.ini 的 [Install] 节 WebSite 项）。";
    // Any scheme other than http or https is turned down before the openUrl hook is reached, so
    // the opened address stays empty and the message quotes the setting.
    QTest::newRow("web site not http") << "N24" << "WebSite" << "file:///etc/passwd" << ""
                                       << "官方网站地址“file:///etc/passwd”无效，只能打开 http 或 https 开头的网址。";
    QTest::newRow("messenger") << "QQQQ1" << "MessengerLink" << "http://chat.example.com/?id=1" << "http://chat.example.com/?id=1"
                               << "";
    QTest::newRow("messenger script") << "QQQQ1" << "MessengerLink" << "javascript:alert(1)" << ""
                                      << "在线咨询地址“javascript:alert(1)”无效，只能打开 http 或 https 开头的网址。";
    // "help" is a marker, replaced in the test by the local address of the manual, whose folder
    // differs from run to run.
    QTest::newRow("manual") << "N5" << "" << "" << "help" << "";
    // "nohelp" is a flag to the test, not a setting: the key is empty, so nothing is written and
    // the manual is just not created. The expected text stops at the colon because the path
    // follows it.
    QTest::newRow("manual missing") << "N5" << "" << "nohelp" << "" << "帮助文件不存在：";
    QTest::newRow("updater unset") << "mmUpdate" << "" << "" << ""
                                   << "没有配置在线更新程序（设置文件 SysSet.ini 的 [Install] 节 UpdateProgram 项）。";
    QTest::newRow("updater missing") << "mmUpdate" << "UpdateProgram" << "Update" << ""
                                     << "在线更新程序“Update”不存在或不能执行。";
}

void TestMainWindow::desktopLinks()
{
    QFETCH(QString, entry);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    if (!key.isEmpty())
        writeInstallKey(key, value);
    const QString help = m_folder->path() + "Help/index.html";
    if (value != "nohelp") {
        QDir(m_folder->path()).mkpath("Help");
        QFile f(help);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }
    auto w = makeMain();
    w->menuItem(entry)->trigger();
    if (opened == "help")
        opened = QUrl::fromLocalFile(help).toString();
    // Without a recorded address an empty string is compared, so rows that expect no address also
    // fail if one was opened.
    QCOMPARE(m_opened.isEmpty() ? QString() : m_opened.first().toString(), opened);
    if (message.isEmpty())
        QVERIFY(m_prompt->shown.isEmpty());
    else
        QVERIFY2(m_prompt->lastText().startsWith(message), qPrintable(m_prompt->lastText()));
    // Holds for the updater rows above all: an updater that is not set or not found must not be
    // started, and the program must keep running.
    QVERIFY(m_started.isEmpty());
    QCOMPARE(m_quits, 0);
    QVERIFY(w->isVisible());
}

// --- lock screen, start tip, about box -----------------------------------------------------

void TestMainWindow::lockScreenStaysWithoutPassword()
{
    TfrmLockSys lock;
    // Shown without exec, so the test keeps control and can send keys to the dialog directly.
    lock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lock));
    QCOMPARE(lock.windowTitle(), QString("系统锁定"));

    // Escape normally rejects a QDialog and hides it. The lock has to catch that, or the key alone
    // would unlock the program.
    QTest::keyClick(lock.edtPWD, Qt::Key_Escape);
    QVERIFY(lock.isVisible());
    QCOMPARE(m_prompt->lastText(), QString("请输入正确的密码解锁。"));
    QCOMPARE(m_prompt->shown.last().caption, QString("系统警告"));

    m_prompt->clear();
    // Closing the window is a separate path from Escape and needs its own refusal.
    QVERIFY(!lock.close());
    QVERIFY(lock.isVisible());
    QCOMPARE(m_prompt->lastText(), QString("请输入正确的密码解锁。"));

    // The right password (admin's is empty) unlocks; Enter in the box works.
    m_prompt->clear();
    QTest::keyClick(lock.edtPWD, Qt::Key_Return);
    QVERIFY(m_prompt->shown.isEmpty());
    QVERIFY(lock.FIfLocal);
    QVERIFY(!lock.isVisible());
    QCOMPARE(lock.result(), int(QDialog::Accepted));
    // The lock can end by unlocking or by leaving the program, and its caller has to be able to
    // tell the two apart.
    QVERIFY(!lock.exitRequested());
    QVERIFY(dm->isConnected());
}

// The password is compared with what the table holds at the moment of unlocking. The "changed
// since the login" rows fix this: the new password works and the old one no longer does.
void TestMainWindow::lockScreenChecksTheStoredPassword_data()
{
    QTest::addColumn<QString>("stored");  // ZlUserInfo.UserPassWord of admin; "hash:x" = MakePasswordHash(x)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocks");

    QTest::newRow("right password") << "hash:Secret1" << "Secret1" << true;
    // Spaces around the typed text are ignored, while the next row shows that letter case is not.
    QTest::newRow("spaces around it") << "hash:Secret1" << "  Secret1 " << true;
    QTest::newRow("other letter case") << "hash:Secret1" << "secret1" << false;
    QTest::newRow("wrong password") << "hash:Secret1" << "Secret2" << false;
    QTest::newRow("empty typed") << "hash:Secret1" << "" << false;
    QTest::newRow("changed since the login: new one") << "hash:New" << "New" << true;
    QTest::newRow("changed since the login: old one") << "hash:New" << "Secret1" << false;
    // A value stored without hashing still unlocks; the test then expects it to have been replaced
    // by a hash.
    QTest::newRow("older plain stored value") << "Plain" << "Plain" << true;
}

void TestMainWindow::lockScreenChecksTheStoredPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, unlocks);
    // mid(5) cuts off the five characters of "hash:", so "hash:Secret1" stores the hash of
    // Secret1. Any other value goes into the table as it stands.
    const QString value = stored.startsWith("hash:") ? MakePasswordHash(stored.mid(5)) : stored;
    Sql::exec(dm->ADOCon(), "UPDATE ZlUserInfo SET UserPassWord = ? WHERE UserCode = 'admin'", {value});

    TfrmLockSys lock;
    lock.show();
    lock.edtPWD->setText(typed);
    lock.BitBtn1->click();
    QCOMPARE(lock.isVisible(), !unlocks);
    QCOMPARE(lock.FIfLocal, unlocks);
    if (!unlocks) {
        QCOMPARE(m_prompt->lastText(), QString("当前用户密码错误，不能解锁，请输入正确的密码！"));
        // The rejected text stays selected, so that typing again replaces it. For an empty entry
        // both sides are empty.
        QCOMPARE(lock.edtPWD->selectedText(), typed);
    } else {
        QVERIFY(m_prompt->shown.isEmpty());
        // An older plain value is stored hashed once it has been proved.
        const QString now = Sql::scalar(dm->ADOCon(), "SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = 'admin'")
                                .toString();
        QVERIFY(isPasswordHash(now));
    }
}

void TestMainWindow::lockScreenExitEndsTheProgram()
{
    vars().AutoBackup = 1;
    auto w = makeMain();
    bool seen = false;
    // Has to be queued before mmLock is triggered. The lock runs its own modal loop and trigger
    // returns only when it has ended, so the clicks must come from inside that loop.
    QTimer::singleShot(0, this, [&] {
        auto *lock = qobject_cast<TfrmLockSys *>(QApplication::activeModalWidget());
        // If no lock is up, seen stays false and the QVERIFY after the trigger reports it.
        if (!lock)
            return;
        seen = true;
        // Declined first: the lock stays.
        m_prompt->yesNoAnswers.enqueue(false);
        lock->BitBtn2->click();
        QVERIFY(lock->isVisible());
        m_prompt->yesNoAnswers.enqueue(true);
        lock->BitBtn2->click();
    });
    w->mmLock->trigger();
    QVERIFY(seen);
    // Two identical questions, one for each click; leaving the lock the first time must not skip
    // the second.
    QCOMPARE(m_prompt->questions, (QStringList{"退出系统吗？", "退出系统吗？"}));
    QCOMPARE(m_quits, 1);
    QVERIFY(m_started.isEmpty());
    QVERIFY(!w->isVisible());
    QVERIFY(!dm->isConnected());
}

void TestMainWindow::startTipOnTheFirstShow()
{
    vars().FirstRun = 0;
    QDir(m_folder->path()).mkpath("Help");
    QFile help(m_folder->path() + "Help/index.html");
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    int seen = 0;
    // The moment the tip appears is not fixed, so a repeating timer looks for it every 20 ms and
    // clicks it away. Its modal loop still delivers timer events.
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (auto *tip = qobject_cast<TfrmStartTip *>(QApplication::activeModalWidget())) {
            ++seen;
            tip->BitBtn2->click();
        }
    });
    timer.start();
    auto w = makeMain();
    QTRY_COMPARE(seen, 1);
    // The value in memory changes once the tip has been shown, which is what keeps a later show
    // from bringing it up again.
    QCOMPARE(vars().FirstRun, 1);
    // Its manual button opens the manual as the help entry does.
    QTRY_COMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first(), QUrl::fromLocalFile(m_folder->path() + "Help/index.html"));
    // Once per run.
    w->hide();
    w->show();
    // The timer is still running. 100 ms give it about five looks, enough to catch and count a
    // second tip.
    QTest::qWait(100);
    QCOMPARE(seen, 1);
}

// Ticking the box and choosing the button are independent: only the tick decides what is stored,
// only the button whether the manual is asked for.
void TestMainWindow::startTip_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("firstRunInFile");
    QTest::newRow("closed, unticked") << false << false << "0";
    QTest::newRow("closed, ticked") << true << false << "1";
    QTest::newRow("manual, ticked") << true << true << "1";
    QTest::newRow("manual, unticked") << false << true << "0";
}

void TestMainWindow::startTip()
{
    QFETCH(bool, ticked);
    QFETCH(bool, manual);
    QFETCH(QString, firstRunInFile);
    {
        // Starts the file at "0", so that "1" can come only from the tick. The block ends the
        // IniFile object before the tip works on the same file.
        IniFile ini(AppPaths::settingsFile());
        ini.writeString("SysSet", "FirstRun", "0");
        QVERIFY(ini.save());
    }
    TfrmStartTip tip;
    QSignalSpy manualAsked(&tip, &TfrmStartTip::manualRequested);
    tip.show();
    QCOMPARE(tip.windowTitle(), QString("提示"));
    QVERIFY(tip.Memo1->toPlainText().startsWith("尊敬的用户：\n"));
    tip.CheckBox1->setChecked(ticked);
    (manual ? tip.BitBtn2 : tip.BitBtn1)->click();
    QVERIFY(!tip.isVisible());
    QCOMPARE(manualAsked.count(), manual ? 1 : 0);
    // Reads the file through a new object, so the check sees what was saved and not what an open
    // object remembers.
    QCOMPARE(IniFile(AppPaths::settingsFile()).readString("SysSet", "FirstRun"), firstRunInFile);
}

void TestMainWindow::aboutBox()
{
    TfrmAbout about;
    QCOMPARE(about.windowTitle(), QString("关于"));
    QCOMPARE(about.lbName->text(), QString("产品名称：Vantrel库存管理软件简易版"));
    QVERIFY(about.lbVersion->text().startsWith("产品版本："));
    // The program file's folder, also when the books live elsewhere.
    QVERIFY(qEnvironmentVariableIsSet("VANTREL_HOME"));
    // Makes sure that the two folders differ. If they were the same, the next lines could not tell
    // the install folder from the data folder.
    QVERIFY(m_folder->path() != QCoreApplication::applicationDirPath() + "/");
    QCOMPARE(about.lbSetup->text(), "安装目录：" + QCoreApplication::applicationDirPath() + "/");
    QCOMPARE(about.lbData->text(), "账套目录：" + m_folder->path() + "data");
    QCOMPARE(about.lbReg->text(), QString("注册用户：测试商行"));
    // Being the default button, it also answers to Enter.
    QVERIFY(about.btn1->isDefault());
    about.show();
    about.btn1->click();
    QVERIFY(!about.isVisible());
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

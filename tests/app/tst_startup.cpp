/*
 * Runs the start-up within the test process and, for the display and probe tests, as the built
 * program in a process of its own. Each test prepares a fresh program folder with sets, settings
 * or a catalogue and then calls runStartup(), whose timer passes each modal window to the test's
 * answer. The result is read from the return code, the windows seen, the recorded prompts and the
 * globals dm and vars().
 */
#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/accountsets.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "app/frmselectdb.h"
#include "app/startup.h"
#include "common/inifile.h"
#include "common/passwordhash.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/sqlscript.h"
#include "data/tdm.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

// The start-up from the settings file to the end of the login, with the
// modal windows answered by a timer.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultSetLogsIn();
    void leavingTheLoginEnds();
    void missingSetEndsBeforeTheLogin();
    void unreadableSettingsEndBeforeAnything();
    void leavingTheChooserCreatesNoDataModule();
    void chosenSetIsOpened();
    void unreachableDisplayEndsWithOwnMessage();
    void startupProbe_data();
    void startupProbe();

private:
    // Runs the start-up; 'answer' handles each modal window that comes up.
    int runStartup(const std::function<void(QWidget *)> &answer);
    void writeSettings(const QString &text);
    void createCatalogue();

    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // Filled by Startup::start() after a login; it stays null when the start-up ends earlier.
    std::unique_ptr<TfrmMain> m_main;
    // Object names of the modal windows in the order they came up, so a test can tell that no
    // other window appeared.
    QStringList m_windowsSeen;
};

void TestStartup::init()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    vars() = ProgramVars();
    m_windowsSeen.clear();
}

void TestStartup::cleanup()
{
    // The main window goes while the data module is still there, and the folder goes last because
    // dm may hold a database file in it open.
    m_main.reset();
    delete dm;
    m_folder.reset();
}

void TestStartup::writeSettings(const QString &text)
{
    IniFile ini;
    ini.fromText(text);
    QVERIFY(ini.saveAs(AppPaths::settingsFile()));
}

void TestStartup::createCatalogue()
{
    // An empty file counts as a new SQLite database, so the script can create its tables in it.
    QFile f(AppPaths::catalogueFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    {
        // The inner block ends the life of the handle before the connection is removed, which Qt
        // requires. The name is then free for chosenSetIsOpened() to use again.
        QSqlDatabase db = Connections::openSqlite("catalogue-setup", AppPaths::catalogueFile());
        SqlScript::runFile(db, TestDb::sqlDir() + "/sqlite/catalogue.sql");
    }
    Connections::remove("catalogue-setup");
}

// Startup::start() blocks in each modal window, so the answers come from a timer that ticks inside
// those event loops. The return value is the start-up's own code.
int TestStartup::runStartup(const std::function<void(QWidget *)> &answer)
{
    QTimer timer;
    timer.setInterval(20);
    // A guarded pointer: the next window may take the address of the last one.
    QPointer<QWidget> handled;
    connect(&timer, &QTimer::timeout, this, [&] {
        QWidget *w = QApplication::activeModalWidget();
        // Waits for a window that is visible and not yet answered. A window stays the active modal
        // one for several ticks, and without the comparison it would be clicked and listed again
        // each time.
        if (!w || w == handled || !w->isVisible())
            return;
        // Noted before the answer is given, because a click can open the next window from within
        // and let the timer tick again.
        handled = w;
        m_windowsSeen << w->objectName();
        answer(w);
    });
    timer.start();
    return Startup::start(*qApp, m_main);
}

void TestStartup::defaultSetLogsIn()
{
    m_folder->addAccountSet(AppPaths::DefaultSetName);
    ScriptedPrompter prompts;
    // Answers the login alone; the comparison of m_windowsSeen shows that nothing else came up.
    const int code = runStartup([](QWidget *w) {
        if (auto *login = qobject_cast<TfrmLogin *>(w))
            login->btnLogin->click(); // admin, empty password
    });
    QCOMPARE(code, 0);
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(m_windowsSeen, QStringList{"frmLogin"});
    QCOMPARE(vars().CurDBName, AppPaths::DefaultSetName);
    QCOMPARE(vars().DBType, 326);
    QCOMPARE(vars().LoginUserCode, QString("admin"));
    QVERIFY(dm && dm->isConnected());
    QCOMPARE(dm->ADOCon().databaseName(), AppPaths::accountSetFile(AppPaths::DefaultSetName));
    // The test wrote no settings file, so the value was stored during this run.
    QCOMPARE(IniFile(AppPaths::settingsFile()).readString("SysSet", "LastLoginUser"), QString("admin"));

    // The settings are loaded and the main window shows the home page first.
    QCOMPARE(vars().HelpFileName, AppPaths::programFolder() + "Help/index.html");
    QCOMPARE(vars().AutoDir, AppPaths::programFolder() + "Backup");
    QVERIFY(m_main);
    QVERIFY(m_main->isVisible());
    QCOMPARE(m_main->MainPage->count(), 1);
    QCOMPARE(m_main->MainPage->widget(0)->objectName(), QString("frmUI"));
    QCOMPARE(m_main->MainPage->tabText(0), QString("软件首页"));
    QCOMPARE(m_main->panelText(1), QString("操作员：[admin]") + vars().LoginUserName);

    // Qt's own dialogs speak Chinese too, when the translations are installed.
    if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qt_zh_CN.qm"))
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QString("打开(&O)"));
}

void TestStartup::leavingTheLoginEnds()
{
    m_folder->addAccountSet(AppPaths::DefaultSetName);
    ScriptedPrompter prompts;
    const int code = runStartup([](QWidget *w) {
        if (auto *login = qobject_cast<TfrmLogin *>(w))
            login->close();
    });
    // Leaving the login is an ordinary end, so the code is 0 and not the 1 of a failed start.
    QCOMPARE(code, 0);
    QVERIFY(!m_main);
    QVERIFY(vars().LoginUserCode.isEmpty());
    // The connection stays open until the process ends.
    QVERIFY(dm && dm->isConnected());
}

void TestStartup::missingSetEndsBeforeTheLogin()
{
    // No account set is added to the folder, which is the case under test.
    ScriptedPrompter prompts;
    const int code = runStartup([](QWidget *w) { w->close(); });
    QCOMPARE(code, 1);
    QVERIFY(m_windowsSeen.isEmpty());
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.lastText(), QString("账套文件不存在，不能启动应用程序！请您与软件开发商联系support@vantrel.com。"));
    QCOMPARE(prompts.shown.last().caption, QString("错误提示"));
    // Start-up reads the settings file but never writes it.
    QVERIFY(!QFile::exists(AppPaths::settingsFile()));
}

void TestStartup::unreadableSettingsEndBeforeAnything()
{
    m_folder->addAccountSet(AppPaths::DefaultSetName);
    // A path that exists but cannot be read as a file (tests may run as
    // root, who reads any file whatever its mode).
    QVERIFY(QDir().mkpath(AppPaths::settingsFile()));
    ScriptedPrompter prompts;
    const int code = runStartup([](QWidget *w) { w->close(); });
    QCOMPARE(code, 1);
    QVERIFY(m_windowsSeen.isEmpty());
    // The start-up stops ahead of the data module, although a usable set is there.
    QVERIFY(!dm);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.lastText(), Startup::UnreadableSettingsText.arg(AppPaths::settingsFile()));
    QVERIFY(prompts.lastText().contains("SysSet.ini"));
}

void TestStartup::leavingTheChooserCreatesNoDataModule()
{
    // With this MultiDB value the chooser comes up ahead of the login; the tests without it go
    // straight to the login.
    writeSettings("[SysSet]\nMultiDB=929\nDBType=326\n");
    createCatalogue();
    ScriptedPrompter prompts;
    const int code = runStartup([](QWidget *w) {
        if (auto *chooser = qobject_cast<TfrmSelectDB *>(w))
            chooser->btnClose->click();
    });
    QCOMPARE(code, 0);
    QCOMPARE(m_windowsSeen, QStringList{"frmSelectDB"});
    QCOMPARE(vars().MultiDB, 929);
    QVERIFY(dm == nullptr);
}

void TestStartup::chosenSetIsOpened()
{
    writeSettings("[SysSet]\nMultiDB=929\nDBType=326\n");
    createCatalogue();
    // Both sets exist, so opening ShopA proves the choice and cannot be the default set standing
    // in.
    m_folder->addAccountSet(AppPaths::DefaultSetName);
    m_folder->addAccountSet("ShopA");
    {
        QSqlDatabase db = Connections::openSqlite("catalogue-setup", AppPaths::catalogueFile());
        Sql::exec(db, "INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES ('ShopA', '2024-01-01 00:00:00', '', '')");
    }
    Connections::remove("catalogue-setup");

    ScriptedPrompter prompts;
    const int code = runStartup([](QWidget *w) {
        if (auto *chooser = qobject_cast<TfrmSelectDB *>(w)) {
            // Selects row by row until the chooser names ShopA. If none did, the last row would
            // stay selected and the checks on the set's name would fail.
            for (int r = 0; r < chooser->rowCount(); ++r) {
                chooser->DBGrid1->selectRow(r);
                if (chooser->currentName() == "ShopA")
                    break;
            }
            chooser->btnIn->click();
        } else if (auto *login = qobject_cast<TfrmLogin *>(w)) {
            login->btnLogin->click();
        }
    });
    QCOMPARE(code, 0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(m_windowsSeen, (QStringList{"frmSelectDB", "frmLogin"}));
    QCOMPARE(vars().CurDBName, QString("ShopA"));
    QCOMPARE(dm->ADOCon().databaseName(), AppPaths::accountSetFile("ShopA"));
    QCOMPARE(vars().LoginUserCode, QString("admin"));
    // The chooser's own connection is gone.
    QVERIFY(!QSqlDatabase::contains(AccountSetCatalogue::ConnectionName));
}

// The program itself, started against a display nobody serves.
void TestStartup::unreachableDisplayEndsWithOwnMessage()
{
    // Without the variable this becomes "/vantrel"; where no such file exists the test is skipped.
    const QString program = qEnvironmentVariable("VANTREL_PROGRAM_DIR") + "/vantrel";
    if (!QFileInfo::exists(program))
        QSKIP("the program is not built");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables could lead Qt to another platform or display, and then the one set below
    // would not be tried.
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", ":4711");
    env.insert("VANTREL_HOME", m_folder->path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    QVERIFY(p.waitForFinished(30000));
    // Qt aborts the process when it finds no display. A normal exit with code 2 shows that the
    // program ended by itself, and 2 differs from the 0 and 1 of the start-up tests.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("无法连接图形显示（DISPLAY=:4711）"), qPrintable(err));
}

// The benchmarks' start-up probe on the program itself: it presses the
// login button of the painted login window and ends the program once the
// main window is painted, so it gets in only where Enter alone would.
void TestStartup::startupProbe_data()
{
    QTest::addColumn<QString>("password");
    // The steps the program must report, in this order.
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("default operator, no password")
        << QString() << QStringList{"login window painted", "logged in", "main window painted"};
    QTest::newRow("operator with a password") << "geheim" << QStringList{"login window painted", "login refused"};
}

void TestStartup::startupProbe()
{
    QFETCH(QString, password);
    QFETCH(QStringList, marks);
    const QString program = qEnvironmentVariable("VANTREL_PROGRAM_DIR") + "/vantrel";
    if (!QFileInfo::exists(program))
        QSKIP("the program is not built");
    const QString set = m_folder->addAccountSet(AppPaths::DefaultSetName);
    writeSettings("[SysSet]\nDBType=326\nFirstRun=1\n");
    // The default operator has an empty password, so the first row leaves the set as it is. The
    // second stores a hash, and the probe's login with nothing typed must then be refused.
    if (!password.isEmpty()) {
        {
            QSqlDatabase db = Connections::openSqlite("probe-setup", set);
            Sql::exec(db, "UPDATE ZlUserInfo SET UserPassWord = ? WHERE UserCode = 'admin'",
                      {MakePasswordHash(password)});
        }
        Connections::remove("probe-setup");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Needs no display, so the probe runs on a machine without one.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VANTREL_HOME", m_folder->path());
    env.insert("VANTREL_STARTUP_PROBE", "1");
    // Rules from the caller's environment could silence the lines that are read below.
    env.remove("QT_LOGGING_RULES");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QStringList seen;
    // Captures what stands between the prefix and the next colon: "vantrel.startup: logged in:"
    // gives "logged in".
    static const QRegularExpression mark("vantrel.startup: ([^:]+):");
    for (auto it = mark.globalMatch(err); it.hasNext();) {
        const QString step = it.next().captured(1);
        // Steps the row does not name are passed over, so further reports do not fail the test.
        // The named ones must each appear once and in order.
        if (marks.contains(step))
            seen << step;
    }
    QCOMPARE(seen, marks);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Applies to the refused login as well: the probe ends the program normally in both rows.
    QCOMPARE(p.exitCode(), 0);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

// Opening the program to its main window, in process and offscreen: the
// settings read, the account set connected and its settings loaded, the
// login window built and answered (its button clicked for the operator of
// the set, as the operator would), the main window built, shown and its
// home page opened and laid out. Each size of set on both engines; the
// opening reads only settings and operators, so it must not grow with the
// set.
//
// SQLite runs Startup::start itself on a program folder holding a copy of
// the set as the default account set. PostgreSQL (networked mode) first
// asks for the account set in a chooser over the server's catalogue; the
// case starts after that choice (the database named, as the chooser does)
// and runs the same steps start() runs from there.
//
// The bare side is the engine's share of the opening: connecting with the
// program's settings and reading the operators and the login row, through
// the C API. Plans (the table holds a handful of operators):
//   SQLite: SCAN ZlUserInfo, USE TEMP B-TREE FOR ORDER BY; SCAN ZlUserInfo.
//   PostgreSQL (large set): Sort (Sort Key: lower(usercode), usercode) ->
//     Seq Scan on zluserinfo (Filter: usestate = 1), 0.03 ms warm; Seq Scan
//     on zluserinfo (Filter: usestate = 1 AND lower(usercode) = 'admin'),
//     0.016 ms. The rest of the figure is building the windows, which has no
// bare counterpart; its x_bare is there to show the engine is not where the
// time goes.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "app/startup.h"
#include "app/startupmode.h"
#include "benchsets.h"
#include "common/inifile.h"
#include "data/apppaths.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "documents/billwindows.h"
#include "queries/querypickers.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

// A program folder of its own per case: settings and, for SQLite, the set.
struct ProgramFolder
{
    QTemporaryDir dir;

    explicit ProgramFolder(const QString &settings)
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        qputenv("VANTREL_HOME", QFile::encodeName(dir.path()));
        qputenv("VANTREL_KEY_FILE", QFile::encodeName(dir.filePath(QStringLiteral("settings.key"))));
        IniFile ini;
        ini.fromText(settings);
        if (!ini.saveAs(AppPaths::settingsFile()))
            throw std::runtime_error("cannot write the settings");
    }
    ~ProgramFolder() { qunsetenv("VANTREL_HOME"); }
};

// The start tip would come up over the main window once; it is not part of
// the opening.
const QString SingleUserSettings = QStringLiteral("[SysSet]\nDBType=326\nFirstRun=1\n");

QString networkedSettings()
{
    const Connections::ServerLogin login = BenchSets::pgLogin();
    return QStringLiteral("[SysSet]\nDBType=929\nFirstRun=1\n[Servercfg]\nLinkFlag=1\nServerIP=%1\nServerPort=%2\n"
                          "LoginNetName=%3\n")
        .arg(login.host)
        .arg(login.port)
        .arg(login.user);
}

// Clicks the login button of the login window as soon as it is up; a
// refused login closes the window instead, so the case ends.
class LoginAnswer : public QObject
{
public:
    LoginAnswer()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
            if (!login || !login->isVisible())
                return;
            if (login == m_clicked) {
                login->reject();
                return;
            }
            m_clicked = login;
            login->btnLogin->click();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<TfrmLogin> m_clicked;
};

// The part of Startup::start after the account set is chosen.
int openChosenSet(std::unique_ptr<TfrmMain> &main)
{
    const StartupMode mode = decideStartupMode(IniFile(AppPaths::settingsFile()));
    vars().MultiDB = mode.MultiDB;
    vars().DBType = mode.DBType;
    dm = new Tdm(qApp);
    if (dm->DataModuleCreate() != Tdm::CreateResult::Connected)
        return 1;
    return Startup::loginAndShowMain(main) ? 0 : 1;
}

// Closing is not part of the opening: it runs between the measured runs.
// The translators each start-up installs go too, or every later text
// lookup would pass through all of them.
void closeProgram(std::unique_ptr<TfrmMain> &main)
{
    main.reset();
    delete dm;
    dm = nullptr;
    qDeleteAll(qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly));
}

int openProgram(bool postgres, const QString &database, std::unique_ptr<TfrmMain> &main)
{
    vars() = ProgramVars();
    int code = 0;
    {
        LoginAnswer answer;
        if (postgres) {
            Startup::setUpApplication(*qApp);
            vars().AppPath = AppPaths::programFolder();
            vars().CurDBName = database;
            code = openChosenSet(main);
        } else {
            code = Startup::start(*qApp, main);
        }
    }
    // The first paint of the main window and its home page.
    QCoreApplication::processEvents();
    const bool opened = code == 0 && main && main->isVisible() && main->MainPage->count() == 1;
    if (!opened)
        throw std::runtime_error("the program did not open to its main window");
    return 1;
}

QString keyOf(Size size, bool postgres)
{
    return QStringLiteral("startup/%1/%2").arg(postgres ? "postgres" : "sqlite", BenchSets::sizeName(size));
}

const char *OperatorsSql = "SELECT UserCode, UserName FROM ZlUserInfo WHERE UseState = 1 ORDER BY lower(UserCode), UserCode";
const char *LoginSql = "SELECT UserCode, UserPassWord FROM ZlUserInfo WHERE UseState = 1 AND lower(UserCode) = lower(?)";

void bare(benchmark::State &state, Size size, bool postgres)
{
    if (postgres && !BenchSets::pgReady(state, size))
        return;
    const QString target = postgres ? BenchSets::pgDatabase(size) : BenchSets::sqliteFile(size);
    BenchSets::measure(state, keyOf(size, postgres), Side::Bare, [&] {
        int rows = 0;
        if (postgres) {
            BenchSets::BarePostgres db(target);
            rows += db.run(QString::fromLatin1(OperatorsSql), {});
            rows += db.run(QString::fromLatin1(LoginSql), {QStringLiteral("admin")});
        } else {
            BenchSets::BareSqlite db(target);
            rows += db.run(QString::fromLatin1(OperatorsSql), {});
            rows += db.run(QString::fromLatin1(LoginSql), {QStringLiteral("admin")});
        }
        return rows;
    });
}

void program(benchmark::State &state, Size size, bool postgres)
{
    if (postgres && !BenchSets::pgReady(state, size))
        return;
    try {
        ProgramFolder folder(postgres ? networkedSettings() : SingleUserSettings);
        if (!postgres
            && !QFile::copy(BenchSets::sqliteFile(size), AppPaths::accountSetFile(AppPaths::DefaultSetName)))
            throw std::runtime_error("cannot copy the set");
        std::unique_ptr<TfrmMain> main;
        BenchSets::measureWithReset(
            state, keyOf(size, postgres), Side::Program, [&] { closeProgram(main); },
            [&] { return openProgram(postgres, BenchSets::pgDatabase(size), main); });
        closeProgram(main);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What main installs besides the dialogs (messages go to the log here).
    ProcessWaitIndicator::install();
    BillWindows::install();
    QueryPickers::install();
    BenchSets::registerSized(QStringLiteral("BM_Startup_Bare_SQLite"),
                             [](benchmark::State &s, Size size) { bare(s, size, false); });
    BenchSets::registerSized(QStringLiteral("BM_Startup_Program_SQLite"),
                             [](benchmark::State &s, Size size) { program(s, size, false); });
    if (BenchSets::postgresWanted()) {
        BenchSets::registerSized(QStringLiteral("BM_Startup_Bare_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { bare(s, size, true); });
        BenchSets::registerSized(QStringLiteral("BM_Startup_Program_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { program(s, size, true); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

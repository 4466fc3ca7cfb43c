// Opening the program to its main window.
//
// A fresh process, as the operator waits for it: the program (the build's
// own vantrel) started on a program folder holding a copy of the set as the
// default account set, offscreen, with the start-up probe on
// (VANTREL_STARTUP_PROBE, see app/startuptrace.h: it presses the login
// button of the login window once it is painted, the password box empty as
// for the default operator, and ends the program once the main window is
// painted). Two figures from the monotonic clock: from just before the exec
// to the login window painted, and from there to the main window painted
// with its home page. Each repetition is the mean of five launches after an
// untimed one. The bare side of the first is the floor of any Qt Widgets
// program here: a small program of the benchmarks (vantrel-bench-window)
// that shows a dialog with a label and a button the same way. The second
// has no bare side. SQLite only: the networked mode starts with the
// account-set chooser, which the probe does not answer.
// $VANTREL_BENCH_PROGRAM names another build's program to time instead (a
// before and after of a change, run one after the other).
//
// In process and offscreen: the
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

#include <chrono>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "app/startup.h"
#include "app/startupmode.h"
#include "app/startuptrace.h"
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

// --- a fresh process ---------------------------------------------------------

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The monotonic times of one launch: started, login (or first) window
// painted, main window painted (0 for a program without one).
struct Launch
{
    qint64 started = 0;
    qint64 loginPainted = 0;
    qint64 mainPainted = 0;
};

Launch launch(const QString &program, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_HOME"), home);
    env.insert(QStringLiteral("VANTREL_KEY_FILE"), QDir(home).filePath(QStringLiteral("settings.key")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(StartupTrace::ProbeVariable), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(program);
    Launch l;
    l.started = monotonicNs();
    process.start();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("the program did not end by itself: " + process.readAllStandardError().toStdString());
    }
    const QString err = QString::fromUtf8(process.readAllStandardError());
    static const QRegularExpression painted(QStringLiteral(R"((login|main) window painted: .*\(monotonic (\d+) ns\))"));
    for (auto it = painted.globalMatch(err); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.captured(1) == QLatin1String("login") ? l.loginPainted : l.mainPainted) = m.captured(2).toLongLong();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || l.loginPainted == 0)
        throw std::runtime_error("the program did not open: " + err.toStdString());
    return l;
}

enum class Span { ToLogin, LoginToMain, FloorToWindow };

void processCase(benchmark::State &state, Size size, Span span)
{
    try {
        ProgramFolder folder(SingleUserSettings);
        if (!QFile::copy(BenchSets::sqliteFile(size), AppPaths::accountSetFile(AppPaths::DefaultSetName)))
            throw std::runtime_error("cannot copy the set");
        const QString program = span == Span::FloorToWindow
                                    ? QStringLiteral(VANTREL_BENCH_WINDOW)
                                    : qEnvironmentVariable("VANTREL_BENCH_PROGRAM", QStringLiteral(VANTREL_BENCH_PROGRAM));
        const QString home = folder.dir.path();
        launch(program, home); // the files in the page cache, as for every later start
        for (auto _ : state) {
            const Launch l = launch(program, home);
            if (span == Span::LoginToMain && l.mainPainted == 0)
                throw std::runtime_error("the main window was not painted");
            const qint64 spent = span == Span::LoginToMain ? l.mainPainted - l.loginPainted : l.loginPainted - l.started;
            state.SetIterationTime(double(spent) / 1e9);
        }
        const QString key = QStringLiteral("process/sqlite/") + BenchSets::sizeName(size);
        if (span != Span::LoginToMain)
            BenchSets::labelSide(state, key, span == Span::FloorToWindow ? Side::Bare : Side::Program);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void registerProcessCase(const char *name, Span span)
{
    for (const Size size : BenchSets::sizes()) {
        const std::string full = std::string(name) + "/" + BenchSets::sizeName(size).toStdString();
        benchmark::RegisterBenchmark(full.c_str(), [size, span](benchmark::State &state) { processCase(state, size, span); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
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
    registerProcessCase("BM_StartupProcessBare_ToLogin_SQLite", Span::FloorToWindow);
    registerProcessCase("BM_StartupProcess_ToLogin_SQLite", Span::ToLogin);
    registerProcessCase("BM_StartupProcess_LoginToMain_SQLite", Span::LoginToMain);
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

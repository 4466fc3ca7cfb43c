#include "app/startup.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTranslator>

#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "app/frmnetconfig.h"
#include "app/frmselectdb.h"
#include "app/programtitle.h"
#include "app/startupmode.h"
#include "app/startuptrace.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "common/plaintextlabels.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"

namespace Startup {

namespace {

// Qt's own texts (standard buttons, input boxes) in Chinese.
void installQtTranslation(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

namespace {

QtMessageHandler s_handlerBeforeGuard = nullptr;

void displayFailure(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        // Qt's own warning names the display and the cause; it goes out as usual.
        if (s_handlerBeforeGuard)
            s_handlerBeforeGuard(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "vantrel: 无法连接图形显示（DISPLAY=%s），程序无法启动。\n", display.constData());
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

DisplayGuard::DisplayGuard()
{
    s_handlerBeforeGuard = qInstallMessageHandler(displayFailure);
}

void DisplayGuard::release()
{
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(s_handlerBeforeGuard);
}

void setUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("vantrel"));
    QApplication::setApplicationDisplayName(ProgramTitle);

    // The icon theme is looked up in the system's data folders, whatever the
    // desktop (or its absence) tells Qt.
    QStringList iconPaths = QIcon::themeSearchPaths();
    const QStringList systemPaths = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                              QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString &path : systemPaths) {
        if (!iconPaths.contains(path))
            iconPaths << path;
    }
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
    // Names and cell texts on labels and in tooltips are never read as markup.
    PlainTextLabels::install(app);

    // One locale for the whole process, whatever the desktop says. Dates and
    // times are still formatted only through Dates with fixed formats; the
    // locale serves the widgets' number input and Qt's own texts.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installQtTranslation(app);
}

int start(QApplication &app, std::unique_ptr<TfrmMain> &main)
{
    setUpApplication(app);
    StartupTrace::mark("application set up");

    vars().AppPath = AppPaths::programFolder();

    // The settings file is only read here; the data module creates it. One
    // that exists but cannot be read must not silently become the defaults
    // (the single-user set) of a networked installation.
    const IniFile settings(AppPaths::settingsFile());
    if (settings.isUnreadable()) {
        ShowError(UnreadableSettingsText.arg(settings.path()));
        return 1;
    }
    const StartupMode mode = decideStartupMode(settings);
    vars().MultiDB = mode.MultiDB;
    vars().DBType = mode.DBType;
    if (!mode.knownDbType()) {
        ShowError(QStringLiteral("系统设置文件SysSet.ini中的DBType值（%1）无效，只能是326（单机版）或929（网络版）。")
                      .arg(mode.DBType));
        return 1;
    }

    if (mode.showChooser) {
        bool chosen = false;
        {
            TfrmSelectDB chooser;
            if (chooser.terminationRequested())
                return 1;
            chooser.exec();
            chosen = chooser.CanLogin();
        }
        if (!chosen)
            return 0;
    } else {
        vars().CurDBName = AppPaths::DefaultSetName;
    }

    dm = new Tdm(&app);
    const Tdm::CreateResult created = dm->DataModuleCreate();
    StartupTrace::mark("account set opened, settings loaded");
    switch (created) {
    case Tdm::CreateResult::Connected:
        break;
    case Tdm::CreateResult::NetworkedFailed: {
        // The saved configuration takes effect at the next start.
        TfrmNetConfig config;
        config.exec();
        return 1;
    }
    default:
        return 1;
    }

    loginAndShowMain(main);
    return 0;
}

bool loginAndShowMain(std::unique_ptr<TfrmMain> &main)
{
    bool loggedIn = false;
    {
        TfrmLogin login;
        StartupTrace::loginWindowShowing(&login, login.btnLogin);
        login.exec();
        loggedIn = login.CanLogin();
    }
    if (!loggedIn)
        return false;
    StartupTrace::mark("logged in");

    main = std::make_unique<TfrmMain>();
    // Filling the screen also where no window manager maximises.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    main->showHomePage();
    StartupTrace::mainWindowShowing(main.get());
    return true;
}

int run(QApplication &app)
{
    std::unique_ptr<TfrmMain> main;
    const int code = start(app, main);
    if (!main)
        return code;
    // Runs until the main window closes.
    return app.exec();
}

} // namespace Startup

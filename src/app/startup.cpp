#include "app/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTranslator>

#include "app/accountsets.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "app/frmnetconfig.h"
#include "app/frmselectdb.h"
#include "app/installsettings.h"
#include "app/programtitle.h"
#include "app/serverlogin.h"
#include "app/startupmode.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/serverconfig.h"
#include "data/tdm.h"

namespace Startup {

namespace {

enum class DataModuleOutcome { Connected, FailedSingleUser, FailedNetworked };

// Connects the data module to the chosen account set and tells the
// operator when that fails (in the networked mode followed by the server
// configuration). Tdm::DataModuleCreate does the same, together with the
// address lookup and the settings load: this function gives way to it.
DataModuleOutcome openDataModule(Tdm &module)
{
    const QString setName = vars().CurDBName.trimmed();
    if (vars().DBType == DbTypes::Networked) {
        try {
            const ServerConfig config = ServerConfig::read(IniFile(AppPaths::settingsFile()));
            Connections::openPostgres(Tdm::ConnectionName, serverLoginFromConfig(config), setName);
            module.useConnection(Tdm::ConnectionName);
            return DataModuleOutcome::Connected;
        } catch (const DbError &e) {
            ShowError(QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。\n") + e.message());
            TfrmNetConfig config;
            config.exec();
            return DataModuleOutcome::FailedNetworked;
        }
    }
    const QString file = AppPaths::accountSetFile(setName);
    if (!AccountSetNames::isSafeFileName(setName) || !QFileInfo(file).isFile()) {
        ShowError(Tdm::MissingFileText + InstallSettings::supportAddress() + QStringLiteral("。"));
        return DataModuleOutcome::FailedSingleUser;
    }
    try {
        Connections::openSqlite(Tdm::ConnectionName, file);
        module.useConnection(Tdm::ConnectionName);
        return DataModuleOutcome::Connected;
    } catch (const DbError &e) {
        ShowError(e.message());
        return DataModuleOutcome::FailedSingleUser;
    }
}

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

    // One locale for the whole process, whatever the desktop says. Dates and
    // times are still formatted only through Dates with fixed formats; the
    // locale serves the widgets' number input and Qt's own texts.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installQtTranslation(app);
}

int start(QApplication &app, std::unique_ptr<TfrmMain> &main)
{
    setUpApplication(app);

    vars().AppPath = AppPaths::programFolder();

    // The settings file is only read here; the data module creates it.
    const StartupMode mode = decideStartupMode(IniFile(AppPaths::settingsFile()));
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
    if (openDataModule(*dm) != DataModuleOutcome::Connected)
        return 1;
    // The company data and the settings; a failure is told and the login
    // still follows.
    vars().HelpFileName = vars().AppPath + AppPaths::HelpFile;
    try {
        dm->InitVar();
    } catch (const DbError &e) {
        ShowError(e.message());
    }

    bool loggedIn = false;
    {
        TfrmLogin login;
        login.exec();
        loggedIn = login.CanLogin();
    }
    if (!loggedIn)
        return 0;

    main = std::make_unique<TfrmMain>();
    // Filling the screen also where no window manager maximises.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    main->showHomePage();
    return 0;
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

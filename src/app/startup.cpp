#include "app/startup.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include "data/apppaths.h"
#include "data/programvars.h"

namespace Startup {

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int run(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("vantrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel库存管理软件简易版"));
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
    vars().AppPath = AppPaths::programFolder();
    return 0;
}

} // namespace Startup

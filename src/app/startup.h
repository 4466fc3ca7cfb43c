#pragma once

#include <memory>

#include <QString>

class QApplication;
class TfrmMain;

// The program's entry: fixed formats, mode, account set, data module, login,
// main window, message loop.
namespace Startup {

// True when Qt can open windows: a display, or a platform chosen explicitly.
bool displayAvailable();

// Held while the application object is created: when Qt gives up on the
// display (set, but not reachable), the program ends with its own message
// and status 2 instead of an abort.
class DisplayGuard
{
public:
    DisplayGuard();
    ~DisplayGuard() { release(); }
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;
    void release();

private:
    bool m_active = true;
};

// Names, icon theme, font, plain-text labels and tooltips, locale and Qt's
// own Chinese texts.
void setUpApplication(QApplication &app);

// Runs the start-up up to the main window: on success 'main' holds it,
// shown with the home page as its first tab; otherwise the exit code comes
// back and 'main' stays empty.
// Shown (with the file's path) when SysSet.ini exists but cannot be read.
inline const QString UnreadableSettingsText =
    QStringLiteral("无法读取系统设置文件“%1”，程序不能启动。请检查该文件是否存在读取权限或已损坏。");

int start(QApplication &app, std::unique_ptr<TfrmMain> &main);

// The last steps of start(): the login window, then the main window with its
// home page. False when the operator did not log in.
bool loginAndShowMain(std::unique_ptr<TfrmMain> &main);

// Runs the start-up and the message loop; returns the exit code.
int run(QApplication &app);

} // namespace Startup

#pragma once

#include <QLoggingCategory>

class QPushButton;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Marks of the start-up on the logging category "vantrel.startup" (debug,
// off unless asked for): each step with the milliseconds since main() began
// and the monotonic clock in nanoseconds, to see where an opening spends its
// time:
//   QT_LOGGING_RULES="vantrel.startup.debug=true" ./vantrel
// A window's "painted" mark comes when its first paint after being shown is
// done.
//
// VANTREL_STARTUP_PROBE=1 is the start-up benchmark's switch: the marks go
// on, the login window's own login button is pressed once the window is
// painted, as an operator pressing Enter would, and the program ends once
// the main window is painted. The password box stays as the program shows
// it (empty), so the probe logs in only where Enter alone would; it reads no
// password from anywhere. A refused login ends the program.
namespace StartupTrace {

inline constexpr char ProbeVariable[] = "VANTREL_STARTUP_PROBE";

// At the start of main().
void begin();
bool probing();
void mark(const char *step);

// Before the login window's modal loop: marks its first paint and, when
// probing, presses 'loginButton' then.
void loginWindowShowing(QWidget *login, QPushButton *loginButton);
// After the main window is shown with its home page: marks its first paint
// and, when probing, ends the program then.
void mainWindowShowing(QWidget *main);

} // namespace StartupTrace

/*
 * Starts the program: it checks for a display, creates the application object, installs the
 * prompter and other services, and returns the result of Startup::run() as exit code.
 */
#include <cstdio>

#include <QApplication>

#include "app/startup.h"
#include "app/startuptrace.h"
#include "common/prompter.h"
#include "common/widgetprompter.h"
#include "data/frmprocess.h"
#include "documents/billwindows.h"
#include "queries/querypickers.h"

int main(int argc, char *argv[])
{
    StartupTrace::begin();
    if (!Startup::displayAvailable()) {
        std::fputs("vantrel: 没有可用的图形显示（DISPLAY 未设置），程序无法启动。\n", stderr);
        return 2;
    }
    Startup::DisplayGuard displayGuard;
    QApplication app(argc, argv);
    displayGuard.release();
    StartupTrace::mark("application object created");
    // The operator answers through real dialogs; tests install their own.
    WidgetPrompter prompter;
    setPrompter(&prompter);
    ProcessWaitIndicator::install();
    BillWindows::install();
    QueryPickers::install();
    const int code = Startup::run(app);
    // The prompter is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    setPrompter(nullptr);
    return code;
}

#include <cstdio>

#include <QApplication>

#include "app/startup.h"
#include "common/prompter.h"
#include "common/widgetprompter.h"
#include "data/frmprocess.h"

int main(int argc, char *argv[])
{
    if (!Startup::displayAvailable()) {
        std::fputs("vantrel: 没有可用的图形显示（DISPLAY 未设置），程序无法启动。\n", stderr);
        return 2;
    }
    Startup::DisplayGuard displayGuard;
    QApplication app(argc, argv);
    displayGuard.release();
    // The operator answers through real dialogs; tests install their own.
    WidgetPrompter prompter;
    setPrompter(&prompter);
    ProcessWaitIndicator::install();
    const int code = Startup::run(app);
    setPrompter(nullptr);
    return code;
}

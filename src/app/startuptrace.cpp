#include "app/startuptrace.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

// Debug output off unless the rules or the probe turn it on.
QLoggingCategory &startupCategory()
{
    static QLoggingCategory category("vantrel.startup", QtWarningMsg);
    return category;
}

} // namespace

const QLoggingCategory &lcStartup()
{
    return startupCategory();
}

namespace StartupTrace {

namespace {

qint64 s_begin = 0;
bool s_probing = false;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs 'done' once the next paint of 'window' is over: the window paints
// with its children in one pass, and a zero timer comes after that pass.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<void()> done)
        : QObject(window)
        , m_done(std::move(done))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, m_done);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

} // namespace

void begin()
{
    s_begin = nowNs();
    s_probing = qEnvironmentVariableIntValue(ProbeVariable) == 1;
    if (s_probing)
        startupCategory().setEnabled(QtDebugMsg, true);
    mark("main entered");
}

bool probing()
{
    return s_probing;
}

void mark(const char *step)
{
    const qint64 now = nowNs();
    qCDebug(lcStartup, "%s: %.1f ms (monotonic %lld ns)", step, double(now - s_begin) / 1e6, now);
}

void loginWindowShowing(QWidget *login, QPushButton *loginButton)
{
    if (!lcStartup().isDebugEnabled())
        return;
    mark("login window built");
    const QPointer<QPushButton> button(loginButton);
    const QPointer<QWidget> window(login);
    new FirstPaint(login, [button, window] {
        mark("login window painted");
        if (!s_probing || !button)
            return;
        // A refused login keeps the window up behind its message; the probe
        // then ends the program rather than wait for an answer nobody gives.
        QTimer::singleShot(0, [window] {
            if (window && window->isVisible()) {
                mark("login refused");
                QCoreApplication::exit(1);
            }
        });
        button->click();
    });
}

void mainWindowShowing(QWidget *main)
{
    if (!lcStartup().isDebugEnabled())
        return;
    mark("main window built");
    new FirstPaint(main, [] {
        mark("main window painted");
        if (s_probing)
            QCoreApplication::exit(0); // not quit(): that asks the main window to close
    });
}

} // namespace StartupTrace

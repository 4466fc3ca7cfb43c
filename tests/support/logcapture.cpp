/*
 * Swaps Qt's message handler for a static function that keeps the messages of one category. The
 * handler gets no object pointer from Qt, so s_current tells it which capture is live; the
 * destructor restores both the handler and that pointer.
 */
#include "support/logcapture.h"

#include <QLoggingCategory>

static LogCapture *s_current = nullptr;

LogCapture::LogCapture(const char *category)
    : m_category(category)
    , m_outer(s_current)
{
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_current = m_outer;
}

bool LogCapture::has(const QStringList &parts) const
{
    for (const QString &m : m_messages) {
        bool all = true;
        for (const QString &p : parts)
            all = all && m.contains(p);
        if (all)
            return true;
    }
    return false;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *c = s_current;
    // The category may be null, and it is compared by its text, not its address.
    if (c && context.category && c->m_category == context.category) {
        c->m_messages << message;
        return;
    }
    if (c && c->m_previous)
        c->m_previous(type, context, message);
}

#pragma once

#include <QStringList>
#include <QtMessageHandler>

// Collects the messages of one logging category while it lives; messages of
// other categories go on to the previous handler.
class LogCapture
{
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const { return m_messages; }
    // True when one message contains every one of 'parts'.
    bool has(const QStringList &parts) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QByteArray m_category;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr;
};

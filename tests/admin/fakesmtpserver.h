#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>

// Just enough of an SMTP server on 127.0.0.1 to take one mail: 220 greeting,
// EHLO/HELO 250, MAIL/RCPT 250, DATA 354 up to the "." line, QUIT 221.
// No STARTTLS and no AUTH are offered. It can be told to fall silent at the
// end of the message or at QUIT.
class FakeSmtpServer : public QObject
{
    Q_OBJECT

public:
    struct Mail
    {
        QByteArray from;    // the MAIL FROM argument
        QStringList rcpt;   // the RCPT TO arguments
        QByteArray data;    // the message, dot-stuffing undone, CRLF kept
    };

    FakeSmtpServer();
    quint16 port() const { return m_server.serverPort(); }
    QList<Mail> mails;
    // False: the end of a message is taken and never answered.
    bool answersMessage = true;
    // False: QUIT is taken and never answered, and the connection stays open.
    bool answersQuit = true;
    int connections = 0;
    // The commands received, in order (QUIT included).
    QList<QByteArray> commands;

    // A port on 127.0.0.1 with nobody listening.
    static quint16 closedPort();

    // Parts of a received message.
    static QByteArray header(const QByteArray &message, const QByteArray &name);
    static QString decodedSubject(const QByteArray &message);
    static QString decodedBody(const QByteArray &message);

signals:
    void mailReceived();

private:
    void serve(QTcpSocket *socket);
    QTcpServer m_server;
};

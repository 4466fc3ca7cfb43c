/*
 * Plays the server side of an SMTP conversation, driven by socket signals, so the thread's event
 * loop must run for anything to be answered. Each connection has its own session state, while
 * mails, commands and the connection count are shared by them all. serve() reads line by line and
 * switches between command and message mode. The static functions pick a received message apart
 * again.
 */
#include "fakesmtpserver.h"

#include <QRegularExpression>
#include <QTcpSocket>

FakeSmtpServer::FakeSmtpServer()
{
    // Port 0 lets the system choose a free port, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

quint16 FakeSmtpServer::closedPort()
{
    // Binding to port 0 finds a free port; closing the probe leaves it without a listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void FakeSmtpServer::serve(QTcpSocket *socket)
{
    // The state must outlast this call, so the readyRead handler shares its ownership.
    struct Session
    {
        bool inData = false;
        Mail mail;
    };
    ++connections;
    auto session = std::make_shared<Session>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, session] {
        // A command split over several packets stays buffered until its line end arrives.
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            // Checked before the commands, so a message line reading "QUIT" is stored as text and
            // not recorded as a command.
            if (session->inData) {
                if (line == ".\r\n") {
                    session->inData = false;
                    // A message left unanswered is neither added to mails nor signalled.
                    if (!answersMessage)
                        continue;
                    mails << session->mail;
                    socket->write("250 2.0.0 queued\r\n");
                    emit mailReceived();
                } else {
                    // The sender doubles a leading dot, so "..x" is stored as ".x".
                    session->mail.data += line.startsWith("..") ? line.mid(1) : line;
                }
                continue;
            }
            // Upper-cases the arguments too, so recorded commands hold addresses in capitals; the
            // mail takes its addresses from the original line.
            const QByteArray command = line.trimmed().toUpper();
            commands << command;
            if (command.startsWith("EHLO")) {
                socket->write("250-fake.local\r\n250 8BITMIME\r\n");
            } else if (command.startsWith("HELO") || command.startsWith("RSET") || command.startsWith("NOOP")) {
                socket->write("250 OK\r\n");
            } else if (command.startsWith("MAIL FROM:")) {
                // Starts afresh, so a second mail on the same connection does not inherit the
                // recipients of the first.
                session->mail = Mail();
                session->mail.from = line.trimmed().mid(10).trimmed();
                socket->write("250 OK\r\n");
            } else if (command.startsWith("RCPT TO:")) {
                session->mail.rcpt << QString::fromUtf8(line.trimmed().mid(8).trimmed());
                socket->write("250 OK\r\n");
            } else if (command == "DATA") {
                session->inData = true;
                socket->write("354 go ahead\r\n");
            } else if (command == "QUIT") {
                if (answersQuit) {
                    socket->write("221 bye\r\n");
                    socket->disconnectFromHost();
                }
            } else {
                // STARTTLS and AUTH end up here as well.
                socket->write("502 not here\r\n");
            }
        }
    });
    socket->write("220 fake.local ESMTP\r\n");
}

QByteArray FakeSmtpServer::header(const QByteArray &message, const QByteArray &name)
{
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    // Unfold continuation lines first.
    const QList<QByteArray> lines = QByteArray(head).replace("\r\n ", " ").split('\n');
    for (const QByteArray &line : lines) {
        // The colon keeps "Subject" from matching a longer name that starts with it; trimming also
        // removes the CR that the split leaves.
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

QString FakeSmtpServer::decodedSubject(const QByteArray &message)
{
    // Encoded words are joined without the blanks between them, which undoes the splitting of a
    // long subject. A subject without such words gives an empty text.
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"));
    QString text;
    auto it = word.globalMatch(QString::fromLatin1(header(message, "Subject")));
    while (it.hasNext())
        text += QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
    return text;
}

QString FakeSmtpServer::decodedBody(const QByteArray &message)
{
    // The four bytes skipped are the blank line's CRLF CRLF; what follows is taken as one base64
    // text broken into lines.
    const QByteArray body = message.mid(message.indexOf("\r\n\r\n") + 4);
    return QString::fromUtf8(QByteArray::fromBase64(QByteArray(body).replace("\r\n", "")));
}

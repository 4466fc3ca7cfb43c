#pragma once

#include <chrono>
#include <thread>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

class IniFile;

// Where the feedback mail goes: section [Mail] of SysSet.ini. The program
// has no built-in account, server or mailbox; until the installation sets
// Host, Sender and Recipient the mail cannot be sent. The password is
// stored encrypted (SecretBox); a plain one typed into the file by hand is
// used and replaced by its encrypted form the next time it is read.
struct MailSettings
{
    static inline const QString Section = QStringLiteral("Mail");
    static constexpr int DefaultPort = 25;

    QString Host;
    int Port = DefaultPort;
    QString User;
    QString Password; // plain text in memory only
    QString Sender;    // the sending account's own address
    QString Recipient; // the support mailbox
    // Set by read() when the stored password could not be decrypted (the
    // settings file copied from another user or computer, or a damaged key
    // file): what the operator must be told. Nothing is sent then.
    QString passwordProblem;

    bool isConfigured() const;

    static MailSettings read(const IniFile &ini);
    // Writes every key, the password encrypted; false when no key for the
    // encryption could be made (nothing is then written in the clear).
    bool write(IniFile &ini) const;

    // The settings of vars().AppPath's SysSet.ini.
    static MailSettings load();
};

// The operator's report as the window gathered it.
struct FeedbackForm
{
    QString email;
    QString qq;
    QString company;
    QString phone;
    QString text;
};

namespace FeedbackMail {

inline const QString Subject = QStringLiteral("Vantrel软件用户问题反馈");
inline const QString NotConfigured =
    QStringLiteral("尚未设置问题反馈的邮件服务器，不能发送。请在程序目录的 SysSet.ini 中的 [Mail] 节设置 "
                   "Host（邮件服务器）、Port（端口，默认 25）、User、Password（发信帐号）、Sender（发件人地址）"
                   "和 Recipient（收件人地址）。");

// One plain mail address (local@domain), nothing else: no name, no list,
// no spaces or line breaks.
bool isSingleAddress(const QString &text);

// The HTML body: every value trimmed and escaped, line breaks kept.
QString htmlBody(const FeedbackForm &form);

// A header value in RFC 2047 encoded words (UTF-8, Base64), folded.
QByteArray encodeHeader(const QString &text);

// The whole message, CRLF line ends. Reply-To is the operator's address
// when it is one valid address.
QByteArray buildMessage(const MailSettings &settings, const FeedbackForm &form,
                        const QDateTime &now = QDateTime::currentDateTime());

// How long a send may take, connecting and closing included.
inline constexpr std::chrono::milliseconds TimeLimit = std::chrono::seconds(120);

// Sends over SMTP (STARTTLS when the server offers it) and blocks until
// done, at most 'limit'; an empty text on success, otherwise what went
// wrong. A message the server accepted counts as sent, whatever becomes of
// the closing exchange.
QString send(const MailSettings &settings, const QByteArray &message,
             std::chrono::milliseconds limit = TimeLimit);

} // namespace FeedbackMail

// Sends one message on a worker thread and reports back in the thread of
// this object, so the window keeps painting and answering meanwhile.
class MailDelivery : public QObject
{
    Q_OBJECT

public:
    explicit MailDelivery(QObject *parent = nullptr);
    // Waits for a send still under way.
    ~MailDelivery() override;

    // False when a send is still under way.
    bool start(const MailSettings &settings, const QByteArray &message,
               std::chrono::milliseconds limit = FeedbackMail::TimeLimit);
    bool isBusy() const { return m_busy; }

signals:
    // 'error' is empty on success.
    void finished(const QString &error);

private:
    std::thread m_worker;
    bool m_busy = false;
};

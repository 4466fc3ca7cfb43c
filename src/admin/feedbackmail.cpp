/*
 * Turns the operator's report into an HTML mail and sends it over SMTP with libcurl, using the
 * account in the settings file. MailSettings supplies the account, buildMessage() makes the
 * complete text, and send() checks the settings, runs one transfer and returns an empty text or
 * the reason for failure. MailDelivery calls send() on a worker thread with its own copies of
 * settings and message. The result is queued back to the object's thread, where the worker is
 * joined, the busy flag cleared and finished() emitted; the worker itself never touches that flag.
 */
#include "admin/feedbackmail.h"

#include <sys/socket.h>

#include <QMetaObject>
#include <QRegularExpression>
#include <QUuid>

#include "common/curlapi.h"
#include "common/inifile.h"
#include "common/secretbox.h"
#include "data/apppaths.h"
#include "data/programvars.h"
#include "data/syssettings.h"

namespace {

// While vars().AppPath is still empty, the program folder is used in its place.
QString settingsPath()
{
    const QString appPath = vars().AppPath.isEmpty() ? AppPaths::programFolder() : vars().AppPath;
    return SysSettings::settingsFile(appPath);
}

// Serves the mail headers as well as the sender and recipient given to libcurl, so both carry the
// same form of the address.
QByteArray angleAddress(const QString &address)
{
    return '<' + address.trimmed().toUtf8() + '>';
}

QString domainOf(const QString &address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    return at < 0 ? QStringLiteral("localhost") : address.mid(at + 1).trimmed();
}

// MIME allows at most 76 characters in a Base64 line. For example, 100 bytes encode to 136
// characters and come out as lines of 76 and 60; empty data gives no line at all.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

// Feeds the message to libcurl piece by piece.
struct Payload
{
    // Borrowed, not owned: the array must stay alive and unchanged until the transfer has ended.
    const QByteArray *data;
    qsizetype offset = 0;
};

// Called by libcurl until it returns 0, which marks the end of the message. With 20000 bytes and
// room for 16384, the calls return 16384, 3616 and then 0; offset carries the position from one
// call to the next.
size_t readPayload(char *buffer, size_t size, size_t count, void *user)
{
    auto *payload = static_cast<Payload *>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = qMin(room, payload->data->size() - payload->offset);
    if (n <= 0)
        return 0;
    memcpy(buffer, payload->data->constData() + payload->offset, size_t(n));
    payload->offset += n;
    return size_t(n);
}

// libcurl says QUIT when the handle is cleaned up and then waits for the
// answer for up to two minutes, outside its time limit, although the
// message was accepted or refused before. The socket stops reading first:
// QUIT still goes out, and its answer, or none, holds nothing up.
void stopReading(const CurlApi *api, CURL *curl)
{
    // After a failed connection there is no active socket, and nothing is shut down.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (api->easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
        ::shutdown(socket, SHUT_RD);
}

} // namespace

// Only what a send cannot do without is asked for. The port has a default, and an empty User means
// sending without a login.
bool MailSettings::isConfigured() const
{
    return !Host.trimmed().isEmpty() && !Sender.trimmed().isEmpty() && !Recipient.trimmed().isEmpty();
}

MailSettings MailSettings::read(const IniFile &ini)
{
    MailSettings s;
    s.Host = ini.readString(Section, QStringLiteral("Host")).trimmed();
    s.Port = ini.readInteger(Section, QStringLiteral("Port"), DefaultPort);
    s.User = ini.readString(Section, QStringLiteral("User")).trimmed();
    const QString stored = ini.readString(Section, QStringLiteral("Password"));
    // A plain password is used as it stands and a protected one is decrypted. If that fails,
    // Password stays empty and passwordProblem is set, which makes send() stop before it connects.
    if (!SecretBox::isProtected(stored)) {
        s.Password = stored;
    } else if (const std::optional<QString> plain = SecretBox::unprotect(stored)) {
        s.Password = *plain;
    } else {
        // A problem with the key itself is the more exact reason, so its text replaces the general
        // advice to enter the password again.
        const QString keyProblem = SecretBox::keyProblem();
        s.passwordProblem = QStringLiteral("邮件设置中保存的发信密码无法解密，不能发送。")
            + (keyProblem.isEmpty() ? QStringLiteral("设置文件可能是从其他用户或其他电脑复制来的："
                                                     "请在程序目录的 SysSet.ini 中的 [Mail] 节重新输入 Password。")
                                    : keyProblem);
    }
    s.Sender = ini.readString(Section, QStringLiteral("Sender")).trimmed();
    s.Recipient = ini.readString(Section, QStringLiteral("Recipient")).trimmed();
    return s;
}

bool MailSettings::write(IniFile &ini) const
{
    // Encryption comes first so that a failure returns before any key has been changed. Calling
    // ini.save() is left to the caller.
    const std::optional<QString> password = SecretBox::protect(Password);
    if (!password)
        return false;
    ini.writeString(Section, QStringLiteral("Host"), Host.trimmed());
    ini.writeInteger(Section, QStringLiteral("Port"), Port);
    ini.writeString(Section, QStringLiteral("User"), User.trimmed());
    ini.writeString(Section, QStringLiteral("Password"), *password);
    ini.writeString(Section, QStringLiteral("Sender"), Sender.trimmed());
    ini.writeString(Section, QStringLiteral("Recipient"), Recipient.trimmed());
    return true;
}

MailSettings MailSettings::load()
{
    IniFile ini(settingsPath());
    // The settings are read before the password is sealed, so the returned copy holds the plain
    // text either way. When protect() fails, the file stays as it was and the mail can still be
    // sent.
    const MailSettings s = read(ini);
    const QString stored = ini.readString(Section, QStringLiteral("Password"));
    if (!stored.isEmpty() && !SecretBox::isProtected(stored)) {
        // Typed into the file by hand: keep it only in encrypted form.
        if (const std::optional<QString> sealed = SecretBox::protect(stored)) {
            ini.writeString(Section, QStringLiteral("Password"), *sealed);
            ini.save();
        }
    }
    return s;
}

namespace FeedbackMail {

bool isSingleAddress(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(
        R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$)"));
    return text.size() <= 254 && address.match(text).hasMatch();
}

QString htmlBody(const FeedbackForm &form)
{
    // Escaping must come before the <br> tags are put in, or they would be escaped too. CRLF is
    // reduced to one line feed first, so it gives one break, not two: "a<b\r\nc" becomes
    // "a&lt;b<br>c".
    const auto html = [](const QString &value) {
        QString text = value.trimmed().toHtmlEscaped();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        return text.replace(QLatin1String("\n"), QLatin1String("<br>"));
    };
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                          "</head><body>")
           + QStringLiteral("用户邮件：") + html(form.email) + QStringLiteral("<br>")
           + QStringLiteral("QQ号码:") + html(form.qq) + QStringLiteral("<br>")
           + QStringLiteral("公司名称:") + html(form.company) + QStringLiteral("<br>")
           + QStringLiteral("联系电话：") + html(form.phone) + QStringLiteral("<br>")
           + QStringLiteral("反馈问题：") + html(form.text)
           + QStringLiteral("</body></html>");
}

QByteArray encodeHeader(const QString &text)
{
    // Encoded words of at most 75 characters: 45 bytes of UTF-8 each,
    // never splitting a character.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one step of two units, because half a pair has no UTF-8
        // form of its own.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        // 45 bytes become 60 Base64 characters, and the 12 around them make 72, within the limit
        // of 75. Twenty Chinese characters of 3 bytes each therefore fill one word with 15 and a
        // second with 5.
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
        i += length;
    }
    // Empty text still yields one empty encoded word, so the header is not left without a value.
    if (!chunk.isEmpty() || words.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray &word : std::as_const(words)) {
        // A continuation line of a header must begin with a space. Mail readers drop the white
        // space between neighbouring encoded words, so the text joins up again.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return out;
}

QByteArray buildMessage(const MailSettings &settings, const FeedbackForm &form, const QDateTime &now)
{
    QByteArray m;
    m += "Date: " + now.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "From: " + angleAddress(settings.Sender) + "\r\n";
    m += "To: " + angleAddress(settings.Recipient) + "\r\n";
    const QString replyTo = form.email.trimmed();
    // An address that does not pass is left out of the headers only; the body still shows what the
    // operator typed.
    if (isSingleAddress(replyTo))
        m += "Reply-To: " + angleAddress(replyTo) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
         + domainOf(settings.Sender).toUtf8() + ">\r\n";
    m += "Subject: " + encodeHeader(Subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/html; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    // The empty line ends the headers, so everything added after it belongs to the body.
    m += "\r\n";
    m += base64Lines(htmlBody(form).toUtf8());
    return m;
}

QString send(const MailSettings &settings, const QByteArray &message, std::chrono::milliseconds limit)
{
    // The checks run from the general to the particular: an installation that was never set up
    // gets the instructions in NotConfigured, not a complaint about an invalid address.
    if (!settings.isConfigured())
        return NotConfigured;
    // Never an empty password in place of one that could not be read.
    if (!settings.passwordProblem.isEmpty())
        return settings.passwordProblem;
    if (!isSingleAddress(settings.Sender) || !isSingleAddress(settings.Recipient))
        return QStringLiteral("邮件设置中的发件人或收件人地址无效。");
    if (settings.Port < 1 || settings.Port > 65535)
        return QStringLiteral("邮件设置中的端口无效。");
    QString why;
    const CurlApi *api = CurlApi::get(&why);
    if (!api)
        return QStringLiteral("不能初始化邮件发送。") + why;

    // Everything libcurl is given a pointer to lives until the handle is
    // cleaned up: it still writes the error buffer while it closes.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray host = settings.Host.trimmed().toUtf8();
    const QByteArray port = QByteArray::number(settings.Port);
    const QByteArray from = angleAddress(settings.Sender);
    const QByteArray to = angleAddress(settings.Recipient);
    const QByteArray user = settings.User.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    Payload payload{&message};
    // libcurl takes a timeout of 0 as no limit at all, so a zero or negative limit becomes 1 ms.
    const long limitMs = long(qMax<qint64>(1, limit.count()));

    CURLU *url = api->url();
    CURL *curl = api->easy_init();
    curl_slist *recipients = nullptr;
    QString error;
    // Either handle may be missing while the other exists, which is why the clean-up below tests
    // each one separately.
    if (!url || !curl) {
        error = QStringLiteral("不能初始化邮件发送。");
    } else {
        // The parts are set one by one, so nothing from the settings can
        // change the address's form.
        CURLUcode urlCode = api->url_set(url, CURLUPART_SCHEME, settings.Port == 465 ? "smtps" : "smtp", 0);
        // Each part is set only if the one before was accepted, so urlCode keeps the first
        // failure. Port 465 uses smtps, with TLS from the first byte; other ports start as plain
        // SMTP.
        if (urlCode == CURLUE_OK)
            urlCode = api->url_set(url, CURLUPART_HOST, host.constData(), 0);
        if (urlCode == CURLUE_OK)
            urlCode = api->url_set(url, CURLUPART_PORT, port.constData(), 0);
        if (urlCode != CURLUE_OK) {
            error = QStringLiteral("邮件服务器地址无效：%1").arg(settings.Host);
        } else {
            recipients = api->slist_append(recipients, to.constData());
            api->easy_setopt(curl, CURLOPT_CURLU, url);
            api->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
            // send() runs on a worker thread, where libcurl must not use signals for its timeouts.
            api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            // Connecting gets at most 20 seconds of the whole limit: 20 with the default of 120,
            // but 5 when the limit is 5.
            api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, qMin(limitMs, 20000L));
            api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, limitMs);
            api->easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
            // Without a user name no login is set up, and a stored password is not used.
            if (!user.isEmpty()) {
                api->easy_setopt(curl, CURLOPT_USERNAME, user.constData());
                api->easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
            }
            api->easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
            api->easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
            api->easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
            api->easy_setopt(curl, CURLOPT_READDATA, &payload);
            api->easy_setopt(curl, CURLOPT_UPLOAD, 1L);

            // Done only once the server answered the end of the message
            // with its acceptance.
            const CURLcode result = api->easy_perform(curl);
            if (result != CURLE_OK) {
                // The buffer holds the detailed reason, but libcurl does not fill it for every
                // error; the general text for the code then takes its place.
                error = QString::fromUtf8(errorBuffer).trimmed();
                if (error.isEmpty())
                    error = QString::fromUtf8(api->easy_strerror(result));
            }
            // Runs after success and failure alike, once the result is settled and before
            // easy_cleanup() sends QUIT.
            stopReading(api, curl);
        }
    }
    api->slist_free_all(recipients);
    if (curl)
        api->easy_cleanup(curl);
    // Released after the curl handle, which refers to it through CURLOPT_CURLU.
    if (url)
        api->url_cleanup(url);
    return error;
}

} // namespace FeedbackMail

MailDelivery::MailDelivery(QObject *parent)
    : QObject(parent)
{
}

// Joining is required, since destroying a std::thread that is still joinable ends the program. It
// can block for as long as the send lasts, and a result still queued for this object is dropped,
// so finished() is then not emitted.
MailDelivery::~MailDelivery()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool MailDelivery::start(const MailSettings &settings, const QByteArray &message, std::chrono::milliseconds limit)
{
    if (m_busy)
        return false;
    // Assigning to a joinable std::thread would end the program, so an earlier worker is joined
    // before m_worker is reused.
    if (m_worker.joinable())
        m_worker.join();
    // libcurl's global set-up is not thread-safe: done here, not in the worker.
    CurlApi::get();
    m_busy = true;
    // Settings and message are captured by value, so the caller may change or destroy its own
    // while the send runs.
    m_worker = std::thread([this, settings, message, limit] {
        const QString error = FeedbackMail::send(settings, message, limit);
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                // The worker has nothing left to do after queuing this call, so the join is short.
                // finished() comes last, with the flag already cleared, so a slot connected to it
                // can call start() again.
                if (m_worker.joinable())
                    m_worker.join();
                m_busy = false;
                emit finished(error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

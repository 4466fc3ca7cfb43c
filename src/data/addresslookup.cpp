/*
 * Asks a web service for a server's IPv4 address and turns every outcome into a Result. lookup
 * checks the settings, builds the URL and form body, runs one curl transfer while Qt events keep
 * flowing, then hands the reply bytes to decodeReply and the text to interpretReply. Problems
 * before a 2xx reply end as NotConfigured or Failed, later ones as Refused. A Transfer object owns
 * the curl handles, so each early return releases them.
 */
#include "data/addresslookup.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QUrl>

#include "common/commonproc.h"
#include "common/curlapi.h"

namespace AddressLookup {

namespace {

const QString NotConfiguredText = QStringLiteral("未配置服务器地址查询服务（WEBURL），请正确配置服务器信息。");

// Curl may deliver the body in several pieces, so each is appended. Returning any count other than
// the bytes received would make curl abort the transfer.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Everything curl needs, freed on every path.
struct Transfer
{
    explicit Transfer(const CurlApi &curl)
        : api(curl)
    {
    }
    // Must stay declared above the handles: members initialise in declaration order, and their
    // initialisers call through it.
    const CurlApi &api;
    CURL *easy = api.easy_init();
    CURLM *multi = api.multi_init();
    curl_slist *headers = nullptr;
    bool added = false;

    // The easy handle has to leave the multi handle before either is cleaned up. The null checks
    // cover a transfer that was only partly built.
    ~Transfer()
    {
        if (added)
            api.multi_remove_handle(multi, easy);
        if (headers)
            api.slist_free_all(headers);
        if (easy)
            api.easy_cleanup(easy);
        if (multi)
            api.multi_cleanup(multi);
    }
};

Result failed(const QString &message)
{
    Result r;
    r.status = Status::Failed;
    r.message = message;
    return r;
}

} // namespace

QString decodeReply(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Whether this codec exists depends on the Qt build; Latin-1 accepts any byte, so there is
        // always some text to interpret.
        QStringDecoder legacy("GB18030");
        text = legacy.isValid() ? legacy.decode(bytes) : QString::fromLatin1(bytes);
    }
    return text;
}

Result interpretReply(const QString &reply)
{
    // Trimmed before the test: services end the address with a line break.
    const QString text = reply.trimmed();
    Result r;
    if (IsValidIPv4(text)) {
        r.status = Status::Address;
        r.address = text;
        return r;
    }
    // Anything that is not an address counts as refused. Unknown text, such as an HTML page, gets
    // the general message from the last branch.
    r.status = Status::Refused;
    if (text == QStringLiteral("用户名不存在"))
        r.message = QStringLiteral("您的Quelvo用户名或密码不正确");
    else if (text == QStringLiteral("用户已停用"))
        r.message = QStringLiteral("您的Quelvo帐户已停用");
    else if (text == QStringLiteral("帐户失效"))
        r.message = QStringLiteral("您的Quelvo帐户已失效或余额不足");
    else
        r.message = QStringLiteral("返回服务器信息错误");
    return r;
}

QByteArray requestUrl(const Request &request)
{
    // Only the user is encoded, so "a&b" becomes "a%26b" and cannot start another parameter; the
    // address keeps its own slashes and port.
    return "http://" + request.webUrl.trimmed().toUtf8() + "/Ipnexa/getip.asp?strUserName="
        + QUrl::toPercentEncoding(request.user.trimmed());
}

QByteArray requestBody(const Request &request)
{
    // Unlike the user, the password is not trimmed, since blanks may belong to it. "a+b" is sent
    // as "a%2Bb" because a bare plus means a space in form data.
    return "strUserPsw=" + QUrl::toPercentEncoding(request.password);
}

Result lookup(const Request &request)
{
    if (request.webUrl.trimmed().isEmpty()) {
        Result r;
        r.status = Status::NotConfigured;
        r.message = NotConfiguredText;
        return r;
    }
    const QByteArray url = requestUrl(request);
    const QUrl parsed(QString::fromUtf8(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return failed(QStringLiteral("服务器地址查询服务的地址无效：") + request.webUrl.trimmed());
    const QByteArray body = requestBody(request);

    QString why;
    const CurlApi *api = CurlApi::get(&why);
    if (!api)
        return failed(QStringLiteral("无法初始化网络连接。") + why);
    Transfer t(*api);
    if (!t.easy || !t.multi)
        return failed(QStringLiteral("无法初始化网络连接。"));

    QByteArray reply;
    char errorText[CURL_ERROR_SIZE] = {};
    t.headers = api->slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
    // An empty value removes the header, so curl does not wait for a "100 Continue" before sending
    // the body.
    t.headers = api->slist_append(t.headers, "Expect:");
    api->easy_setopt(t.easy, CURLOPT_URL, url.constData());
    api->easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(t.easy, CURLOPT_POST, 1L);
    // Curl keeps this pointer without copying, so the body must outlive the transfer.
    api->easy_setopt(t.easy, CURLOPT_POSTFIELDS, body.constData());
    api->easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE, long(body.size()));
    api->easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
    api->easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &collect);
    api->easy_setopt(t.easy, CURLOPT_WRITEDATA, &reply);
    api->easy_setopt(t.easy, CURLOPT_ERRORBUFFER, errorText);
    api->easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    api->easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
    if (api->multi_add_handle(t.multi, t.easy) != CURLM_OK)
        return failed(QStringLiteral("无法初始化网络连接。"));
    // Set only after success, so the destructor detaches only a handle that was attached.
    t.added = true;

    // Driven here rather than blocking, so the wait window keeps painting.
    int running = 1;
    while (running > 0) {
        if (api->multi_perform(t.multi, &running) != CURLM_OK)
            break;
        // Waits at most 20 ms, so events are still handled about 50 times a second on an idle
        // network.
        if (running > 0)
            api->multi_poll(t.multi, nullptr, 0, 20, nullptr);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // Starts as a failure: if the loop breaks early, no completion message arrives and the lookup
    // must not pass as successful.
    CURLcode code = CURLE_FAILED_INIT;
    int pending = 0;
    while (CURLMsg *msg = api->multi_info_read(t.multi, &pending)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == t.easy)
            code = msg->data.result;
    }
    if (code != CURLE_OK) {
        const QString detail = errorText[0] ? QString::fromUtf8(errorText)
                                            : QString::fromUtf8(api->easy_strerror(code));
        return failed(detail);
    }
    long status = 0;
    api->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Curl reports success for a 404 too. Redirects are not followed, so a 302 also fails here.
    if (status < 200 || status > 299)
        return failed(QStringLiteral("服务器地址查询服务返回 HTTP %1").arg(status));
    return interpretReply(decodeReply(reply));
}

} // namespace AddressLookup

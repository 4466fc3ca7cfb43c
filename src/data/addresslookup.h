#pragma once

#include <QByteArray>
#include <QString>

// The address-lookup service of the networked mode: an HTTP POST to
// "http://" + WEBURL + "/Ipnexa/getip.asp?strUserName=<user>" with the form
// field "strUserPsw=<password>" answers with the server's IPv4 address or
// with an error word.
namespace AddressLookup {

enum class Status {
    Address,       // 'address' holds the server address
    Refused,       // the service answered with an error word or other text
    NotConfigured, // no WEBURL
    Failed,        // network or HTTP failure; 'message' holds the reason
};

struct Result
{
    Status status = Status::Failed;
    QString address;
    QString message; // the text for the operator when there is no address
};

struct Request
{
    QString webUrl;   // host and optional path, as in the settings
    QString user;     // WanUser
    QString password; // WanPsw, decoded
    int timeoutMs = 15000;
};

// Performs the lookup. The calling thread keeps handling events (other than
// operator input) while it waits, so windows repaint.
Result lookup(const Request &request);

// The request as sent: URL with the percent-encoded trimmed user, and body.
QByteArray requestUrl(const Request &request);
QByteArray requestBody(const Request &request);

// What a reply means: a dotted IPv4 address (surrounding blanks and line
// ends removed) or one of the service's error words.
Result interpretReply(const QString &reply);

// Reply bytes as text: UTF-8, or GB18030 as older services answer.
QString decodeReply(const QByteArray &bytes);

} // namespace AddressLookup

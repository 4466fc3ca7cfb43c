#include "data/serverlogin.h"

#include <optional>

#include "data/addresslookup.h"
#include "data/dberror.h"
#include "data/serverconfig.h"
#include "data/tdm.h"
#include "data/waitindicator.h"

int parseServerPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

Connections::ServerLogin serverLoginFromConfig(const ServerConfig &config, const QString &lookupWaitText)
{
    Connections::ServerLogin login;
    // A password that could not be decrypted would only be refused by the
    // server with a misleading text.
    if (!config.keyProblem.isEmpty())
        throw DbError(config.keyProblem);
    if (config.LinkFlag == 1) {
        login.host = config.ServerIP.trimmed();
    } else {
        std::optional<WaitScope> wait;
        if (!lookupWaitText.isEmpty())
            wait.emplace(lookupWaitText);
        const AddressLookup::Result found =
            AddressLookup::lookup({config.WEBURL, config.WanUser, config.WanPsw, Tdm::LookupTimeoutMs});
        // No connection with an address the service did not give.
        if (found.status != AddressLookup::Status::Address)
            throw DbError(found.message);
        login.host = found.address;
    }
    // An empty host would make the client library fall back to a local
    // server (or PGHOST), which is not the configured one.
    if (login.host.isEmpty())
        throw DbError(QStringLiteral("没有设置服务器地址。"));
    login.port = parseServerPort(config.ServerPort);
    if (login.port == 0)
        throw DbError(QStringLiteral("服务器端口号“%1”无效，应为1到65535之间的数字。").arg(config.ServerPort.trimmed()));
    login.user = config.LoginNetName.trimmed();
    login.password = config.PWD.trimmed();
    return login;
}

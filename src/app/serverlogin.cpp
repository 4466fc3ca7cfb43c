#include "app/serverlogin.h"

#include "data/dberror.h"
#include "data/serverconfig.h"

int parseServerPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

Connections::ServerLogin serverLoginFromConfig(const ServerConfig &config)
{
    if (config.LinkFlag != 1)
        throw DbError(QStringLiteral("本程序不能查询服务器地址，请在服务器配置中选择“连接到局域网服务器”并填写服务器地址。"));
    Connections::ServerLogin login;
    login.host = config.ServerIP.trimmed();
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

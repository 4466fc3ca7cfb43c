/*
 * Carries the server settings between the ini file and an editing form: load() fills the values,
 * validate() names the first field that needs correcting, and save() writes them back. The view
 * decides which fields count, and it is stored as LinkFlag 1 or 2.
 */
#include "app/netconfigvalues.h"

#include "data/serverlogin.h"
#include "common/inifile.h"
#include "common/secretbox.h"
#include "data/serverconfig.h"

NetConfigValues NetConfigValues::load(const IniFile &ini, const QString &defaultServerPassword)
{
    const QString &section = ServerConfig::Section;
    const ServerConfig stored = ServerConfig::read(ini);
    NetConfigValues v;
    v.ServerPort = stored.ServerPort;
    v.LoginNetName = stored.LoginNetName;
    // The default applies only if the key is absent; a key that is present but empty keeps its
    // stored value.
    v.PWD = ini.hasKey(section, QStringLiteral("PWD")) ? stored.PWD : defaultServerPassword;
    switch (stored.LinkFlag) {
    case 1:
        v.view = View::Lan;
        // Read directly from the file so that a missing address becomes the local machine.
        v.ServerIP = ini.readString(section, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
        break;
    case 2:
        v.view = View::Wan;
        v.WanUser = stored.WanUser;
        v.WanPsw = stored.WanPsw;
        break;
    // Any other flag shows the Lan view but leaves ServerIP as constructed.
    default:
        v.view = View::Lan;
        break;
    }
    return v;
}

NetConfigValues::Problem NetConfigValues::validate() const
{
    // Shared by both views; parseServerPort() returning 0 marks a text that is no usable port.
    const auto portProblem = [this]() -> Problem {
        if (ServerPort.trimmed().isEmpty())
            return {Field::ServerPort, QStringLiteral("请输入服务器端口号。")};
        if (parseServerPort(ServerPort) == 0)
            return {Field::ServerPort, QStringLiteral("服务器端口号必须是1到65535之间的数字。")};
        return {};
    };

    if (view == View::Lan) {
        if (ServerIP.trimmed().isEmpty())
            return {Field::ServerIP, QStringLiteral("服务器名或IP地址不能为空。")};
        if (const Problem p = portProblem(); !p.isNone())
            return p;
        if (LoginNetName.trimmed().isEmpty())
            return {Field::LoginNetName, QStringLiteral("数据库用户名不能为空。默认为：sa")};
        return {};
    }
    if (WanUser.trimmed().isEmpty())
        return {Field::WanUser, QStringLiteral("请输入Quelvo的用户名。")};
    if (WanPsw.trimmed().isEmpty())
        return {Field::WanPsw, QStringLiteral("请输入Quelvo的验证密码。")};
    return portProblem();
}

QString NetConfigValues::save(IniFile &ini) const
{
    // Starting from the stored settings keeps the other view's fields: saving in the Lan view
    // leaves WanUser and WanPsw as they were read.
    ServerConfig config = ServerConfig::read(ini);
    if (view == View::Lan) {
        config.LinkFlag = 1;
        config.ServerIP = ServerIP.trimmed();
    } else {
        config.LinkFlag = 2;
        config.WanUser = WanUser.trimmed();
        config.WanPsw = WanPsw.trimmed();
    }
    config.ServerPort = ServerPort.trimmed();
    config.LoginNetName = LoginNetName.trimmed();
    config.PWD = PWD.trimmed();
    // A failed write returns before ini.save(), so the file on disk is not rewritten. An empty
    // result means success.
    if (!config.write(ini)) {
        const QString problem = SecretBox::keyProblem();
        return problem.isEmpty() ? QStringLiteral("无法建立密码加密所需的密钥文件，服务器配置没有保存。")
                                 : QStringLiteral("服务器配置没有保存。") + problem;
    }
    if (!ini.save())
        return QStringLiteral("写入配置文件失败：") + ini.path();
    return QString();
}

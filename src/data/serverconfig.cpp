/*
 * Carries the server settings between an IniFile and a ServerConfig. Reading takes a password
 * sealed by SecretBox or in its older form, while writing produces sealed ones only, so a read
 * followed by a successful write converts older passwords.
 */
#include "data/serverconfig.h"

#include "common/inifile.h"
#include "common/secretbox.h"

QString ServerConfig::decodePWD(const QString &stored)
{
    // A sealed value that cannot be opened becomes an empty password, just like one never stored;
    // read() therefore asks for the key problem separately.
    if (SecretBox::isProtected(stored))
        return SecretBox::unprotect(stored).value_or(QString());
    return stored; // an older file: plain text
}

QString ServerConfig::decodeWanPsw(const QString &stored)
{
    // Tested first: fromBase64 skips characters outside its alphabet, so a sealed value would
    // decode to garbage instead of failing.
    if (SecretBox::isProtected(stored))
        return SecretBox::unprotect(stored).value_or(QString());
    return QString::fromUtf8(QByteArray::fromBase64(stored.trimmed().toLatin1())); // an older file
}

ServerConfig ServerConfig::read(const IniFile &ini, const QString &lookupHost)
{
    ServerConfig c;
    c.LinkFlag = ini.readInteger(Section, QStringLiteral("LinkFlag"), 1);
    c.ServerIP = ini.readString(Section, QStringLiteral("ServerIP"));
    c.ServerPort = ini.readString(Section, QStringLiteral("ServerPort"), QString::number(DefaultPort));
    c.LoginNetName = ini.readString(Section, QStringLiteral("LoginNetName"), QStringLiteral("sa"));
    c.PWD = decodePWD(ini.readString(Section, QStringLiteral("PWD")));
    c.WEBURL = ini.readString(Section, QStringLiteral("WEBURL"), lookupHost);
    c.WanUser = ini.readString(Section, QStringLiteral("WanUser"));
    c.WanPsw = decodeWanPsw(ini.readString(Section, QStringLiteral("WanPsw")));
    // Asked only when a password is sealed, because serverLoginFromConfig refuses any non-empty
    // keyProblem and older unsealed passwords need no key.
    const bool sealed = SecretBox::isProtected(ini.readString(Section, QStringLiteral("PWD")))
        || SecretBox::isProtected(ini.readString(Section, QStringLiteral("WanPsw")));
    if (sealed)
        c.keyProblem = SecretBox::keyProblem();
    return c;
}

bool ServerConfig::write(IniFile &ini) const
{
    // Both are sealed before the first write, so a failure leaves ini unchanged.
    const auto pwd = SecretBox::protect(PWD);
    const auto wanPsw = SecretBox::protect(WanPsw);
    if (!pwd || !wanPsw)
        return false;
    ini.writeInteger(Section, QStringLiteral("LinkFlag"), LinkFlag);
    ini.writeString(Section, QStringLiteral("ServerIP"), ServerIP);
    ini.writeString(Section, QStringLiteral("ServerPort"), ServerPort);
    ini.writeString(Section, QStringLiteral("LoginNetName"), LoginNetName);
    ini.writeString(Section, QStringLiteral("PWD"), *pwd);
    ini.writeString(Section, QStringLiteral("WanUser"), WanUser);
    ini.writeString(Section, QStringLiteral("WanPsw"), *wanPsw);
    return true;
}

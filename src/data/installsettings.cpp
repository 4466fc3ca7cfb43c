#include "data/installsettings.h"

#include "common/inifile.h"
#include "data/apppaths.h"

namespace InstallSettings {

namespace {

QString read(const QString &key, const QString &shipped)
{
    const IniFile ini(AppPaths::settingsFile());
    return ini.readString(Section, key, shipped);
}

} // namespace

QString defaultSetPassword()
{
    return read(QStringLiteral("DefaultSetPassword"), QStringLiteral("rw-q.nbt"));
}

QString defaultServerPassword()
{
    return read(QStringLiteral("DefaultServerPassword"), QString());
}

QString supportAddress()
{
    return read(QStringLiteral("SupportAddress"), QStringLiteral("support@vantrel.com"));
}

} // namespace InstallSettings

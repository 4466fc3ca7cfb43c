/*
 * Reads the installation's own settings and checks links and the updater before callers use them.
 * Nothing is kept between calls: read() constructs an IniFile each time. Callers get a checked
 * state or an empty string in place of an unusable entry.
 */
#include "data/installsettings.h"

#include <QDir>
#include <QFileInfo>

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

Link checkAddress(const QString &text)
{
    Link link;
    link.text = text.trimmed();
    if (link.text.isEmpty())
        return link;
    // Text without a scheme, such as a bare host name, ends up Invalid; its url stays empty while
    // text keeps what was written.
    const QUrl url(link.text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty()) {
        link.state = Link::State::Valid;
        link.url = url;
    } else {
        link.state = Link::State::Invalid;
    }
    return link;
}

Link webSite()
{
    return checkAddress(read(WebSiteKey, QString()));
}

Link messenger()
{
    return checkAddress(read(MessengerKey, QString()));
}

QString updater(QString *configured)
{
    const QString name = read(UpdaterKey, QString()).trimmed();
    // Set before the file checks, so an empty result with a name here means configured but not
    // usable.
    if (configured)
        *configured = name;
    if (name.isEmpty())
        return QString();
    // An absolute name passes through unchanged; a folder fails isFile().
    const QFileInfo file(QDir(AppPaths::programFolder()).absoluteFilePath(name));
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

} // namespace InstallSettings

#pragma once

#include <QString>
#include <QUrl>

// Values an installation sets once, in section [Install] of SysSet.ini. No
// password is built into the program: the defaults below are those of the
// shipped configuration and an installation can change them there.
namespace InstallSettings {

inline const QString Section = QStringLiteral("Install");

// The password a new account set gets when its password box is left empty.
QString defaultSetPassword();
// The server password the configuration dialog offers when none is stored.
QString defaultServerPassword();
// Appended to the messages that tell the operator to contact the vendor.
QString supportAddress();

// The vendor's web site and messenger link, and the updater program of the
// hidden update entry. Nothing is built in: without them the main window
// says so instead of opening a link to nowhere.
inline const QString WebSiteKey = QStringLiteral("WebSite");
inline const QString MessengerKey = QStringLiteral("MessengerLink");
inline const QString UpdaterKey = QStringLiteral("UpdateProgram");
// The argument the updater is started with.
inline const QString UpdaterArgument = QStringLiteral("vtio");

struct Link
{
    enum class State { Unset, Invalid, Valid };
    State state = State::Unset;
    QString text; // as written, trimmed
    QUrl url;     // only when valid
};

// Only http and https addresses with a host are opened; anything else (a
// local file, a script, a program) is refused.
Link checkAddress(const QString &text);
Link webSite();
Link messenger();

// The updater: a name relative to the program folder or an absolute path of
// an executable file. Empty when none is configured or the file is not
// there ('configured' receives the name written).
QString updater(QString *configured = nullptr);

} // namespace InstallSettings

#pragma once

#include <QString>
#include <QUrl>

// The vendor's addresses and the updater an installation names in section
// [Install] of SysSet.ini. Nothing is built in: an installation that sets
// none gets a clear message instead of a link to nowhere.
namespace ProductLinks {

inline const QString Section = QStringLiteral("Install");
inline const QString WebSiteKey = QStringLiteral("WebSite");
inline const QString MessengerKey = QStringLiteral("MessengerLink");
inline const QString UpdaterKey = QStringLiteral("UpdateProgram");
// The argument the updater is started with.
inline const QString UpdaterArgument = QStringLiteral("vtio");

struct Link
{
    enum class State { Unset, Invalid, Valid };
    State state = State::Unset;
    QString text; // as written in the file, trimmed
    QUrl url;     // only when valid
};

// Only http and https addresses with a host are opened; anything else (file,
// javascript, a program) is refused.
Link checkAddress(const QString &text);

Link webSite();
Link messenger();

// The updater program: a name relative to the program folder or an absolute
// path, naming an executable file. Empty when none is configured or the
// file is not there ('configured' receives the name written).
QString updater(QString *configured = nullptr);

} // namespace ProductLinks

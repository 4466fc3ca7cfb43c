/*
 * Moves the settings window's values between the page, the database and the settings file. Company
 * data goes through a transaction into its table, then into the program-wide variables, and a
 * signal tells listeners. Precision and operator settings are read afresh from the file, while
 * saving limits or trims them and hands them to SysSettings to write.
 */
#include "admin/syssetstore.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "common/inifile.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/syssettings.h"
#include "data/transaction.h"
#include "data/varsnotifier.h"

namespace SysSetStore {

namespace {

QString appPath()
{
    // While AppPath is still empty, the program's own folder stands in, so the settings file can
    // be located either way.
    const QString path = vars().AppPath;
    return path.isEmpty() ? AppPaths::programFolder() : path;
}

// The file as start-up reads it, so a missing key shows the same default here.
ProgramVars readSettingsFile()
{
    ProgramVars v;
    SysSettings::readInto(IniFile(SysSettings::settingsFile(appPath())), appPath(), v);
    return v;
}

int placesOf(const QString &mask)
{
    // The limit keeps a hand-edited mask within what the page offers: ten decimals come back as 8.
    return qBound(0, SysSettings::MaskDecimals(mask), MaxPlaces);
}

} // namespace

CompanyInfo loadCompany(const QSqlDatabase &db)
{
    return CompanyInfo::read(db).value_or(CompanyInfo());
}

void saveCompany(const QSqlDatabase &db, const CompanyInfo &input)
{
    const CompanyInfo c = input.trimmed();
    // The order must follow the column lists of both statements below, as the values are bound by
    // position. The UPDATE needs a tenth value, the ID, which is appended at the end.
    const QVariantList values = {c.CompanyName, c.CompanyMan, c.CompanyAddr, c.CompanyPhone, c.CompanyEMail,
                                 c.CompanyNote, c.CompanyUrl, c.CompanyFax, c.CompanyYB};
    Transaction transaction(db);
    // The table holds one row; the lowest ID is the one every reader takes.
    const QVariant id = Sql::scalar(db, QStringLiteral("SELECT MIN(ID) FROM ZlCompany"));
    // MIN over an empty table yields NULL rather than no row, so a null ID means there is nothing
    // to update yet.
    if (id.isNull()) {
        Sql::exec(db,
                  QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyMan, CompanyAddr, CompanyPhone, "
                                 "CompanyEMail, CompanyNote, CompanyUrl, CompanyFax, CompanyYB) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  values);
    } else {
        Sql::exec(db,
                  QStringLiteral("UPDATE ZlCompany SET CompanyName = ?, CompanyMan = ?, CompanyAddr = ?, "
                                 "CompanyPhone = ?, CompanyEMail = ?, CompanyNote = ?, CompanyUrl = ?, "
                                 "CompanyFax = ?, CompanyYB = ? WHERE ID = ?"),
                  values + QVariantList{id});
    }
    transaction.commit();

    // This runs after the commit, so an exception above leaves the variables alone. The signal
    // comes last so that its listeners find the new values.
    c.applyTo(vars());
    emit VarsNotifier::instance().companyChanged();
}

FloatPlaces loadFloatPlaces()
{
    const ProgramVars v = readSettingsFile();
    return {placesOf(v.PriceSet), placesOf(v.CountSet), placesOf(v.MoneySet)};
}

bool saveFloatPlaces(const FloatPlaces &places, QString *error)
{
    // Works on a copy of the current variables, in which just the three masks are replaced, each
    // limited to 0..8.
    ProgramVars v = vars();
    v.PriceSet = SysSettings::MakeFloatMask(qBound(0, places.price, MaxPlaces));
    v.CountSet = SysSettings::MakeFloatMask(qBound(0, places.count, MaxPlaces));
    v.MoneySet = SysSettings::MakeFloatMask(qBound(0, places.money, MaxPlaces));
    return SysSettings::writeFloatSet(v, error);
}

int fontSizeFromText(const QString &text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // Out of range falls back to the minimum, not to the nearer limit: " 12 " gives 12, but "23",
    // "7" and "abc" all give 8.
    return ok && size >= MinFontSize && size <= MaxFontSize ? size : MinFontSize;
}

ProgramVars loadUserSettings()
{
    ProgramVars v = readSettingsFile();
    // The page shows the stored input method, not the system's first one.
    v.IME = IniFile(SysSettings::settingsFile(appPath()))
                .readString(SysSettings::SysSetSection, QStringLiteral("IME"))
                .trimmed();
    return v;
}

bool saveUserSettings(const ProgramVars &values, QString *error)
{
    ProgramVars v = values;
    // Goes through text to reuse the rule for typed sizes, so a stored 30 becomes 8, not 22.
    v.FontSize = fontSizeFromText(QString::number(v.FontSize));
    v.AutoDir = v.AutoDir.trimmed();
    v.IME = v.IME.trimmed();
    return SysSettings::writeUserSettings(v, error);
}

QString defaultBackupFolder()
{
    return SysSettings::defaultAutoDir(appPath());
}

} // namespace SysSetStore

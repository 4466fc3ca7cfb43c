/*
 * Keeps the program's settings in step between an INI file and the shared vars(). At start
 * initVar() loads the company record from the database and then the settings; loadSettings() fills
 * in a new file's values when there is none, and readInto() copies them into the fields. Changes
 * go through rewrite(), which loads the file, edits it and saves it. writeFloatSet() and
 * writeUserSettings() update vars() only after the save has succeeded, while writeSysSetValue()
 * changes the file alone.
 */
#include "data/syssettings.h"

#include <QDebug>

#include "common/inifile.h"
#include "data/apppaths.h"
#include "data/company.h"
#include "data/dberror.h"
#include "data/serverconfig.h"

namespace SysSettings {

namespace {

// Two zeros after the point mean two decimals, as MaskDecimals() counts them.
const QString DefaultMask = QStringLiteral("0.00");
// A new file shows quantities without decimals; a file without the key shows two.
const QString CreatedCountMask = QStringLiteral("0.");
const QString DefaultUser = QStringLiteral("admin");
// The same value stands for MultiDB and DBType, both in a new file and when the key is missing.
constexpr int SingleUserMode = 326;
constexpr int DefaultFontSize = 8;

QString currentAppPath()
{
    // AppPath wins once it is set; until then the program's own folder is used.
    const QString path = vars().AppPath;
    return path.isEmpty() ? AppPaths::programFolder() : path;
}

// Loads the current file, lets 'change' edit it and writes it in one piece.
template<typename Change>
bool rewrite(Change change, QString *error)
{
    const QString path = settingsFile(currentAppPath());
    // The file is loaded anew for each change, so keys that 'change' does not touch keep the
    // values they have on disk.
    IniFile ini(path);
    change(ini);
    if (ini.save())
        return true;
    // 'error' may be null, and it is left untouched on success.
    if (error)
        *error = QStringLiteral("不能写入设置文件 %1").arg(path);
    return false;
}

} // namespace

QString settingsFile(const QString &appPath)
{
    // The two strings are joined as they stand; no separator is added here.
    return appPath + AppPaths::SettingsFileName;
}

QString defaultAutoDir(const QString &appPath)
{
    return appPath + AppPaths::BackupDir;
}

void initVar(const QSqlDatabase &db)
{
    loadCompany(db);
    loadSettings(currentAppPath());
}

void loadCompany(const QSqlDatabase &db, ProgramVars &v)
{
    // When no company record is read, v keeps the values it already holds.
    if (const auto company = CompanyInfo::read(db))
        company->applyTo(v);
}

void writeCreatedDefaults(IniFile &ini, const QString &appPath)
{
    // For the keys that readInto() also reads, these values equal its fallbacks, CountSet
    // excepted. A default changed here has to be changed there too, or a new file and a file
    // lacking the key would behave differently.
    const QString &f = FloatSetSection;
    ini.writeString(f, QStringLiteral("PriceSet"), DefaultMask);
    ini.writeString(f, QStringLiteral("CountSet"), CreatedCountMask);
    ini.writeString(f, QStringLiteral("MoneySet"), DefaultMask);

    const QString &s = SysSetSection;
    ini.writeInteger(s, QStringLiteral("UpdataCnt"), 0);
    ini.writeInteger(s, QStringLiteral("SavedPopPrint"), 0);
    ini.writeInteger(s, QStringLiteral("SaveAndSh"), 0);
    ini.writeInteger(s, QStringLiteral("NotOutStock"), 0);
    ini.writeString(s, QStringLiteral("DefaultEmp"), QString());
    ini.writeInteger(s, QStringLiteral("ShowBlue"), 0);
    ini.writeInteger(s, QStringLiteral("ShowGreen"), 0);
    ini.writeInteger(s, QStringLiteral("FontSize"), DefaultFontSize);
    ini.writeInteger(s, QStringLiteral("SelectPrice"), 1);
    ini.writeInteger(s, QStringLiteral("IfCosPrice"), 0);
    ini.writeInteger(s, QStringLiteral("MultiDB"), SingleUserMode);
    ini.writeInteger(s, QStringLiteral("OutIfTip"), 0);
    ini.writeInteger(s, QStringLiteral("IfLogin"), 0);
    ini.writeInteger(s, QStringLiteral("AutoBackup"), 0);
    // The backup folder depends on appPath, so it is worked out by the same function that
    // readInto() uses for its fallback.
    ini.writeString(s, QStringLiteral("AutoDir"), defaultAutoDir(appPath));
    ini.writeInteger(s, QStringLiteral("FirstRun"), 0);
    ini.writeInteger(s, QStringLiteral("HelpTip"), 0);
    ini.writeInteger(s, QStringLiteral("DBType"), SingleUserMode);
    ini.writeInteger(s, QStringLiteral("AutoSpCode"), 1);
    ini.writeInteger(s, QStringLiteral("AutoEmpCode"), 1);
    ini.writeInteger(s, QStringLiteral("AutoCusCode"), 1);
    ini.writeInteger(s, QStringLiteral("OutPrice"), 1);
    ini.writeString(s, QStringLiteral("LastLoginUser"), DefaultUser);

    // readInto() does not load this section; it covers FloatSetSection and SysSetSection.
    const QString &c = ServerConfig::Section;
    ini.writeInteger(c, QStringLiteral("LinkFlag"), 1);
    ini.writeString(c, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    ini.writeString(c, QStringLiteral("LoginNetName"), QStringLiteral("sa"));
    ini.writeString(c, QStringLiteral("PWD"), QString()); // empty: nothing to protect

    ini.writeInteger(s, QStringLiteral("ShowZero"), 0);
}

void readInto(const IniFile &ini, const QString &appPath, ProgramVars &v)
{
    const QString &f = FloatSetSection;
    v.PriceSet = ini.readString(f, QStringLiteral("PriceSet"), DefaultMask);
    v.MoneySet = ini.readString(f, QStringLiteral("MoneySet"), DefaultMask);
    // A file without this key gives "0.00", two decimals, while a file just created holds "0.",
    // none.
    v.CountSet = ini.readString(f, QStringLiteral("CountSet"), DefaultMask);
    v.IME = GetIME(ini);

    const QString &s = SysSetSection;
    // Binds the section, so each call below names just the key and the value used when that key is
    // missing.
    const auto integer = [&ini, &s](const char *key, int def) {
        return ini.readInteger(s, QLatin1String(key), def);
    };
    v.MultiDB = integer("MultiDB", SingleUserMode);
    v.OutIfTip = integer("OutIfTip", 0);
    v.IfLogin = integer("IfLogin", 0);
    v.AutoBackup = integer("AutoBackup", 0);
    v.LastLoginUser = ini.readString(s, QStringLiteral("LastLoginUser"), DefaultUser);
    v.FirstRun = integer("FirstRun", 0);
    v.DBType = integer("DBType", SingleUserMode);
    v.ShowZero = integer("ShowZero", 0);
    v.FontSize = integer("FontSize", DefaultFontSize);
    v.ShowBlue = integer("ShowBlue", 0);
    v.ShowGreen = integer("ShowGreen", 0);
    v.DefaultEmp = ini.readString(s, QStringLiteral("DefaultEmp"));
    v.IfCosPrice = integer("IfCosPrice", 0);
    v.NotOutStock = integer("NotOutStock", 0);
    v.AutoSpCode = integer("AutoSpCode", 1);
    v.AutoEmpCode = integer("AutoEmpCode", 1);
    v.AutoCusCode = integer("AutoCusCode", 1);
    v.OutPrice = integer("OutPrice", 1);
    v.AutoDir = ini.readString(s, QStringLiteral("AutoDir"), defaultAutoDir(appPath));
    v.SavedPopPrint = integer("SavedPopPrint", 0);
    v.SaveAndSh = integer("SaveAndSh", 0);
}

void loadSettings(const QString &appPath, ProgramVars &v)
{
    IniFile ini(settingsFile(appPath));
    if (!ini.fileExists()) {
        writeCreatedDefaults(ini, appPath);
        // A folder we cannot write to still gets the values of a new file.
        if (!ini.save())
            qWarning().noquote() << "Cannot create" << ini.path();
    }
    // The values come from 'ini' in memory, not from a second read of the disk, which is why a
    // failed save above does not matter here.
    readInto(ini, appPath, v);
}

QStringList installedInputMethods()
{
    // Input methods here belong to the desktop session (IBus, Fcitx) and
    // follow the focus on their own; there is no list to choose from.
    return {};
}

QString GetIME(const IniFile &ini)
{
    // A stored name is returned as it is. The list of methods is asked only when nothing is
    // stored, and as that list is empty the result is then empty too.
    const QString stored = ini.readString(SysSetSection, QStringLiteral("IME"));
    if (stored.isEmpty()) {
        const QStringList methods = installedInputMethods();
        if (!methods.isEmpty())
            return methods.first().trimmed();
    }
    return stored;
}

QString GetIME()
{
    // Reads the file again on each call, so the answer follows the disk and not vars().IME.
    return GetIME(IniFile(settingsFile(currentAppPath())));
}

bool writeFloatSet(const ProgramVars &values, QString *error)
{
    const ProgramVars v = values; // 'values' may be vars() itself
    const bool ok = rewrite([&v](IniFile &ini) {
        ini.writeString(FloatSetSection, QStringLiteral("PriceSet"), v.PriceSet);
        ini.writeString(FloatSetSection, QStringLiteral("CountSet"), v.CountSet);
        ini.writeString(FloatSetSection, QStringLiteral("MoneySet"), v.MoneySet);
    }, error);
    // vars() is changed only once the file is written; after a failure the program goes on with
    // the old masks, in line with the file.
    if (ok) {
        vars().MoneySet = v.MoneySet;
        vars().PriceSet = v.PriceSet;
        vars().CountSet = v.CountSet;
    }
    return ok;
}

bool writeUserSettings(const ProgramVars &values, QString *error)
{
    // The keys of the settings window, in the order it writes them.
    struct UserKey
    {
        // Each row names the INI key and sets exactly one of the two member pointers, the other
        // being null. The table drives both the writing and the copy to vars(), so a new setting
        // needs one row here, besides its default and its line in readInto().
        const char *key;
        int ProgramVars::*number;
        QString ProgramVars::*text;
    };
    static const UserKey keys[] = {
        {"OutIfTip", &ProgramVars::OutIfTip, nullptr},
        {"IfLogin", &ProgramVars::IfLogin, nullptr},
        {"AutoBackup", &ProgramVars::AutoBackup, nullptr},
        {"AutoDir", nullptr, &ProgramVars::AutoDir},
        {"ShowZero", &ProgramVars::ShowZero, nullptr},
        {"FontSize", &ProgramVars::FontSize, nullptr},
        {"ShowBlue", &ProgramVars::ShowBlue, nullptr},
        {"ShowGreen", &ProgramVars::ShowGreen, nullptr},
        {"IfCosPrice", &ProgramVars::IfCosPrice, nullptr},
        {"NotOutStock", &ProgramVars::NotOutStock, nullptr},
        {"AutoSpCode", &ProgramVars::AutoSpCode, nullptr},
        {"AutoEmpCode", &ProgramVars::AutoEmpCode, nullptr},
        {"AutoCusCode", &ProgramVars::AutoCusCode, nullptr},
        {"OutPrice", &ProgramVars::OutPrice, nullptr},
        {"SavedPopPrint", &ProgramVars::SavedPopPrint, nullptr},
        {"SaveAndSh", &ProgramVars::SaveAndSh, nullptr},
        {"IME", nullptr, &ProgramVars::IME},
    };
    ProgramVars v = values; // 'values' may be vars() itself
    // Trimmed before the save, so the file and vars() receive the same text.
    v.AutoDir = v.AutoDir.trimmed();
    v.IME = v.IME.trimmed();
    const bool ok = rewrite([&v](IniFile &ini) {
        for (const UserKey &k : keys) {
            // A null 'number' marks a text setting; 'text' is then used without a further check.
            if (k.number)
                ini.writeInteger(SysSetSection, QLatin1String(k.key), v.*k.number);
            else
                ini.writeString(SysSetSection, QLatin1String(k.key), v.*k.text);
        }
    }, error);
    if (ok) {
        // Only the fields in the table are copied; others in 'values', such as LastLoginUser or
        // PriceSet, are ignored.
        for (const UserKey &k : keys) {
            if (k.number)
                vars().*k.number = v.*k.number;
            else
                vars().*k.text = v.*k.text;
        }
    }
    return ok;
}

bool writeSysSetValue(const QString &key, const QString &value, QString *error)
{
    // vars() is not touched, so a caller that needs the new value in memory has to set it there
    // too. Capturing by reference is enough, since rewrite() runs the lambda before it returns.
    return rewrite([&](IniFile &ini) { ini.writeString(SysSetSection, key, value); }, error);
}

bool writeSysSetValue(const QString &key, int value, QString *error)
{
    // The number is stored as decimal text: 8 becomes "8".
    return writeSysSetValue(key, QString::number(value), error);
}

QString MakeFloatMask(int places)
{
    // 2 gives "0.00" and 0 gives "0."; a negative count is treated as 0. The point is kept even
    // without decimals, because MaskDecimals() counts from it.
    return QStringLiteral("0.") + QString(qMax(places, 0), u'0');
}

int MaskDecimals(const QString &mask)
{
    // Counts the characters after the first point: "0.00" has size 4 and its point at index 1, so
    // 4 - 2 = 2, and "0." gives 2 - 2 = 0. This reverses MakeFloatMask().
    return int(mask.size() - (mask.indexOf(u'.') + 1));
}

} // namespace SysSettings

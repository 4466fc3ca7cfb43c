/*
 * Reads the two storage keys and derives the start-up mode from them, leaving an unknown DBType in
 * place for knownDbType() to reject.
 */
#include "app/startupmode.h"

#include "common/inifile.h"

StartupMode decideStartupMode(const IniFile &settings)
{
    const QString section = QStringLiteral("SysSet");
    StartupMode mode;
    int multiDbInFile = DbTypes::SingleUser;
    if (settings.hasSection(section)) {
        multiDbInFile = settings.readInteger(section, QStringLiteral("MultiDB"), DbTypes::SingleUser);
        mode.DBType = settings.readInteger(section, QStringLiteral("DBType"), DbTypes::SingleUser);
    }
    // MultiDB=326 with DBType=929 gives 929; MultiDB=929 with DBType=326 keeps both.
    mode.MultiDB = mode.DBType == DbTypes::Networked ? DbTypes::Networked : multiDbInFile;
    mode.showChooser = multiDbInFile == DbTypes::Networked || mode.DBType == DbTypes::Networked;
    return mode;
}

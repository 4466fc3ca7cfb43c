#pragma once

#include "data/dialect.h"

class IniFile;

// What the start-up does with the storage keys of SysSet.ini.
struct StartupMode
{
    // The program-wide MultiDB: the key's value, forced to 929 by DBType 929.
    int MultiDB = DbTypes::SingleUser;
    int DBType = DbTypes::SingleUser;
    // The account-set chooser is shown (the key MultiDB or DBType is 929);
    // otherwise the default set is opened.
    bool showChooser = false;

    // Only 326 and 929 name a storage mode.
    bool knownDbType() const { return DBType == DbTypes::SingleUser || DBType == DbTypes::Networked; }
};

// Both keys are read from section SysSet only, each defaulting to 326; a
// missing file or a file without that section gives 326 for both.
StartupMode decideStartupMode(const IniFile &settings);

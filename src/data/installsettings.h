#pragma once

#include <QString>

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

} // namespace InstallSettings

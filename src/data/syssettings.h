#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "data/programvars.h"

class IniFile;

// The settings file SysSet.ini and the program-wide variables loaded from it
// and from the own company's row (ZlCompany).
namespace SysSettings {

inline const QString SysSetSection = QStringLiteral("SysSet");
inline const QString FloatSetSection = QStringLiteral("FloatSet");

// The whole load at the end of the data module's creation: the company
// variables from 'db' (throws DbError when the query fails), then the file
// in vars().AppPath, created with its defaults when missing.
void initVar(const QSqlDatabase &db);

// The trimmed company texts of the first ZlCompany row; an empty table
// leaves the variables as they are. Throws DbError.
void loadCompany(const QSqlDatabase &db, ProgramVars &v = vars());
// Creates appPath/SysSet.ini when it is missing, then reads it into 'v'.
void loadSettings(const QString &appPath, ProgramVars &v = vars());

// The values and key order of a newly created file.
void writeCreatedDefaults(IniFile &ini, const QString &appPath);
// Reads both sections with the defaults for missing keys.
void readInto(const IniFile &ini, const QString &appPath, ProgramVars &v);

QString settingsFile(const QString &appPath);
QString defaultAutoDir(const QString &appPath);

// The input methods the system offers; none on this platform.
QStringList installedInputMethods();
// The input method for text inputs: the stored IME, else the system's first.
QString GetIME(const IniFile &ini);
QString GetIME();

// Writers for the settings window and the other windows that store a key.
// The file is vars().AppPath's SysSet.ini, written in one piece; only when
// it is written do the matching variables take the new values. On failure
// 'error' gets a message and nothing changes.

// PriceSet, CountSet, MoneySet.
bool writeFloatSet(const ProgramVars &values = vars(), QString *error = nullptr);
// The operator's settings of section SysSet: OutIfTip, IfLogin, AutoBackup,
// AutoDir, ShowZero, FontSize, ShowBlue, ShowGreen, IfCosPrice, NotOutStock,
// AutoSpCode, AutoEmpCode, AutoCusCode, OutPrice, SavedPopPrint, SaveAndSh, IME.
bool writeUserSettings(const ProgramVars &values = vars(), QString *error = nullptr);
// One key of section SysSet (LastLoginUser, DefaultEmp, FirstRun, DBType ...);
// no variable is touched.
bool writeSysSetValue(const QString &key, const QString &value, QString *error = nullptr);
bool writeSysSetValue(const QString &key, int value, QString *error = nullptr);

// A display mask for a number of decimal places: 0 gives "0.", 2 "0.00".
QString MakeFloatMask(int places);
// The decimal places of a mask: its length after the first "."; a mask
// without "." gives its whole length.
int MaskDecimals(const QString &mask);

} // namespace SysSettings

#pragma once

#include <QString>

// Where the program keeps its files. The program folder is the executable's
// folder, or VANTREL_HOME when set (tests and installed copies use it).
namespace AppPaths {

inline const QString SettingsFileName = QStringLiteral("SysSet.ini");
inline const QString DataDir = QStringLiteral("data");
inline const QString DbExtension = QStringLiteral(".db");
inline const QString TemplateSetName = QStringLiteral("riDeva");
inline const QString CatalogueName = QStringLiteral("MultiDB");
// The server catalogue database of the networked mode.
inline const QString ServerCatalogueName = QStringLiteral("MutilDB");
inline const QString DefaultSetName = QStringLiteral("默认账套");
inline const QString BackupDir = QStringLiteral("Backup");
inline const QString GridDir = QStringLiteral("GridDB");
inline const QString ReportsDir = QStringLiteral("Reports");
inline const QString ReportExtension = QStringLiteral(".html");
inline const QString ExcelDir = QStringLiteral("Excel");
inline const QString HelpFile = QStringLiteral("Help/index.html");

// The program folder with a trailing "/".
QString programFolder();

QString settingsFile();
QString dataFolder();
// True when an account-set name can become a file name in data/: not empty,
// no folder separators, no "..", no control or format characters.
bool isSafeSetName(const QString &name);

// data/<trimmed name>.db
QString accountSetFile(const QString &setName);
QString templateSetFile();
QString catalogueFile();

} // namespace AppPaths

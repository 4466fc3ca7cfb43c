#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// File operations on single-user account sets: backups and restore. The
// caller closes the account-set connection before and reopens it after.
namespace AccountSetFiles {

enum class Outcome {
    Done,
    SourceMissing,  // the account-set file (or the chosen file) is not there
    FolderMissing,  // the backup folder does not exist
    TargetExists,   // a backup never overwrites
    NotAnAccountSet, // not SQLite, empty, or without the tables and columns of ours
    Incomplete,      // an account set that lacks tables or columns of this version
    Damaged,         // an SQLite file that fails its integrity check
    TemplateMissing, // the template set, the measure of a complete set, cannot be read
    SameFile,       // restoring the live file onto itself
    CopyFailed,
};

// "yyyy-MM-dd HH_mm_ss.db"
QString exitBackupName(const QDateTime &when);

// The name of a manual backup: ".db" appended when the lower-cased name
// contains no ".db".
QString manualBackupTarget(const QString &chosen);

// Copies without overwriting.
Outcome backup(const QString &source, const QString &target);

// The exit backup: into 'autoDir' when it is set (it must exist), else into
// programFolder + "Backup/". 'target' receives the file written.
Outcome exitBackup(const QString &source, const QString &autoDir, const QString &programFolder,
                   const QDateTime &when, QString *target = nullptr);

// Shown when a file to open is no account set of this program.
inline const QString NotAnAccountSetText = QStringLiteral("文件“%1”不是本程序的账套文件，不能打开。");

// The key tables and columns an account set of this program has that are
// missing on the open connection ("SXCH.BillCode", ...); empty when none.
QStringList missingColumns(const QSqlDatabase &db);

// Done when 'file' is a sound account set: an SQLite file that passes the
// quick integrity check and has the key tables and columns; otherwise
// SourceMissing, NotAnAccountSet or Damaged.
Outcome check(const QString &file);

// True when check() finds nothing wrong.
bool isAccountSet(const QString &file);

// Done when 'file' is a sound and complete account set of this version:
// an SQLite file that passes the quick integrity check and holds each table
// of 'templateFile' (the template set the program ships) as a table, not a
// view, with at least the template's columns. Extra tables and columns do
// no harm. For Incomplete, 'missing' receives what is lacking, spelt as in
// the template: a table ("ZlCustom"), a column ("SXCH_2.SpMoney") or a
// table that is a view ("ZlSpInfo（视图，不是表）"). A file sharing no table with
// the template is NotAnAccountSet.
Outcome checkComplete(const QString &file, const QString &templateFile, QStringList *missing = nullptr);

// Replaces 'liveFile' by a copy of 'chosen': the chosen file is checked
// against the template set (checkComplete), copied to a temporary file
// beside the live one, the copy is checked again and flushed to disk, and
// only then renamed over the live file. Any failure leaves the live file as
// it was; for Incomplete, 'missing' receives what the chosen file lacks.
Outcome restore(const QString &chosen, const QString &liveFile, const QString &templateFile,
                QStringList *missing = nullptr);

} // namespace AccountSetFiles

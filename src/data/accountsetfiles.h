#pragma once

#include <QDateTime>
#include <QString>

// File operations on single-user account sets: backups and restore. The
// caller closes the account-set connection before and reopens it after.
namespace AccountSetFiles {

enum class Outcome {
    Done,
    SourceMissing,  // the account-set file (or the chosen file) is not there
    FolderMissing,  // the backup folder does not exist
    TargetExists,   // a backup never overwrites
    NotAnAccountSet,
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

// True when 'file' is an SQLite database holding the account-set tables.
bool isAccountSet(const QString &file);

// Replaces 'liveFile' by a copy of 'chosen': checked first, written to a
// temporary file beside the live one and renamed over it, so a failed copy
// leaves the live file as it was.
Outcome restore(const QString &chosen, const QString &liveFile);

} // namespace AccountSetFiles

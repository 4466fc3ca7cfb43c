#include "data/accountsetfiles.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include "common/dates.h"
#include "data/apppaths.h"

namespace AccountSetFiles {

QString exitBackupName(const QDateTime &when)
{
    return when.toString(Dates::FileStampFormat) + AppPaths::DbExtension;
}

QString manualBackupTarget(const QString &chosen)
{
    if (chosen.toLower().contains(AppPaths::DbExtension))
        return chosen;
    return chosen + AppPaths::DbExtension;
}

Outcome backup(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return Outcome::SourceMissing;
    if (QFileInfo::exists(target))
        return Outcome::TargetExists;
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return Outcome::FolderMissing;
    return QFile::copy(source, target) ? Outcome::Done : Outcome::CopyFailed;
}

Outcome exitBackup(const QString &source, const QString &autoDir, const QString &programFolder,
                   const QDateTime &when, QString *target)
{
    const QString name = exitBackupName(when);
    QString folder = programFolder + AppPaths::BackupDir;
    const QString chosen = autoDir.trimmed();
    if (!chosen.isEmpty()) {
        if (!QFileInfo(chosen).isDir())
            return Outcome::FolderMissing;
        folder = chosen;
    }
    const QString file = QDir(folder).filePath(name);
    if (target)
        *target = file;
    return backup(source, file);
}

bool isAccountSet(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    const QString connection = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral(
                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
                     "('zlspinfo', 'sxch', 'sxch_2', 'kcpd', 'zluserinfo', 'zlusermodule')"))
                && q.next() && q.value(0).toInt() == 6;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

Outcome restore(const QString &chosen, const QString &liveFile)
{
    const QFileInfo source(chosen);
    if (!source.isFile())
        return Outcome::SourceMissing;
    if (QFileInfo::exists(liveFile) && source.canonicalFilePath() == QFileInfo(liveFile).canonicalFilePath())
        return Outcome::SameFile;
    if (!isAccountSet(chosen))
        return Outcome::NotAnAccountSet;

    const QString temp = liveFile + QStringLiteral(".restoring");
    QFile::remove(temp);
    if (!QFile::copy(chosen, temp)) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename(2) replaces the live file in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(liveFile).constData()) != 0) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    return Outcome::Done;
}

} // namespace AccountSetFiles

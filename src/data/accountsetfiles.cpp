#include "data/accountsetfiles.h"

#include <cstdio>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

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

namespace {

struct KeyTable
{
    const char *table;
    std::initializer_list<const char *> columns;
};

// What the program cannot work without: products, bills, operators, rights.
const KeyTable KeyTables[] = {
    {"ZlSpInfo", {"SpCode", "SpName", "SpCount", "SpCosPrice", "SpCosQty"}},
    {"SXCH", {"BillCode", "dDate", "BillType", "IsSH"}},
    {"SXCH_2", {"BillCode", "SH", "SpCode", "SpQty"}},
    {"KCPD", {"BillCode", "dDate", "IsSH"}},
    {"ZlUserInfo", {"UserCode", "UserName", "UserPassWord", "UseState"}},
    {"ZlUserModule", {"UserCode", "MainKey"}},
    {"ZlCompany", {"CompanyName"}},
};

bool hasSqliteHeader(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// Flushes a file (or a folder, after a rename in it) to the disk.
bool syncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QStringList missingColumns(const QSqlDatabase &db)
{
    QStringList missing;
    for (const KeyTable &t : KeyTables) {
        QStringList present;
        // Table names come from the fixed list above.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.table))))
            while (q.next())
                present << q.value(1).toString().toLower();
        for (const char *column : t.columns)
            if (!present.contains(QString::fromLatin1(column).toLower()))
                missing << QLatin1String(t.table) + u'.' + QLatin1String(column);
    }
    return missing;
}

Outcome check(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return Outcome::SourceMissing;
    // SQLite takes an empty file for an empty database.
    if (info.size() == 0 || !hasSqliteHeader(file))
        return Outcome::NotAnAccountSet;
    const QString connection = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::Id128);
    Outcome outcome = Outcome::NotAnAccountSet;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            const bool sound = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
                && q.value(0).toString() == QLatin1String("ok");
            q = QSqlQuery();
            if (!sound)
                outcome = Outcome::Damaged;
            else if (missingColumns(db).isEmpty())
                outcome = Outcome::Done;
        } else {
            outcome = Outcome::Damaged;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return outcome;
}

bool isAccountSet(const QString &file)
{
    return check(file) == Outcome::Done;
}

Outcome restore(const QString &chosen, const QString &liveFile)
{
    const QFileInfo source(chosen);
    if (!source.isFile())
        return Outcome::SourceMissing;
    if (QFileInfo::exists(liveFile) && source.canonicalFilePath() == QFileInfo(liveFile).canonicalFilePath())
        return Outcome::SameFile;
    if (const Outcome found = check(chosen); found != Outcome::Done)
        return found;

    const QString temp = liveFile + QStringLiteral(".restoring");
    QFile::remove(temp);
    if (!QFile::copy(chosen, temp)) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The copy is what replaces the live set: it is checked, not the
    // original, and is on the disk before the rename makes it live.
    if (const Outcome copied = check(temp); copied != Outcome::Done) {
        QFile::remove(temp);
        return copied == Outcome::SourceMissing ? Outcome::CopyFailed : copied;
    }
    if (!syncPath(temp, false)) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    // rename(2) replaces the live file in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(liveFile).constData()) != 0) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    syncPath(QFileInfo(liveFile).absolutePath(), true);
    return Outcome::Done;
}

} // namespace AccountSetFiles

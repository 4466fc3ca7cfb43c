/*
 * Copies, checks and restores account-set files, which are SQLite databases. Both kinds of backup
 * end in backup(), a plain copy that refuses an existing target. The checks go through
 * openSound(), which opens the file on a Probe connection; check() then looks for a fixed list of
 * key columns, while checkComplete() compares the file's layout with the template's. restore()
 * builds on checkComplete() and works on a temporary copy up to the final rename. The earliest
 * failing step decides which Outcome is returned.
 */
#include "data/accountsetfiles.h"

#include <cstdio>
#include <initializer_list>
#include <optional>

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

// The stamp counts whole seconds: a second backup within the same one gets the same name, and
// backup() answers TargetExists.
QString exitBackupName(const QDateTime &when)
{
    return when.toString(Dates::FileStampFormat) + AppPaths::DbExtension;
}

// "Set.DB" and "old.db.copy" stay as they are; "set" becomes "set.db".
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
    // QFile::copy() refuses an existing target too, so a file that appears after the check above
    // gives CopyFailed and is not overwritten.
    return QFile::copy(source, target) ? Outcome::Done : Outcome::CopyFailed;
}

Outcome exitBackup(const QString &source, const QString &autoDir, const QString &programFolder,
                   const QDateTime &when, QString *target)
{
    const QString name = exitBackupName(when);
    // Nothing is put between the two parts, so programFolder must end with a slash.
    QString folder = programFolder + AppPaths::BackupDir;
    const QString chosen = autoDir.trimmed();
    if (!chosen.isEmpty()) {
        // A folder that was set but is gone is an error; the backup does not fall back to the
        // program folder.
        if (!QFileInfo(chosen).isDir())
            return Outcome::FolderMissing;
        folder = chosen;
    }
    const QString file = QDir(folder).filePath(name);
    // Set before copying, so the caller has the path even when the copy fails.
    if (target)
        *target = file;
    return backup(source, file);
}

namespace {

struct KeyTable
{
    const char *table;
    // Compared in lower case, so the spelling here need not match the file's.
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
    // The 16 bytes are the 15 characters and the literal's closing zero. A shorter file yields
    // fewer bytes and does not match.
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// Flushes a file (or a folder, after a rename in it) to the disk.
bool syncPath(const QString &path, bool folder)
{
    // A folder can be opened only for reading, and O_DIRECTORY refuses anything that is not one.
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A read-only connection of its own to an SQLite file, gone with the object.
class Probe
{
public:
    // A random name per object lets two probes be open at once, as checkComplete() needs.
    Probe()
        : m_name(QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::Id128))
    {
    }
    ~Probe()
    {
        if (QSqlDatabase::contains(m_name)) {
            // Passing false keeps database() from opening the connection again. Qt wants no handle
            // or query left when a connection is removed, so queries on a probe must be gone
            // before the probe is.
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    bool open(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        return db.open();
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Done when 'file' is an SQLite file that opens (read-only, through 'probe')
// and passes the quick integrity check; otherwise SourceMissing,
// NotAnAccountSet or Damaged.
Outcome openSound(const QString &file, Probe &probe)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return Outcome::SourceMissing;
    // SQLite takes an empty file for an empty database.
    if (info.size() == 0 || !hasSqliteHeader(file))
        return Outcome::NotAnAccountSet;
    if (!probe.open(file))
        return Outcome::Damaged;
    QSqlQuery q(probe.db());
    // quick_check gives a single row "ok" for a sound file and rows of findings otherwise, so the
    // first row decides.
    const bool sound =
        q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() && q.value(0).toString() == QLatin1String("ok");
    return sound ? Outcome::Done : Outcome::Damaged;
}

struct TableLayout
{
    QString name;
    bool isTable = true; // false: a view
    QStringList columns; // as spelt in the file
};

// The tables and views of a database in the order they were made, without
// SQLite's own; nothing when the database cannot be read.
std::optional<QList<TableLayout>> readLayout(const QSqlDatabase &db)
{
    QList<TableLayout> layout;
    QSqlQuery q(db);
    // A bare underscore in LIKE matches any character. Escaped, the pattern drops
    // "sqlite_sequence" but keeps a table named "sqlitex".
    if (!q.exec(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
        return std::nullopt;
    while (q.next())
        layout.append({q.value(0).toString(), q.value(1).toString() == QLatin1String("table"), {}});
    // The names come from the file itself: they are bound, never spliced.
    QSqlQuery columns(db);
    if (!columns.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)")))
        return std::nullopt;
    for (TableLayout &table : layout) {
        // Each exec() sets the bind position back to the first, so one prepared statement serves
        // all tables.
        columns.addBindValue(table.name);
        if (!columns.exec())
            return std::nullopt;
        while (columns.next())
            table.columns << columns.value(0).toString();
    }
    return layout;
}

// The result points into 'layout' and is valid only while that list is unchanged; null when no
// name matches.
const TableLayout *findTable(const QList<TableLayout> &layout, const QString &name)
{
    for (const TableLayout &table : layout)
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

struct Comparison
{
    QStringList missing;
    bool sharesATable = false;
};

// Only what the reference wants is looked for. With A(x, y) and B(z) wanted and a file holding
// A(X) and C, 'missing' becomes "A.y", "B" and sharesATable is true. A table that is absent or a
// view gives one entry, without its columns.
Comparison compare(const QList<TableLayout> &layout, const QList<TableLayout> &reference)
{
    Comparison result;
    for (const TableLayout &wanted : reference) {
        const TableLayout *found = findTable(layout, wanted.name);
        if (!found) {
            result.missing << wanted.name;
            continue;
        }
        // Set before the view test: a view under a wanted name still counts as shared, so the file
        // ends as Incomplete, not as NotAnAccountSet.
        result.sharesATable = true;
        if (!found->isTable) {
            result.missing << wanted.name + QStringLiteral("（视图，不是表）");
            continue;
        }
        for (const QString &column : wanted.columns)
            if (!found->columns.contains(column, Qt::CaseInsensitive))
                result.missing << wanted.name + u'.' + column;
    }
    return result;
}

} // namespace

QStringList missingColumns(const QSqlDatabase &db)
{
    QStringList missing;
    for (const KeyTable &t : KeyTables) {
        QStringList present;
        // Table names come from the fixed list above.
        QSqlQuery q(db);
        // A table that does not exist yields no rows, and neither does a failed query; all its
        // listed columns are then reported.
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
    Probe probe;
    const Outcome outcome = openSound(file, probe);
    if (outcome != Outcome::Done)
        return outcome;
    return missingColumns(probe.db()).isEmpty() ? Outcome::Done : Outcome::NotAnAccountSet;
}

bool isAccountSet(const QString &file)
{
    return check(file) == Outcome::Done;
}

Outcome checkComplete(const QString &file, const QString &templateFile, QStringList *missing)
{
    Probe probe;
    // The file is judged before the template, so a bad file is named as such even when the
    // template is unusable too.
    if (const Outcome outcome = openSound(file, probe); outcome != Outcome::Done)
        return outcome;
    Probe reference;
    if (openSound(templateFile, reference) != Outcome::Done)
        return Outcome::TemplateMissing;
    const auto wanted = readLayout(reference.db());
    // An empty template shares no table with any file and would put the blame on the file as
    // NotAnAccountSet.
    if (!wanted || wanted->isEmpty())
        return Outcome::TemplateMissing;
    const auto layout = readLayout(probe.db());
    if (!layout)
        return Outcome::Damaged;
    const Comparison found = compare(*layout, *wanted);
    if (!found.sharesATable)
        return Outcome::NotAnAccountSet;
    if (found.missing.isEmpty())
        return Outcome::Done;
    if (missing)
        *missing = found.missing;
    return Outcome::Incomplete;
}

Outcome restore(const QString &chosen, const QString &liveFile, const QString &templateFile, QStringList *missing)
{
    const QFileInfo source(chosen);
    if (!source.isFile())
        return Outcome::SourceMissing;
    // Canonical paths resolve symbolic links, so a link to the live file counts as the live file.
    // A missing live file is allowed; the restore then creates it.
    if (QFileInfo::exists(liveFile) && source.canonicalFilePath() == QFileInfo(liveFile).canonicalFilePath())
        return Outcome::SameFile;
    if (const Outcome found = checkComplete(chosen, templateFile, missing); found != Outcome::Done)
        return found;

    const QString temp = liveFile + QStringLiteral(".restoring");
    // QFile::copy() does not overwrite, so a leftover of an interrupted restore would block this
    // one.
    QFile::remove(temp);
    if (!QFile::copy(chosen, temp)) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    // The copy takes over the permissions of the chosen file. From a read-only backup it would be
    // read-only as well, and syncPath() opens it for writing.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The copy is what replaces the live set: it is checked, not the
    // original, and is on the disk before the rename makes it live.
    if (const Outcome copied = checkComplete(temp, templateFile); copied != Outcome::Done) {
        QFile::remove(temp);
        // The chosen file has just been checked and copied, so a missing file here can only be the
        // temporary copy.
        return copied == Outcome::SourceMissing ? Outcome::CopyFailed : copied;
    }
    // Without this a power cut after the rename could leave the live name on a file whose contents
    // never reached the disk.
    if (!syncPath(temp, false)) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    // rename(2) replaces the live file in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(liveFile).constData()) != 0) {
        QFile::remove(temp);
        return Outcome::CopyFailed;
    }
    // The result is not used: the rename is done, and a failure outcome would tell the caller that
    // the old set is still live.
    syncPath(QFileInfo(liveFile).absolutePath(), true);
    return Outcome::Done;
}

} // namespace AccountSetFiles

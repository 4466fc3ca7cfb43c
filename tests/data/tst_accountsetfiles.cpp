/*
 * Exercises the backup, restore and naming functions of AccountSetFiles, mostly on real SQLite
 * files in temporary folders. A typical test copies the template database, changes or damages a
 * copy with alter() or raw writes, and compares the outcome of the call. The contents of the live
 * file before and after show whether restore() touched it. Where the test looks for it, the
 * temporary copy, named after the live file plus ".restoring", must be gone afterwards.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "data/accountsetfiles.h"
#include "support/testdb.h"

using namespace AccountSetFiles;

// Runs statements on an SQLite file of its own connection.
static bool alter(const QString &file, const QStringList &statements)
{
    bool ok = true;
    {
        // This object and the queries made from it must be gone before removeDatabase() runs,
        // which is what the inner braces are for; Qt warns about a connection still in use
        // otherwise. Opening also creates a missing file, which the "otherdb" case relies on.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "alter");
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            // After the first failure the remaining statements are skipped, and the false result
            // reaches the caller's QVERIFY.
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("alter");
    return ok;
}

// Hashes the whole content, read from the device to its end. A file that cannot be opened gives an
// empty array, which no real hash equals.
static QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

class TestAccountSetFiles : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void manualBackupNeverOverwrites();
    void exitBackup();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreComparesWithTheTemplate_data();
    void restoreComparesWithTheTemplate();
    void restoreNeedsTheTemplate();
    void restoreReplacesTheFile();
    void failedRestoreLeavesDataIntact();
};

void TestAccountSetFiles::names_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    QTest::newRow("no extension") << "/b/my" << "/b/my.db";
    // The extension is recognised in either letter case, so this name does not become ABC.DB.db.
    QTest::newRow("upper-case extension kept") << "/b/ABC.DB" << "/b/ABC.DB";
    QTest::newRow("extension kept") << "/b/x.db" << "/b/x.db";
}

void TestAccountSetFiles::names()
{
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    QCOMPARE(manualBackupTarget(chosen), target);
    // The time is written with underscores because Windows allows no colon in a file name. Padding
    // with zeros keeps the names in order of time when sorted.
    QCOMPARE(exitBackupName(QDateTime(QDate(2024, 1, 5), QTime(9, 8, 7))), QString("2024-01-05 09_08_07.db"));
}

void TestAccountSetFiles::manualBackupNeverOverwrites()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("set.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), source));
    QCOMPARE(backup(source, dir.filePath("b1.db")), Outcome::Done);
    // The first call has created b1.db, so the same call must now be refused. The order of these
    // two lines matters.
    QCOMPARE(backup(source, dir.filePath("b1.db")), Outcome::TargetExists);
    QCOMPARE(backup(dir.filePath("gone.db"), dir.filePath("b2.db")), Outcome::SourceMissing);
    QCOMPARE(backup(source, dir.filePath("nofolder/b3.db")), Outcome::FolderMissing);
}

// The calls name the namespace because inside this class a plain exitBackup would find the test
// function itself.
void TestAccountSetFiles::exitBackup()
{
    QTemporaryDir dir;
    // The program folder is passed with its closing slash, and the target compared below is built
    // by appending to it.
    const QString program = dir.path() + "/";
    const QString source = dir.filePath("set.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), source));
    // A fixed time makes the file name predictable: 2024-03-01 18_00_00.db.
    const QDateTime when(QDate(2024, 3, 1), QTime(18, 0, 0));

    // Default folder missing: the copy fails.
    QCOMPARE(AccountSetFiles::exitBackup(source, "", program, when), Outcome::FolderMissing);
    // The backup does not create its folder, so the same call succeeds only after this line.
    QVERIFY(QDir(program).mkdir("Backup"));
    QString target;
    QCOMPARE(AccountSetFiles::exitBackup(source, "", program, when, &target), Outcome::Done);
    QCOMPARE(target, program + "Backup/2024-03-01 18_00_00.db");
    // A second exit in the same second does not overwrite.
    QCOMPARE(AccountSetFiles::exitBackup(source, "", program, when), Outcome::TargetExists);
    // A configured folder that is missing.
    QCOMPARE(AccountSetFiles::exitBackup(source, dir.filePath("elsewhere"), program, when), Outcome::FolderMissing);
    QVERIFY(QDir(program).mkdir("elsewhere"));
    // The blank behind the configured folder must be ignored: the file is then looked for in
    // "elsewhere" without it.
    QCOMPARE(AccountSetFiles::exitBackup(source, dir.filePath("elsewhere") + " ", program, when, &target),
             Outcome::Done);
    QVERIFY(QFile::exists(dir.filePath("elsewhere/2024-03-01 18_00_00.db")));
}

void TestAccountSetFiles::restoreRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("outcome");
    QTest::newRow("missing") << "missing" << int(Outcome::SourceMissing);
    QTest::newRow("live file itself") << "live" << int(Outcome::SameFile);
    QTest::newRow("text file") << "text" << int(Outcome::NotAnAccountSet);
    QTest::newRow("other database") << "otherdb" << int(Outcome::NotAnAccountSet);
    QTest::newRow("empty file") << "empty" << int(Outcome::NotAnAccountSet);
    QTest::newRow("damaged pages") << "damaged" << int(Outcome::Damaged);
    QTest::newRow("cut short") << "truncated" << int(Outcome::Damaged);
}

void TestAccountSetFiles::restoreRefusals()
{
    QFETCH(QString, kind);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString live = dir.filePath("live.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), live));
    const QByteArray before = fileHash(live);

    QString chosen = dir.filePath("chosen.db");
    if (kind == "live") {
        // Another spelling of the live path. Comparing the two strings would miss that both name
        // one file.
        chosen = dir.path() + "/./live.db";
    } else if (kind == "text") {
        // The file object ends with this block, which writes the buffered text to disk before
        // restore() reads it.
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello");
    } else if (kind == "otherdb") {
        // Another program's database: none of the tables of ours.
        QVERIFY(alter(chosen, {"CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Body TEXT)"}));
    } else if (kind == "empty") {
        // Opening for writing is enough to leave a file of zero bytes. SQLite opens such a file as
        // a database without tables, so being able to open it proves nothing.
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == "damaged" || kind == "truncated") {
        QVERIFY(QFile::copy(TestDb::templateDb(), chosen));
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        if (kind == "truncated") {
            // The first page with the SQLite header survives while the later half of the file is
            // gone, so the file still looks like a database.
            QVERIFY(f.resize(size / 2));
        } else {
            // Scribble over every page after the first: the file still opens.
            for (qint64 at = 4096 + 100; at < size; at += 4096) {
                // Starts at byte 4196 and goes on in steps of 4096, so the first 4096 bytes with
                // the SQLite header stay intact, as do the first 100 bytes of each later block.
                f.seek(at);
                f.write(QByteArray(64, '\xA5'));
            }
        }
    }
    QCOMPARE(int(restore(chosen, live, TestDb::templateDb())), outcome);
    // Whatever the reason for the refusal, the live file must be the same byte for byte.
    QCOMPARE(fileHash(live), before);
    QVERIFY(!QFile::exists(live + ".restoring"));
}

// Copies of the template changed as a damaged or older set would be: all
// that the template has must be there, as tables; more does no harm.
void TestAccountSetFiles::restoreComparesWithTheTemplate_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("missing");
    const auto refused = int(Outcome::Incomplete);
    QTest::newRow("a table dropped") << QStringList{"DROP TABLE ZlCustom"} << refused << QStringList{"ZlCustom"};
    // A missing column is reported as table, point and column; a table that is missing altogether
    // appears by its name alone.
    QTest::newRow("a column dropped") << QStringList{"ALTER TABLE SXCH DROP COLUMN TheUnit"} << refused
                                      << QStringList{"SXCH.TheUnit"};
    QTest::newRow("a key column dropped") << QStringList{"ALTER TABLE ZlUserInfo DROP COLUMN UserPassWord"} << refused
                                          << QStringList{"ZlUserInfo.UserPassWord"};
    QTest::newRow("two columns dropped")
        << QStringList{"ALTER TABLE SXCH_2 DROP COLUMN SpMoney", "ALTER TABLE SXCH_2 DROP COLUMN JKPrice"} << refused
        << QStringList{"SXCH_2.SpMoney", "SXCH_2.JKPrice"};
    // The view answers to the same name and columns, so a query alone would not notice the change.
    // It is refused all the same, with a remark behind its name.
    QTest::newRow("a table turned into a view")
        << QStringList{"ALTER TABLE ZlSpInfo RENAME TO ZlSpInfoOld", "CREATE VIEW ZlSpInfo AS SELECT * FROM ZlSpInfoOld"}
        << refused << QStringList{"ZlSpInfo（视图，不是表）"};
    // The lists are compared in order: the column of ZlCompany has to come first although its
    // statement runs last.
    QTest::newRow("tables and columns missing together")
        << QStringList{"DROP TABLE SXSK", "DROP TABLE ZlReport", "ALTER TABLE ZlCompany DROP COLUMN CompanyFax"}
        << refused << QStringList{"ZlCompany.CompanyFax", "ZlReport", "SXSK"};
    QTest::newRow("an extra table") << QStringList{"CREATE TABLE MyNotes (ID INTEGER PRIMARY KEY, Body TEXT)"}
                                    << int(Outcome::Done) << QStringList();
    QTest::newRow("an extra column") << QStringList{"ALTER TABLE ZlSpInfo ADD COLUMN MyShelf TEXT"}
                                     << int(Outcome::Done) << QStringList();
    // SQLite compares names without regard to letter case, so renaming ZlCustom straight to
    // zlcustom would collide with itself. The detour through tmp avoids that.
    QTest::newRow("names in another letter case")
        << QStringList{"ALTER TABLE SXCH_2 RENAME COLUMN SpMoney TO SPMONEY", "ALTER TABLE ZlCustom RENAME TO tmp",
                       "ALTER TABLE tmp RENAME TO zlcustom"}
        << int(Outcome::Done) << QStringList();
}

void TestAccountSetFiles::restoreComparesWithTheTemplate()
{
    QFETCH(QStringList, statements);
    QFETCH(int, outcome);
    QFETCH(QStringList, missing);
    QTemporaryDir dir;
    const QString live = dir.filePath("live.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), live));
    // This row exists in the live file only, so the hashes can tell whose content is in place
    // afterwards.
    QVERIFY(alter(live, {"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('LIVE', 'live')"}));
    const QByteArray before = fileHash(live);
    const QString chosen = dir.filePath("chosen.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), chosen));
    QVERIFY(alter(chosen, statements));

    QStringList found;
    QCOMPARE(int(restore(chosen, live, TestDb::templateDb(), &found)), outcome);
    QCOMPARE(found, missing);
    // A successful restore leaves an exact copy of the chosen file; a refused one leaves the live
    // file as it was.
    QCOMPARE(fileHash(live), outcome == int(Outcome::Done) ? fileHash(chosen) : before);
    QVERIFY(!QFile::exists(live + ".restoring"));
}

// Without the template nothing can be measured, so nothing is replaced.
void TestAccountSetFiles::restoreNeedsTheTemplate()
{
    QTemporaryDir dir;
    const QString live = dir.filePath("live.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), live));
    const QByteArray before = fileHash(live);
    const QString chosen = dir.filePath("chosen.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), chosen));
    const QString notes = dir.filePath("notes.txt");
    QFile f(notes);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a template");
    f.close();
    // Tries an absent template and one that is a plain text file. Both give the same outcome,
    // although the chosen file itself is in perfect order.
    for (const QString &templateFile : {dir.filePath("gone.db"), notes}) {
        QCOMPARE(restore(chosen, live, templateFile), Outcome::TemplateMissing);
        QCOMPARE(fileHash(live), before);
    }
}

void TestAccountSetFiles::restoreReplacesTheFile()
{
    QTemporaryDir dir;
    const QString live = dir.filePath("live.db");
    // The file to be replaced is no database at all. A restore must still work then, as it may be
    // needed precisely because the live file is broken.
    QFile junk(live);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("old");
    junk.close();
    const QString chosen = dir.filePath("backup.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), chosen));
    QCOMPARE(restore(chosen, live, TestDb::templateDb()), Outcome::Done);
    QVERIFY(isAccountSet(live));
    QVERIFY(!QFile::exists(live + ".restoring"));
}

void TestAccountSetFiles::failedRestoreLeavesDataIntact()
{
    QTemporaryDir dir;
    const QString live = dir.filePath("live.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), live));
    QFile f(live);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed before the restore, since Windows can refuse to replace a file that is still open.
    f.close();
    const QString chosen = dir.filePath("backup.db");
    QVERIFY(QFile::copy(TestDb::templateDb(), chosen));
    // Something in the way of the temporary copy makes the copy fail.
    QVERIFY(QDir(dir.path()).mkpath("live.db.restoring/blocker"));
    // The folder standing under the temporary name holds a subfolder, so it cannot be removed as
    // an empty one either. The failure comes before the live file is touched.
    QCOMPARE(restore(chosen, live, TestDb::templateDb()), Outcome::CopyFailed);
    // Opening again starts at the first byte and reads whatever file now has this name.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

QTEST_GUILESS_MAIN(TestAccountSetFiles)
#include "tst_accountsetfiles.moc"

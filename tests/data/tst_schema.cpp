// A server account set built from the PostgreSQL scripts holds the same tables
// and columns as the SQLite template.
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "data/connection.h"
#include "data/dberror.h"
#include "data/sqlscript.h"
#include "support/testdb.h"

namespace {

QMap<QString, QStringList> layout(const QSqlDatabase &db)
{
    QMap<QString, QStringList> tables;
    for (const QString &table : db.tables()) {
        if (table.startsWith("sqlite_"))
            continue; // SQLite's own bookkeeping
        const QSqlRecord record = db.record(table);
        QStringList columns;
        for (int i = 0; i < record.count(); ++i)
            columns << record.fieldName(i).toLower();
        columns.sort();
        tables.insert(table.toLower(), columns);
    }
    return tables;
}

// The statements of a script file, comments left out, each on one line with
// single spaces.
QStringList statements(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    for (const QString &statement : SqlScript::split(QString::fromUtf8(file.readAll())))
        result << statement.simplified();
    return result;
}

struct IndexStatement
{
    QString text;           // "IF NOT EXISTS" left out
    qsizetype position = 0; // in the script
};

// The index statements of a script by index name (lower case). "IF NOT
// EXISTS" only makes a script repeatable; the index it builds is the same.
QMap<QString, IndexStatement> createdIndexes(const QStringList &script)
{
    static const QRegularExpression create(QStringLiteral(R"(^CREATE (UNIQUE )?INDEX (IF NOT EXISTS )?(\w+) )"),
                                           QRegularExpression::CaseInsensitiveOption);
    QMap<QString, IndexStatement> indexes;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QRegularExpressionMatch m = create.match(script.at(i));
        if (!m.hasMatch())
            continue;
        QString text = script.at(i);
        text.remove(m.capturedStart(2), m.capturedLength(2));
        indexes.insert(m.captured(3).toLower(), {text, i});
    }
    return indexes;
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void templateHasEveryTable();
    void postgresMatchesSqlite();
    void catalogueMatches();
    void seedGivesAdminEveryRight();
    void upgradeKeysAreTheSchemas();
};

void TestSchema::templateHasEveryTable()
{
    const QString file = TestDb::templateDb();
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QSqlDatabase db = Connections::openSqlite("template", file);
    const auto tables = layout(db);
    for (const char *name : {"zlspinfo", "zlspclass", "zlspcolor", "zlsppinpai", "zlkg", "zldw", "zlinouttype",
                             "zlcustom", "zlemployee", "sxch", "sxch_2", "kcpd", "kcpd_2", "zluserinfo",
                             "zlfunmodule", "zlusermodule", "zlcompany", "zlreport"})
        QVERIFY2(tables.contains(name), name);
    QVERIFY(tables.value("zlspinfo").contains("spcosqty"));
    QVERIFY(tables.value("sxch_2").contains("jkprice"));
    db = QSqlDatabase();
    Connections::remove("template");
}

void TestSchema::postgresMatchesSqlite()
{
    VANTREL_REQUIRE_PG();
    QTemporaryDir dir;
    const auto lite = layout(TestDb::createSqlite("lite", dir.filePath("s.db")));
    const QString name = TestDb::uniqueName("schema");
    const auto pg = layout(TestDb::createPostgres("pg", name));
    Connections::remove("lite");
    Connections::remove("pg");
    TestDb::dropPostgres(name);

    QCOMPARE(pg.keys(), lite.keys());
    for (auto it = lite.cbegin(); it != lite.cend(); ++it)
        QCOMPARE(pg.value(it.key()), it.value());
}

void TestSchema::catalogueMatches()
{
    VANTREL_REQUIRE_PG();
    const QString name = TestDb::uniqueName("catalogue");
    const auto pg = layout(TestDb::createPostgresCatalogue("pgcat", name));
    Connections::remove("pgcat");
    TestDb::dropPostgres(name);
    QCOMPARE(pg.value("multidbtable"), QStringList({"dbdata", "dbname", "dbnote", "dbpwd"}));
}

void TestSchema::seedGivesAdminEveryRight()
{
    QSqlDatabase db = Connections::openSqlite("template2", TestDb::templateDb());
    const int catalogue = Sql::scalar(db, "SELECT count(*) FROM ZlFunModule").toInt();
    QVERIFY(catalogue > 20);
    QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM ZlUserModule WHERE UserCode = 'admin' AND CanPop = 1").toInt(),
             catalogue);
    QCOMPARE(Sql::scalar(db, "SELECT UserName FROM ZlUserInfo WHERE UserCode = 'admin'").toString(),
             QString("超级管理员"));
    QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM ZlCompany").toInt(), 1);
    QCOMPARE(Sql::scalar(db, "SELECT ReportName FROM ZlReport").toString(), QString("出库单"));
    db = QSqlDatabase();
    Connections::remove("template2");
}

// The script that brings the code keys of older server sets up to date
// writes those indexes a second time; it must build exactly the schema's.
void TestSchema::upgradeKeysAreTheSchemas()
{
    const QStringList upgrade = statements(TestDb::sqlDir() + "/postgresql/upgrade-keys.sql");
    const auto schema = createdIndexes(statements(TestDb::sqlDir() + "/postgresql/schema.sql"));
    const auto upgraded = createdIndexes(upgrade);
    QVERIFY(!schema.isEmpty());
    QVERIFY(!upgraded.isEmpty());
    for (auto it = upgraded.cbegin(); it != upgraded.cend(); ++it) {
        QVERIFY2(schema.contains(it.key()), qPrintable(it.key() + " is not in schema.sql"));
        QCOMPARE(it->text, schema.value(it.key()).text);
        // Dropped first, so that running the script again does no harm.
        const auto drop = std::find_if(upgrade.cbegin(), upgrade.cend(), [&](const QString &statement) {
            return statement.compare("DROP INDEX IF EXISTS " + it.key(), Qt::CaseInsensitive) == 0;
        });
        QVERIFY2(drop != upgrade.cend() && drop - upgrade.cbegin() < it->position, qPrintable(it.key()));
    }
    // And no code key of the schema is left out of it.
    for (auto it = schema.cbegin(); it != schema.cend(); ++it) {
        if (it->text.contains(R"(COLLATE "C")"))
            QVERIFY2(upgraded.contains(it.key()), qPrintable(it.key() + " is not in upgrade-keys.sql"));
    }
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"

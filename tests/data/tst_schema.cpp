// A server account set built from the PostgreSQL scripts holds the same tables
// and columns as the SQLite template.
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "data/connection.h"
#include "data/dberror.h"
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

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void templateHasEveryTable();
    void postgresMatchesSqlite();
    void catalogueMatches();
    void seedGivesAdminEveryRight();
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

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"

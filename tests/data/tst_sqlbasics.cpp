// Query builder, script splitting, transactions and errors on SQLite.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "data/connection.h"
#include "data/dberror.h"
#include "data/sqlbuilder.h"
#include "data/sqlscript.h"
#include "data/transaction.h"
#include "support/testdb.h"

class TestSqlBasics : public QObject
{
    Q_OBJECT

private slots:
    void builder_data();
    void builder();
    void builderClearWhere();
    void splitScript_data();
    void splitScript();
    void transactionRollsBackWhenNotCommitted();
    void errorsCarryTheDatabaseMessage();
    void missingFileIsNotCreated();
};

void TestSqlBasics::builder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("values");
    QTest::newRow("bare") << 0 << "SELECT * FROM SXCH" << 0;
    QTest::newRow("conditions and limit")
        << 1 << "SELECT * FROM SXCH WHERE (BillType = ?) AND (dDate >= ? AND dDate < ?) ORDER BY dDate DESC LIMIT 20"
        << 3;
    QTest::newRow("group and having")
        << 2 << "SELECT SpCode, sum(SpQty) FROM SXCH_2 GROUP BY SpCode HAVING (sum(SpQty) > ?)" << 1;
}

void TestSqlBasics::builder()
{
    QFETCH(int, kind);
    QFETCH(QString, sql);
    QFETCH(int, values);
    SelectBuilder b;
    if (kind == 0) {
        b.from("SXCH");
    } else if (kind == 1) {
        b.from("SXCH").where("BillType = ?", {1}).where("dDate >= ? AND dDate < ?", {"2024-01-01", "2024-02-01"})
            .where("  ").orderBy("dDate DESC").limit(20);
    } else {
        b.select("SpCode, sum(SpQty)").from("SXCH_2").groupBy("SpCode").having("sum(SpQty) > ?", {5});
    }
    QCOMPARE(b.sql(), sql);
    QCOMPARE(b.values().size(), values);
}

void TestSqlBasics::builderClearWhere()
{
    SelectBuilder b("*", "ZlSpInfo");
    b.where("SpCode = ?", {"S1"}).orderBy("SpCode").limit(50);
    b.clearWhere();
    QCOMPARE(b.sql(), QString("SELECT * FROM ZlSpInfo ORDER BY SpCode LIMIT 50"));
    QVERIFY(b.values().isEmpty());
}

void TestSqlBasics::splitScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("count");
    QTest::newRow("two statements") << "CREATE TABLE a (x INT);\nINSERT INTO a VALUES (1);" << 2;
    QTest::newRow("semicolon in text") << "INSERT INTO a VALUES ('x;y');" << 1;
    QTest::newRow("doubled quote") << "INSERT INTO a VALUES ('it''s;');" << 1;
    QTest::newRow("comments") << "-- one; two\nSELECT 1; /* x; y */ SELECT 2" << 2;
    QTest::newRow("empty pieces") << ";;\n  ;" << 0;
}

void TestSqlBasics::splitScript()
{
    QFETCH(QString, script);
    QFETCH(int, count);
    QCOMPARE(SqlScript::split(script).size(), count);
}

void TestSqlBasics::transactionRollsBackWhenNotCommitted()
{
    QTemporaryDir dir;
    QSqlDatabase db = TestDb::createSqlite("tx", dir.filePath("tx.db"), false);
    try {
        Transaction t(db);
        Sql::exec(db, "INSERT INTO ZlDW (DWName) VALUES ('箱')");
        throw DbError("interrupted");
    } catch (const DbError &) {
    }
    QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM ZlDW").toInt(), 0);
    {
        Transaction t(db);
        Sql::exec(db, "INSERT INTO ZlDW (DWName) VALUES ('件')");
        t.commit();
    }
    QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM ZlDW").toInt(), 1);
    db = QSqlDatabase();
    Connections::remove("tx");
}

void TestSqlBasics::errorsCarryTheDatabaseMessage()
{
    QTemporaryDir dir;
    QSqlDatabase db = TestDb::createSqlite("err", dir.filePath("e.db"), false);
    try {
        Sql::exec(db, "SELECT nosuchcolumn FROM ZlDW");
        QFAIL("no error raised");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("nosuchcolumn"), qPrintable(e.message()));
    }
    db = QSqlDatabase();
    Connections::remove("err");
}

void TestSqlBasics::missingFileIsNotCreated()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("missing.db");
    QVERIFY_THROWS_EXCEPTION(DbError, Connections::openSqlite("missing", file));
    QVERIFY(!QFileInfo::exists(file));
    QFile junk(dir.filePath("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a database, just some text that is long enough to have a header");
    junk.close();
    QVERIFY_THROWS_EXCEPTION(DbError, Connections::openSqlite("junk", junk.fileName()));
}

QTEST_GUILESS_MAIN(TestSqlBasics)
#include "tst_sqlbasics.moc"

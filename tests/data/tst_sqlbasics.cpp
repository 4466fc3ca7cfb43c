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

// Checks the exact SQL text and bound values that SelectBuilder produces, how many statements
// SqlScript::split finds, and how transactions, failed statements and unusable files behave on
// SQLite. The builder cases come in two halves: builder_data holds a case's name and expected
// result, and buildCase turns the same name into a builder, so both must change together. The two
// tests that create a database use their own temporary folder and connection name, and they let go
// of their handle before removing the connection.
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

// Each case builds one statement; the values must follow the placeholders
// in the order they stand in the text.
static SelectBuilder buildCase(const QString &kind)
{
    // A name without a branch below returns this untouched builder, so a row added only to
    // builder_data is compared with its output and not reported as unknown.
    SelectBuilder b;
    if (kind == "bare") {
        b.from("SXCH");
    } else if (kind == "conditions and limit") {
        // The second condition contains an AND of its own and stays inside one pair of brackets,
        // with both dates following in order. The blank condition after it must add neither
        // brackets nor an AND.
        b.from("SXCH").where("BillType = ?", {1}).where("dDate >= ? AND dDate < ?", {"2024-01-01", "2024-02-01"})
            .where("  ").orderBy("dDate DESC").limit(20);
    } else if (kind == "group and having") {
        b.select("SpCode, sum(SpQty)").from("SXCH_2").groupBy("SpCode").having("sum(SpQty) > ?", {5});
    } else if (kind == "fixed before filter") {
        // The filter is added first, yet the fixed condition leads in the text. The values must
        // move with it and come out as 2, 张三, not in the order of the calls.
        b.from("SXCH").where("SXMan = ?", {"张三"}).fixedWhere("BillType = ?", {2});
    } else if (kind == "values everywhere") {
        // Each clause that takes values gets a different one, so a wrong order shows up in the
        // comparison. The calls already follow the order of the text: 2, 0, 1, 李四, 3.
        b.select("h.BillCode, d.SpQty * ? AS Scaled", {2})
            .from("SXCH h")
            .join("JOIN SXCH_2 d ON d.BillCode = h.BillCode AND d.SpQty > ?", {0})
            .fixedWhere("h.BillType = ?", {1})
            .where("h.SXMan = ?", {"李四"})
            .having("count(*) > ?", {3});
    } else if (kind == "or group") {
        // anyOf joins its members with OR, allOf with AND, and a nested group gets its own
        // brackets, so its OR cannot widen the AND around it. Values are collected in reading
        // order, 启用, 0, %笔%, S1; the IS NULL member brings none.
        b.from("ZlSpInfo").fixedWhere(ConditionGroup::anyOf().add("SpState = ?", {"启用"}).add("SpState IS NULL"))
            .where(ConditionGroup::allOf().add("SpCount > ?", {0}).add(
                ConditionGroup::anyOf().add("SpName LIKE ?", {"%笔%"}).add("SpCode = ?", {"S1"})));
    } else if (kind == "empty group") {
        // A group without members and a group whose only member is blank both count as no
        // condition, so not even the word WHERE may appear.
        b.from("ZlSpInfo").where(ConditionGroup::anyOf()).where(ConditionGroup::allOf().add(" "));
    } else if (kind == "union") {
        SelectBuilder in("BillCode, dDate", "SXCH");
        in.fixedWhere("BillType = ?", {2});
        SelectBuilder count("BillCode, dDate", "KCPD");
        // SQLite does not accept ORDER BY or LIMIT directly on a member of a union. This member
        // has both, so it is expected wrapped as SELECT * FROM (...) AS u, while the plain member
        // before it is appended as it is. The outer order and the limit of 10 stand last and apply
        // to the whole union.
        count.where("dDate >= ?", {"2024-01-01"}).orderBy("dDate").limit(5);
        b.select("BillCode, dDate").from("SXCH").fixedWhere("BillType = ?", {1}).unionAll(in).unionDistinct(count)
            .orderBy("dDate").limit(10);
    } else if (kind == "derived union") {
        SelectBuilder u("BillCode", "SXCH");
        // The values of the derived table come before the outer one, because FROM stands before
        // WHERE: true, false, CK%.
        u.where("IsSH = ?", {true}).unionAll(SelectBuilder("BillCode", "KCPD").where("IsSH = ?", {false}));
        b.from(u, "m").where("BillCode LIKE ?", {"CK%"});
    } else if (kind == "subquery") {
        // Text and values of the subquery have to be passed on together. The fixed condition is
        // added after it but still leads, so 7 comes before CK.1.
        const SqlFragment sub = SelectBuilder("SpCode", "SXCH_2").where("BillCode = ?", {"CK.1"}).asSubquery();
        b.select("SpCode").from("ZlSpInfo").where("SpCode IN " + sub.text, sub.values).fixedWhere("SpClass = ?", {7});
    }
    return b;
}

void TestSqlBasics::builder_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("bare") << "SELECT * FROM SXCH" << QVariantList{};
    QTest::newRow("conditions and limit")
        << "SELECT * FROM SXCH WHERE (BillType = ?) AND (dDate >= ? AND dDate < ?) ORDER BY dDate DESC LIMIT 20"
        << QVariantList{1, "2024-01-01", "2024-02-01"};
    QTest::newRow("group and having")
        << "SELECT SpCode, sum(SpQty) FROM SXCH_2 GROUP BY SpCode HAVING (sum(SpQty) > ?)" << QVariantList{5};
    QTest::newRow("fixed before filter")
        << "SELECT * FROM SXCH WHERE (BillType = ?) AND (SXMan = ?)" << QVariantList{2, "张三"};
    QTest::newRow("values everywhere")
        << "SELECT h.BillCode, d.SpQty * ? AS Scaled FROM SXCH h JOIN SXCH_2 d ON d.BillCode = h.BillCode "
           "AND d.SpQty > ? WHERE (h.BillType = ?) AND (h.SXMan = ?) HAVING (count(*) > ?)"
        << QVariantList{2, 0, 1, "李四", 3};
    QTest::newRow("or group")
        << "SELECT * FROM ZlSpInfo WHERE ((SpState = ?) OR (SpState IS NULL)) AND "
           "((SpCount > ?) AND ((SpName LIKE ?) OR (SpCode = ?)))"
        << QVariantList{"启用", 0, "%笔%", "S1"};
    QTest::newRow("empty group") << "SELECT * FROM ZlSpInfo" << QVariantList{};
    QTest::newRow("union")
        << "SELECT BillCode, dDate FROM SXCH WHERE (BillType = ?) UNION ALL SELECT BillCode, dDate FROM SXCH "
           "WHERE (BillType = ?) UNION SELECT * FROM (SELECT BillCode, dDate FROM KCPD WHERE (dDate >= ?) "
           "ORDER BY dDate LIMIT 5) AS u ORDER BY dDate LIMIT 10"
        << QVariantList{1, 2, "2024-01-01"};
    QTest::newRow("derived union")
        << "SELECT * FROM (SELECT BillCode FROM SXCH WHERE (IsSH = ?) UNION ALL SELECT BillCode FROM KCPD "
           "WHERE (IsSH = ?)) AS m WHERE (BillCode LIKE ?)"
        << QVariantList{true, false, "CK%"};
    QTest::newRow("subquery")
        << "SELECT SpCode FROM ZlSpInfo WHERE (SpClass = ?) AND (SpCode IN (SELECT SpCode FROM SXCH_2 "
           "WHERE (BillCode = ?)))"
        << QVariantList{7, "CK.1"};
}

void TestSqlBasics::builder()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    // The row's name is the key into buildCase. It is decoded as Latin-1, so names must stay plain
    // ASCII to match the literals there.
    const SelectBuilder b = buildCase(QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(b.sql(), sql);
    QCOMPARE(b.values(), values);
    // Counts placeholders independently of the expected list. This works as long as no case has a
    // question mark inside quoted text.
    QCOMPARE(b.sql().count(u'?'), values.size());
}

void TestSqlBasics::builderClearWhere()
{
    SelectBuilder b("*", "ZlSpInfo");
    b.fixedWhere("SpState = ?", {"启用"}).where("SpCode = ?", {"S1"}).orderBy("SpCode").limit(50);
    // Drops the filter together with its value S1 and keeps the fixed condition, the order and the
    // limit.
    b.clearWhere();
    QCOMPARE(b.sql(), QString("SELECT * FROM ZlSpInfo WHERE (SpState = ?) ORDER BY SpCode LIMIT 50"));
    QCOMPARE(b.values(), QVariantList{"启用"});
    QVERIFY(!b.hasWhere());
    QVERIFY(b.hasFixedWhere());
    // With the last condition gone, the word WHERE has to go too.
    b.clearFixedWhere();
    QCOMPARE(b.sql(), QString("SELECT * FROM ZlSpInfo ORDER BY SpCode LIMIT 50"));
    QVERIFY(b.values().isEmpty());
}

void TestSqlBasics::splitScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("count");
    QTest::newRow("two statements") << "CREATE TABLE a (x INT);\nINSERT INTO a VALUES (1);" << 2;
    QTest::newRow("semicolon in text") << "INSERT INTO a VALUES ('x;y');" << 1;
    // A doubled quote is an escaped quote inside the text, so the semicolon after it is still data
    // and does not end the statement.
    QTest::newRow("doubled quote") << "INSERT INTO a VALUES ('it''s;');" << 1;
    // Semicolons in either kind of comment do not separate, and the last statement counts without
    // a closing semicolon, which makes two.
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
        // The guard is declared inside the try block so that the exception destroys it before the
        // count below runs. No commit was reached, so its destructor rolls the row back and the
        // count is 0.
        Transaction t(db);
        Sql::exec(db, "INSERT INTO ZlDW (DWName) VALUES ('箱')");
        throw DbError("interrupted");
    } catch (const DbError &) {
    }
    QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM ZlDW").toInt(), 0);
    {
        // A second guard on the same connection shows that the rollback left it usable. Only 件 is
        // kept, so the count is 1 and not 2.
        Transaction t(db);
        Sql::exec(db, "INSERT INTO ZlDW (DWName) VALUES ('件')");
        t.commit();
    }
    QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM ZlDW").toInt(), 1);
    // Qt expects no handle to a connection to be left when it is removed, so db is replaced by an
    // empty one first.
    db = QSqlDatabase();
    Connections::remove("tx");
}

void TestSqlBasics::errorsCarryTheDatabaseMessage()
{
    QTemporaryDir dir;
    QSqlDatabase db = TestDb::createSqlite("err", dir.filePath("e.db"), false);
    try {
        // SQLite names the unknown column in its error text, and that name is what the check looks
        // for in the DbError.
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
    // SQLite by default creates a missing file when it opens it, so the exception alone is not
    // enough; the next check makes sure that no empty file was left behind.
    QVERIFY_THROWS_EXCEPTION(DbError, Connections::openSqlite("missing", file));
    QVERIFY(!QFileInfo::exists(file));
    QFile junk(dir.filePath("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // SQLite does not look at a file's content until it is first accessed, so openSqlite has to
    // touch the database to notice this text. The file is closed first so that the text is on
    // disk.
    junk.write("this is not a database, just some text that is long enough to have a header");
    junk.close();
    QVERIFY_THROWS_EXCEPTION(DbError, Connections::openSqlite("junk", junk.fileName()));
}

QTEST_GUILESS_MAIN(TestSqlBasics)
#include "tst_sqlbasics.moc"

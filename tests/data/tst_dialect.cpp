// The same fixture rows and the same expected results on both back ends.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "common/dates.h"
#include "common/money.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"
#include "support/twobackends.h"

// Runs the SQL fragments and value conversions of SqlDialect against real databases and checks
// that one set of expected results holds on both back ends. The fixture is written once per
// database through m_sets; before a test runs, init() points m_db and m_dialect at the back end of
// the current global data row. The tests then build statements from dialect fragments, bind
// dialect-converted values and compare counts or texts with figures worked out from the fixture.
// Because the rows are shared by all tests, a test that writes must put the tables back as it
// found them.
class TestDialect : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test treats these as global data: a test slot is repeated for each row, multiplied by the
    // slot's own rows. With two back ends, the six rows of textFolding make twelve runs.
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();
    // A QSqlDatabase copy keeps its connection in use, and Qt wants no live copy when a connection
    // is removed, so the handle is let go here.
    void cleanupTestCase() { m_db = QSqlDatabase(); }

    void dayRange_data();
    void dayRange();
    void booleanFilter();
    void groupByMonthAndYear();
    void quoteInValue();
    void nulNeverReachesTheEngine();
    void likeEscapes_data();
    void likeEscapes();
    void codeIgnoresCase();
    void textFolding_data();
    void textFolding();
    void prefixRange_data();
    void prefixRange();
    void averageCost();
    void emptyStockCountsAsZero();
    void exactSums();
    void roundedRelativeUpdate();

private:
    // Static because it is handed to m_sets.create() as a plain function, without a test object.
    static void addFixture(const QSqlDatabase &db);
    TestDb::TwoBackends m_sets{QStringLiteral("dialect"), false};
    QSqlDatabase m_db;
    // Null until the first init(); it refers to what m_sets.dialect() returns and is not deleted
    // here.
    const SqlDialect *m_dialect = nullptr;
};

void TestDialect::initTestCase()
{
    m_sets.create(addFixture);
}

// Qt calls this before each test function and data row, so the handle and the dialect change
// together and a test can't mix one engine's SQL with the other's connection.
void TestDialect::init()
{
    VANTREL_USE_BACKEND(m_sets);
    m_db = m_sets.db();
    m_dialect = &m_sets.dialect();
}

void TestDialect::addFixture(const QSqlDatabase &db)
{
    // The dialect is taken from the connection, as m_dialect is still null while initTestCase()
    // fills the databases.
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    struct Bill
    {
        const char *code;
        QDate day;
        QTime time;
        bool audited;
        const char *unit;
        // Kept as text so that 0.1 reaches Money::parse without first becoming a double. The
        // result is dereferenced unchecked, so each amount must parse.
        const char *money;
    };
    // The expected counts in the tests are worked out from these six rows; adding or changing one
    // shifts them. The times 23:59:59 and 0:00:00 sit on both sides of month and year ends, and
    // the units hold a quote, LIKE wildcards and a pair that differs by case.
    const Bill bills[] = {
        {"CK.20231231-00001", {2023, 12, 31}, {23, 59, 59}, true, "老王's 店", "10"},
        {"CK.20240101-00001", {2024, 1, 1}, {0, 0, 0}, false, "100%_纯", "0.1"},
        {"CK.20240115-00001", {2024, 1, 15}, {12, 30, 0}, true, "ABC", "0.1"},
        {"CK.20240131-00001", {2024, 1, 31}, {23, 59, 59}, true, "abc", "0.1"},
        {"CK.20240201-00001", {2024, 2, 1}, {0, 0, 0}, false, "100x", "5"},
        {"CK.20250115-00001", {2025, 1, 15}, {8, 0, 0}, true, "a_b", "7"},
    };
    for (const Bill &b : bills) {
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, InputDate, IsSH, TheUnit, BillMoney, BillType) "
                  "VALUES (?, ?, ?, ?, ?, ?, 1)",
                  {QString::fromUtf8(b.code), d.date(b.day), d.dateTime(QDateTime(b.day, b.time)),
                   d.boolean(b.audited), QString::fromUtf8(b.unit), d.money(*Money::parse(b.money))});
    }
    // Lines: ten times 0.1 on one bill.
    for (int sh = 1; sh <= 10; ++sh)
        Sql::exec(db, "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty, SpMoney) VALUES (?, ?, ?, ?, ?)",
                  {QStringLiteral("CK.20240115-00001"), sh, QStringLiteral("S00001"),
                   d.money(Money::fromInt(1)), d.money(*Money::parse("0.1"))});
    // Price 100 and quantity 3 give a quotient that doesn't end, which averageCost() needs.
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice, SpCosQty) VALUES (?, ?, ?, ?, ?)",
              {QStringLiteral("S00001"), QStringLiteral("铅笔"), d.money(Money::fromInt(5)),
               d.money(Money::fromInt(100)), d.money(Money::fromInt(3))});
    // SpCount is NULL rather than 0, the case that emptyStockCountsAsZero() reads.
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpCount) VALUES (?, ?, NULL)",
              {QStringLiteral("S00002"), QStringLiteral("空库存")});
}

void TestDialect::dayRange_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("rows");

    QTest::newRow("January by business date") << "dDate" << QDate(2024, 1, 1) << QDate(2024, 1, 31) << 3;
    QTest::newRow("January by timestamp, first and last second")
        << "InputDate" << QDate(2024, 1, 1) << QDate(2024, 1, 31) << 3;
    QTest::newRow("one day with a time") << "InputDate" << QDate(2023, 12, 31) << QDate(2023, 12, 31) << 1;
    QTest::newRow("across the year") << "dDate" << QDate(2023, 12, 31) << QDate(2024, 1, 1) << 2;
}

void TestDialect::dayRange()
{
    QFETCH(QString, column);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, rows);
    const DayRange range{from, to};
    SelectBuilder b("count(*)", "SXCH");
    // The upper bound is the day after, excluded. For January 2024 that is >= 2024-01-01 and <
    // 2024-02-01, so 23:59:59 on the 31st counts and midnight on 1 February doesn't. With <=
    // 2024-01-31 the timestamp column would lose the last day's bill.
    b.where(column + " >= ? AND " + column + " < ?",
            {m_dialect->date(range.from), m_dialect->date(range.dayAfterTo())});
    QSqlQuery q(m_db);
    b.prepare(q);
    Sql::exec(q);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), rows);
}

// Four fixture bills are audited and two are not. The flag is tried as a dialect value, as a
// literal in the SQL and as a plain bound bool, since the column is an integer on SQLite and a
// boolean on PostgreSQL.
void TestDialect::booleanFilter()
{
    QCOMPARE(Sql::scalar(m_db, "SELECT count(*) FROM SXCH WHERE IsSH = ?", {m_dialect->boolean(true)}).toInt(), 4);
    QCOMPARE(Sql::scalar(m_db, "SELECT count(*) FROM SXCH WHERE IsSH = " + m_dialect->falseLiteral()).toInt(), 2);
    QCOMPARE(Sql::scalar(m_db, "SELECT count(*) FROM SXCH WHERE IsSH = ?", {false}).toInt(), 2);
}

void TestDialect::groupByMonthAndYear()
{
    const QString month = m_dialect->monthOf("dDate");
    // The month carries its year, so January 2024 and January 2025 stay separate groups, and
    // sorting the text also sorts by time.
    QSqlQuery q = Sql::exec(m_db, "SELECT " + month + " AS m, count(*) FROM SXCH GROUP BY " + month + " ORDER BY 1");
    QStringList seen;
    while (q.next())
        seen << q.value(0).toString() + '=' + q.value(1).toString();
    QCOMPARE(seen, QStringList({"2023-12=1", "2024-01=3", "2024-02=1", "2025-01=1"}));

    const QString year = m_dialect->yearOf("dDate");
    // Values are read with toString(), so the check is the same whether the engine returns the
    // year as a number or as text.
    q = Sql::exec(m_db, "SELECT " + year + ", count(*) FROM SXCH GROUP BY " + year + " ORDER BY 1");
    seen.clear();
    while (q.next())
        seen << q.value(0).toString() + '=' + q.value(1).toString();
    QCOMPARE(seen, QStringList({"2023=1", "2024=4", "2025=1"}));
}

void TestDialect::quoteInValue()
{
    // The apostrophe travels as a bound value and needs no doubling, both in an equality and
    // inside a LIKE pattern.
    QCOMPARE(Sql::scalar(m_db, "SELECT BillCode FROM SXCH WHERE TheUnit = ?", {QString("老王's 店")}).toString(),
             QString("CK.20231231-00001"));
    QCOMPARE(Sql::scalar(m_db, "SELECT count(*) FROM SXCH WHERE " + m_dialect->likeCondition("TheUnit"),
                         {SqlDialect::likeContains("'s")})
                 .toInt(),
             1);
}

// PostgreSQL takes U+0000 in no text and answers with a syntax error of its
// own; SQLite would store it. Either way the statement is refused first,
// with a message an operator can act on, whichever way it is run.
void TestDialect::nulNeverReachesTheEngine()
{
    // The NUL is joined on as a QChar because a string literal converted from const char * would
    // end at it, and the test would then insert harmless text.
    const QString text = QString("老王") + QChar(0) + QString("店");
    const QString expected = QString("输入的内容中含有不可见的空字符（U+0000），请删除后重新输入。");
    const int before = Sql::scalar(m_db, "SELECT count(*) FROM SXCH").toInt();
    try {
        Sql::exec(m_db, "INSERT INTO SXCH (BillCode, TheUnit, BillType) VALUES (?, ?, 1)", {QString("CK.NUL"), text});
        QFAIL("the insert ran");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), expected);
    }
    // Here the statement is prepared and bound through Qt itself, so the refusal has to come from
    // the values already bound to the query when Sql::exec(q) gets it.
    QSqlQuery q(m_db);
    QVERIFY(q.prepare("SELECT count(*) FROM SXCH WHERE " + m_dialect->likeCondition("TheUnit")));
    q.addBindValue(SqlDialect::likeContains(text));
    try {
        Sql::exec(q);
        QFAIL("the search ran");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), expected);
    }
    // An unchanged count shows that the refused insert left no row behind.
    QCOMPARE(Sql::scalar(m_db, "SELECT count(*) FROM SXCH").toInt(), before);
}

void TestDialect::likeEscapes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("rows");
    // Unescaped, the pattern would also find "100x" and give 2.
    QTest::newRow("percent is literal") << "100%" << 1;
    QTest::newRow("underscore is literal") << "a_b" << 1;
    // The two units holding an underscore are "100%_纯" and "a_b". As a wildcard it would match all
    // six.
    QTest::newRow("underscore alone") << "_" << 2;
    QTest::newRow("plain key matches case-insensitively") << "AbC" << 2;
    // No unit holds a backslash, so the key must neither match anything nor break the pattern's
    // own escaping.
    QTest::newRow("backslash") << "\\" << 0;
}

void TestDialect::likeEscapes()
{
    QFETCH(QString, key);
    QFETCH(int, rows);
    QCOMPARE(Sql::scalar(m_db, "SELECT count(*) FROM SXCH WHERE " + m_dialect->likeCondition("TheUnit"),
                         {SqlDialect::likeContains(key)})
                 .toInt(),
             rows);
}

void TestDialect::codeIgnoresCase()
{
    QCOMPARE(Sql::scalar(m_db, "SELECT SpName FROM ZlSpInfo WHERE " + m_dialect->equalsIgnoreCase("SpCode"),
                         {QString("s00001")})
                 .toString(),
             QString("铅笔"));
    // The code column itself ignores case too, so duplicates by case are refused.
    QVERIFY_THROWS_EXCEPTION(DbError, Sql::exec(m_db, "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('s00001', 'x')"));
}

void TestDialect::textFolding_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("equal");
    QTest::newRow("ASCII case") << "Abc-1" << "aBC-1" << true;
    QTest::newRow("same full-width") << "ＡＢ1" << "ＡＢ1" << true;
    QTest::newRow("full-width in other case") << "ＡＢ1" << "ａｂ1" << false;
    QTest::newRow("full-width against ASCII") << "ＡＢ1" << "AB1" << false;
    // Unicode lower-casing turns U+212A into a plain k, so a fold that goes beyond A-Z would call
    // these equal. The escape takes exactly four hex digits; the final 1 is a character of its
    // own.
    QTest::newRow("Kelvin sign against k") << "\u212A1" << "k1" << false;
    QTest::newRow("Greek in other case") << "Σ1" << "σ1" << false;
}

// Every way the program compares texts folds A-Z alone, on both engines: a
// bound value, two columns, and a pattern search.
void TestDialect::textFolding()
{
    QFETCH(QString, stored);
    QFETCH(QString, key);
    QFETCH(bool, equal);
    Sql::exec(m_db, "INSERT INTO ZlSpColor (SpColor) VALUES (?)", {stored});
    Sql::exec(m_db, "INSERT INTO ZlKg (SpKg) VALUES (?)", {key});
    const int equals = Sql::scalar(m_db, "SELECT count(*) FROM ZlSpColor WHERE " + m_dialect->equalsIgnoreCase("SpColor"),
                                   {key})
                           .toInt();
    // With one row in each table, the join gives 1 if the texts match and 0 if not.
    const int joined = Sql::scalar(m_db, "SELECT count(*) FROM ZlSpColor c JOIN ZlKg k ON "
                                             + m_dialect->sameText("c.SpColor", "k.SpKg"))
                           .toInt();
    // Both texts go into one column, so equal keys collapse to 1 and different keys stay 2.
    const int keys = Sql::scalar(m_db, "SELECT count(DISTINCT " + m_dialect->textKey("x") + ") FROM "
                                       "(SELECT SpColor AS x FROM ZlSpColor UNION ALL SELECT SpKg FROM ZlKg) t")
                         .toInt();
    const int like = Sql::scalar(m_db, "SELECT count(*) FROM ZlSpColor WHERE " + m_dialect->likeCondition("SpColor"),
                                 {SqlDialect::likeContains(key)})
                         .toInt();
    // The tables are emptied before the checks because a failing QCOMPARE returns at once, and
    // leftover rows would upset the counts of the next data row.
    Sql::exec(m_db, "DELETE FROM ZlSpColor");
    Sql::exec(m_db, "DELETE FROM ZlKg");
    QCOMPARE(equals, int(equal));
    QCOMPARE(joined, int(equal));
    QCOMPARE(keys, equal ? 1 : 2);
    QCOMPARE(like, int(equal));
    // The fold done in C++ has to agree with the comparisons done by the engines.
    QCOMPARE(SqlDialect::foldCase(stored) == SqlDialect::foldCase(key), equal);
}

void TestDialect::prefixRange_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bill prefix in any ASCII case")
        << "CK." << QStringList{"CK.1", "ck.2", "Ck.3", "CK-4", "ＣＫ.5", "CK", "CL.6"} << QStringList{"CK.1", "Ck.3", "ck.2"};
    // When A-Z sort as a-z, the character after @ is [. An upper bound of "xA", taken as "xa",
    // would wrongly let in "x[1" and "x`1". The bare prefix "x@" belongs to the range.
    QTest::newRow("after @ comes [, not A")
        << "x@" << QStringList{"x@1", "X@2", "x[1", "xA1", "x`1", "x@"} << QStringList{"X@2", "x@", "x@1"};
    // In ASCII { follows z directly, so "{1" lies just past the range.
    QTest::newRow("ending in z") << "Z" << QStringList{"z1", "Z2", "{1", "ZZ", "y9"} << QStringList{"Z2", "ZZ", "z1"};
    // The first character is a surrogate pair in UTF-16, which the bounds must keep whole.
    QTest::newRow("outside the BMP") << "𠮷K" << QStringList{"𠮷k1", "𠮷K2", "𠮷L1", "𠮷"} << QStringList{"𠮷K2", "𠮷k1"};
}

// The index range that numbering reads: the texts that start with the
// prefix, ignoring ASCII case.
void TestDialect::prefixRange()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    for (const QString &s : stored)
        Sql::exec(m_db, "INSERT INTO ZlSpColor (SpColor) VALUES (?)", {s});
    QSqlQuery q = Sql::exec(m_db, "SELECT SpColor FROM ZlSpColor WHERE " + m_dialect->startsWith("SpColor"),
                            SqlDialect::prefixBounds(prefix));
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    Sql::exec(m_db, "DELETE FROM ZlSpColor");
    // Sorted here by code unit rather than by the database, whose order depends on its collation.
    // Capitals come first, hence CK.1, Ck.3, ck.2 in the expected list.
    got.sort();
    QCOMPARE(got, expected);
}

void TestDialect::averageCost()
{
    // The CASE keeps a zero or NULL quantity away from the division, which PostgreSQL answers with
    // an error. For S00001, 100 / 3 read through Money gives 33.3333.
    QSqlQuery q = Sql::exec(m_db, "SELECT CASE WHEN COALESCE(SpCosQty, 0) = 0 THEN 0 ELSE SpCosPrice / SpCosQty END "
                                  "FROM ZlSpInfo WHERE SpCode = ?",
                            {QString("S00001")});
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)).toExactString(), QString("33.3333"));
}

void TestDialect::emptyStockCountsAsZero()
{
    // Without the outer COALESCE, NULL < 1 is unknown and S00002 would drop out. In SQLite the
    // expression also has no column affinity, so a limit bound as text would not be converted: a
    // number sorts below any text, and 5 < '5' would hold.
    const QString sql = "SELECT count(*) FROM ZlSpInfo WHERE SpCode = ? AND COALESCE(SpCount, 0) < ?";
    QCOMPARE(Sql::scalar(m_db, sql, {QString("S00002"), m_dialect->money(Money::fromInt(1))}).toInt(), 1);
    QCOMPARE(Sql::scalar(m_db, sql, {QString("S00001"), m_dialect->money(Money::fromInt(5))}).toInt(), 0);
    QCOMPARE(Sql::scalar(m_db, sql, {QString("S00001"), m_dialect->money(Money::fromInt(6))}).toInt(), 1);
}

void TestDialect::exactSums()
{
    // Adding 0.1 ten times as plain doubles gives 0.9999999999999999, so the sum is compared as
    // Money and not as a raw number.
    const QVariant ten = Sql::scalar(m_db, "SELECT SUM(SpMoney) FROM SXCH_2 WHERE BillCode = ?",
                                     {QString("CK.20240115-00001")});
    QCOMPARE(Money::fromVariant(ten), Money::fromInt(1));
    // The equality must find all three bills of 0.1, so it checks the stored form as well as the
    // sum of 0.3.
    const QVariant three = Sql::scalar(m_db, "SELECT SUM(BillMoney) FROM SXCH WHERE BillMoney = ?",
                                       {m_dialect->money(*Money::parse("0.1"))});
    QCOMPARE(Money::fromVariant(three), *Money::parse("0.3"));
}

void TestDialect::roundedRelativeUpdate()
{
    // Stock moves by relative updates that keep stored values canonical.
    for (int i = 0; i < 3; ++i)
        Sql::exec(m_db, "UPDATE ZlSpInfo SET SpCount = " + m_dialect->round4("SpCount - ?") + " WHERE SpCode = ?",
                  {m_dialect->money(*Money::parse("0.1")), QString("S00001")});
    QCOMPARE(Money::fromVariant(Sql::scalar(m_db, "SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'S00001'")),
             *Money::parse("4.7"));
    // Three steps of 0.1 take 5 to 4.7. Unrounded doubles can drift by a last digit, which this
    // exact comparison would miss.
    QCOMPARE(Sql::scalar(m_db, "SELECT count(*) FROM ZlSpInfo WHERE SpCount = ?",
                         {m_dialect->money(*Money::parse("4.7"))})
                 .toInt(),
             1);
    // Puts back the fixture's stock of 5, which emptyStockCountsAsZero() counts on.
    Sql::exec(m_db, "UPDATE ZlSpInfo SET SpCount = ? WHERE SpCode = 'S00001'", {m_dialect->money(Money::fromInt(5))});
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"

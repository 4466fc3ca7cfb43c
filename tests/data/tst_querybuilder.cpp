// Statements of the query builder run on both back ends: the fixed condition
// of a dataset under an operator's filter, values bound outside WHERE, OR
// groups, unions and rows appended after a limited list.
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "common/money.h"
#include "data/dberror.h"
#include "data/shareddataset.h"
#include "data/sqlbuilder.h"
#include "support/twobackends.h"

// Builds small SELECT statements, runs them against a handful of known bills and compares the rows
// that come back, so a misplaced parenthesis or a value bound to the wrong placeholder shows as a
// wrong row. The rows are written once, in initTestCase, and the tests only read them, so the
// expected lists depend on that fixture staying as it is. init picks the back end before each
// test, and m_sets then supplies the matching connection and dialect.
class TestQueryBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init() { VANTREL_USE_BACKEND(m_sets); }

    void fixedConditionSurvivesFilter();
    void valuesInSelectListAndJoin();
    void orGroups();
    void unions();
    void subqueryInFrom();
    void rowsAppended_data();
    void rowsAppended();

private:
    QStringList column(const SelectBuilder &query, int column = 0, bool asMoney = false);
    TestDb::TwoBackends m_sets{QStringLiteral("querybuilder"), false};
};

static void addFixture(const QSqlDatabase &db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    struct Bill
    {
        const char *code;
        int type;
        const char *man;
        bool audited;
    };
    // 张三 has bills of both types, so his name alone would match three rows and only the fixed
    // condition brings that down to two. CK.3 and RK.2 have no lines in SXCH_2 and so drop out of
    // an inner join.
    const Bill bills[] = {
        {"CK.1", 1, "张三", true},  {"CK.2", 1, "李四", false}, {"CK.3", 1, "张三", false},
        {"RK.1", 2, "张三", true},  {"RK.2", 2, "王五", true},
    };
    for (const Bill &b : bills)
        Sql::exec(db, "INSERT INTO SXCH (BillCode, BillType, SXMan, IsSH, dDate) VALUES (?, ?, ?, ?, ?)",
                  {b.code, b.type, QString::fromUtf8(b.man), d.boolean(b.audited), d.date(QDate(2024, 3, 1))});
    struct Line
    {
        const char *bill;
        int sh;
        const char *sp;
        const char *qty;
    };
    // S1 adds up to 2, 3 and 10 on its three bills; the subquery test needs exactly one of them
    // above 5.
    const Line lines[] = {{"CK.1", 1, "S1", "2"}, {"CK.1", 2, "S2", "1.5"}, {"CK.2", 1, "S1", "3"},
                          {"RK.1", 1, "S1", "10"}};
    for (const Line &l : lines)
        Sql::exec(db, "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty) VALUES (?, ?, ?, ?)",
                  {l.bill, l.sh, l.sp, d.money(*Money::parse(l.qty))});
    for (const char *sp : {"S1", "S2", "S3"})
        Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (?, ?)",
                  {sp, QStringLiteral("笔记本") + QString::fromLatin1(sp)});
    Sql::exec(db, "INSERT INTO KCPD (BillCode, dDate, IsSH) VALUES (?, ?, ?)",
              {"PD.1", d.date(QDate(2024, 3, 2)), d.boolean(true)});
}

void TestQueryBuilder::initTestCase()
{
    m_sets.create(addFixture);
}

// Values of 'column' of every row; 'asMoney' reads numbers the same way on
// both back ends.
QStringList TestQueryBuilder::column(const SelectBuilder &query, int column, bool asMoney)
{
    QSqlQuery q(m_sets.db());
    query.prepare(q);
    Sql::exec(q);
    QStringList out;
    while (q.next())
        out << (asMoney ? Money::fromVariant(q.value(column)).toString(2) : q.value(column).toString());
    return out;
}

void TestQueryBuilder::fixedConditionSurvivesFilter()
{
    SharedDataset ds(QStringLiteral("dsBills"));
    ds.setDatabase(m_sets.db());
    ds.query().select("BillCode").from("SXCH").fixedWhere("BillType = ?", {1}).orderBy("BillCode");
    ds.open();
    QCOMPARE(ds.recordCount(), 3);

    // An operator's search for 张三 must not list his stock-in bill.
    ds.setFilter("SXMan = ?", {QStringLiteral("张三")});
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.value(0, "BillCode").toString(), QString("CK.1"));
    QCOMPARE(ds.value(1, "BillCode").toString(), QString("CK.3"));

    // IsSH alone matches CK.1, RK.1 and RK.2, and 王五 has only RK.2. Joined to the fixed condition
    // as one group they leave CK.1; without parentheses AND would bind tighter than OR and let
    // stock-in bills through.
    ds.setFilter(ConditionGroup::anyOf().add("SXMan = ?", {QStringLiteral("王五")}).add("IsSH = ?",
                                                                                          {m_sets.dialect().boolean(true)}));
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.field("BillCode").toString(), QString("CK.1"));

    ds.clearFilter();
    QCOMPARE(ds.recordCount(), 3);
}

void TestQueryBuilder::valuesInSelectListAndJoin()
{
    // Quantities scaled by a bound factor; only lines of one product joined,
    // so CK.1's second line drops out; a bound text in the select list.
    SelectBuilder q;
    // Placeholders are positional, so the values must be bound in the order of the finished text,
    // whichever clause brought them: 3, 出库, S1, 1, 王五. CK.1 gives 2 * 3 = 6.00 and CK.2 gives 3 *
    // 3 = 9.00; CK.3 has no line to join.
    q.select("h.BillCode, d.SpQty * ? AS Scaled, ? AS Tag", {3, QStringLiteral("出库")})
        .from("SXCH h")
        .join("JOIN SXCH_2 d ON d.BillCode = h.BillCode AND d.SpCode = ?", {"S1"})
        .fixedWhere("h.BillType = ?", {1})
        .where("h.SXMan <> ?", {QStringLiteral("王五")})
        .orderBy("h.BillCode");
    QCOMPARE(column(q, 0), QStringList({"CK.1", "CK.2"}));
    QCOMPARE(column(q, 1, true), QStringList({"6.00", "9.00"}));
    QCOMPARE(column(q, 2), QStringList({"出库", "出库"}));
}

void TestQueryBuilder::orGroups()
{
    SelectBuilder q("BillCode", "SXCH");
    q.fixedWhere("BillType = ?", {2})
        .where(ConditionGroup::anyOf().add("SXMan = ?", {QStringLiteral("张三")}).add("SXMan = ?", {QStringLiteral("王五")}))
        .orderBy("BillCode");
    QCOMPARE(column(q), QStringList({"RK.1", "RK.2"}));
    // Without the group's parentheses the OR would escape the fixed condition.
    q.clearWhere().where(ConditionGroup::anyOf().add("SXMan = ?", {QStringLiteral("李四")}).add("1 = 0"));
    QCOMPARE(column(q), QStringList());
}

void TestQueryBuilder::unions()
{
    SelectBuilder counts("BillCode, dDate", "KCPD");
    counts.where("IsSH = ?", {m_sets.dialect().boolean(true)});
    SelectBuilder q("BillCode, dDate", "SXCH");
    // Order and limit apply to the union as a whole: RK.2, RK.1, PD.1 in descending order, cut
    // after two.
    q.fixedWhere("BillType = ?", {2}).unionAll(counts).orderBy("BillCode DESC").limit(2);
    QCOMPARE(column(q), QStringList({"RK.2", "RK.1"}));

    // A filter over the whole union through a derived table.
    SelectBuilder all;
    // limit(0) lifts the limit of 2; with it still in force PD.1 would be cut before the outer
    // condition applies.
    all.select("BillCode").from(q.limit(0), "m").where("BillCode LIKE ?", {"%.1"}).orderBy("BillCode");
    QCOMPARE(column(all), QStringList({"PD.1", "RK.1"}));

    SelectBuilder distinct("SpCode", "SXCH_2");
    // Repeats within the first part are folded too: S1 stands on three lines of SXCH_2 but comes
    // out once.
    distinct.unionDistinct(SelectBuilder("SpCode", "ZlSpInfo").where("SpCode = ?", {"S1"})).orderBy("SpCode");
    QCOMPARE(column(distinct), QStringList({"S1", "S2"}));
}

void TestQueryBuilder::subqueryInFrom()
{
    SelectBuilder perBill("BillCode, sum(SpQty) AS Qty", "SXCH_2");
    perBill.where("SpCode = ?", {"S1"}).groupBy("BillCode");
    SelectBuilder q;
    // The subquery goes in as text, so its own value S1 has to come before the 5 of the join
    // condition. Only RK.1 has a sum above 5. The join has no link to the product, so the single
    // row of S3 pairs with it although S3 is on no bill.
    q.select("p.SpName, t.BillCode").from("ZlSpInfo p").join("JOIN " + perBill.asSubquery().text
                                                              + " t ON t.Qty > ?",
                                                          perBill.values() + QVariantList{5});
    q.where("p.SpCode = ?", {"S3"});
    QCOMPARE(column(q, 1), QStringList({"RK.1"}));
}

void TestQueryBuilder::rowsAppended_data()
{
    QTest::addColumn<QVariantList>("keys");
    QTest::addColumn<QStringList>("expected");
    // Before anything is appended the list is just CK.1, the first type 1 bill of 张三 under a limit
    // of one.
    QTest::newRow("beyond the limit") << QVariantList{"CK.3"} << QStringList{"CK.1", "CK.3"};
    QTest::newRow("outside the filter") << QVariantList{"CK.2"} << QStringList{"CK.1", "CK.2"};
    QTest::newRow("several, in the list's order") << QVariantList{"CK.3", "CK.2"} << QStringList{"CK.1", "CK.2", "CK.3"};
    // The key is taken out before the limit applies, so CK.3 moves up into the free place and CK.1
    // follows it.
    QTest::newRow("a listed row moves to the end") << QVariantList{"CK.1"} << QStringList{"CK.3", "CK.1"};
    // Appending passes over the operator's filter and the limit, but not the fixed condition: RK.1
    // is 张三's, yet of type 2.
    QTest::newRow("the fixed condition still holds") << QVariantList{"RK.1"} << QStringList{"CK.1"};
    QTest::newRow("a key without a row") << QVariantList{"CK.9"} << QStringList{"CK.1"};
}

void TestQueryBuilder::rowsAppended()
{
    QFETCH(QVariantList, keys);
    QFETCH(QStringList, expected);
    // 张三's first stock-out bill, then the appended ones, each once.
    SelectBuilder q("*", "SXCH");
    q.fixedWhere("BillType = ?", {1}).where("SXMan = ?", {QStringLiteral("张三")}).orderBy("BillCode").limit(1);
    const SelectBuilder widened = q.withRowsAppended("BillCode", keys);
    QSqlQuery rows(m_sets.db());
    widened.prepare(rows);
    Sql::exec(rows);
    QStringList codes;
    while (rows.next())
        codes << rows.record().value("BillCode").toString();
    QCOMPARE(codes, expected);
    // The table's columns and no others: grids and reports read them by name.
    QSqlQuery plain(m_sets.db());
    q.prepare(plain);
    Sql::exec(plain);
    // A helper column that only sorts the appended rows to the end would show here as one too
    // many.
    QCOMPARE(rows.record().count(), plain.record().count());

    // A statement over a join is not widened.
    SelectBuilder joined("*", "SXCH h");
    joined.join("JOIN SXCH_2 d ON d.BillCode = h.BillCode");
    QCOMPARE(joined.withRowsAppended("BillCode", keys).sql(), joined.sql());
}

QTEST_GUILESS_MAIN(TestQueryBuilder)
#include "tst_querybuilder.moc"

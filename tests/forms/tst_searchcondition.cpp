// Search conditions of the lists, the period rules of the bill lists and the
// class-table statements, run against both back ends.
#include <QSqlQuery>
#include <QTest>

#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"
#include "forms/base/classtreestore.h"
#include "forms/base/searchcondition.h"
#include "support/twobackends.h"

// Runs the search builders, the period rules and the class-table store with fixed inputs and
// compares what they yield with rows known in advance. Most tests that build a condition run it as
// a real query, so the check covers what the database returns as well as the SQL text. The fixture
// is loaded once in initTestCase(), and init() then fetches the connection and dialect that each
// test uses. The class-table tests clear their tables first because those rows outlast a single
// test.
class TestSearchCondition : public QObject
{
    Q_OBJECT

private slots:
    // These rows are global test data: QtTest repeats each test function for every one of them,
    // combined with the function's own data rows.
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();
    // A QSqlDatabase copy counts as a use of its connection, so the member lets go of it before
    // the connection is torn down.
    void cleanupTestCase() { m_db = QSqlDatabase(); }

    void periodRules_data();
    void periodRules();
    void masterSearch_data();
    void masterSearch();
    void masterSearchRefusesUnofferedField();
    void keyHoldingNulIsRefused();
    void billSearch_data();
    void billSearch();
    void classStatements();
    void deleteClassChecksInOneStatement();
    void classTableNamesAreFixed();
    void orphanAndLoopRowsGoUnderTheRoot();

private:
    QStringList codesOf(const QString &table, const QString &codeColumn, const WhereCondition &where);
    TestDb::TwoBackends m_sets{QStringLiteral("search"), false};
    QSqlDatabase m_db;
    // Borrowed from m_sets, not owned. It is null until init() sets it, which happens before each
    // data row.
    const SqlDialect *m_dialect = nullptr;
};

static void addFixture(const QSqlDatabase &db)
{
    // The names differ in just the ways the searches must tell apart: a quote (doubled here, as
    // SQL requires), upper and lower case, a percent sign and non-Latin text. E00003 has no date,
    // so a day search must pass over it.
    const QStringList employees = {
        "('E00001', 'O''Neil', '2011-01-05')",
        "('E00002', '张三', '2011-01-06')",
        "('E00003', 'oneill', NULL)",
        "('E00004', '50%折扣', '2011-01-05')",
    };
    for (const QString &e : employees)
        Sql::exec(db, "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpInDate) VALUES " + e);
    // CK.4 and CK.3 lie one day outside February 2024 on either side, while CK.2 is on its leap
    // day. The name 张三丰 contains 张三 and so separates exact from partial matching. RK.1 has another
    // bill type and would turn up in the results if the type condition were lost.
    const QStringList bills = {
        "('CK.1', '2024-02-01', '张三', 1, TRUE, FALSE)",
        "('CK.2', '2024-02-29', '李四', 1, FALSE, FALSE)",
        "('CK.3', '2024-03-01', '张三', 1, TRUE, TRUE)",
        "('CK.4', '2024-01-31', '张三丰', 1, FALSE, FALSE)",
        "('RK.1', '2024-02-10', '张三', 2, TRUE, FALSE)",
    };
    for (const QString &b : bills)
        Sql::exec(db, "INSERT INTO SXCH (BillCode, dDate, SXMan, BillType, IsSH, IsOver) VALUES " + b);
}

void TestSearchCondition::initTestCase()
{
    m_sets.create(addFixture);
}

void TestSearchCondition::init()
{
    // Both members are read again after this line for each row, so the connection and the dialect
    // come from the same back end.
    VANTREL_USE_BACKEND(m_sets);
    m_db = m_sets.db();
    m_dialect = &m_sets.dialect();
}

// Runs the condition as a real query and returns the matching codes. The values go to Sql::exec
// apart from the text, which keeps them bound.
QStringList TestSearchCondition::codesOf(const QString &table, const QString &codeColumn, const WhereCondition &where)
{
    SelectBuilder q(codeColumn, table);
    // Without a fixed order the engines could return rows differently. Expected lists must
    // therefore be written in ascending code order.
    q.orderBy(codeColumn);
    where.applyTo(q);
    QSqlQuery query = Sql::exec(m_db, q.sql(), q.values());
    QStringList codes;
    while (query.next())
        codes << query.value(0).toString();
    return codes;
}

// Each row replays its clicks in order from the initial state for the given day and states the
// period that must result.
void TestSearchCondition::periodRules_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("clicks"); // "y:<item>" or "m:<item>"
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");

    const QDate today(2025, 5, 17);
    QTest::newRow("initial state is this month") << today << QStringList() << "2025-05-01" << "2025-05-31";
    QTest::newRow("initial state in a leap February") << QDate(2024, 2, 3) << QStringList() << "2024-02-01"
                                                      << "2024-02-29";
    // The year moves from 2025 to 2024 and then to 2023. Counting from today would leave it at
    // 2024 after the second click.
    QTest::newRow("上一年 twice counts from the period")
        << today << QStringList{"y:上一年", "y:上一年"} << "2023-01-01" << "2023-12-31";
    // 前年 gives 2023 and the next click adds one, giving 2024. Counted from today it would be 2026.
    QTest::newRow("下一年 after 前年") << today << QStringList{"y:前年", "y:下一年"} << "2024-01-01" << "2024-12-31";
    // The month item keeps the year already chosen, 2024, so February ends on the 29th although
    // today lies in 2025.
    QTest::newRow("去年 then 2月份 in a leap year")
        << QDate(2025, 8, 1) << QStringList{"y:去年", "m:2月份"} << "2024-02-01" << "2024-02-29";
    QTest::newRow("2月份 in a common year") << today << QStringList{"m:2月份"} << "2025-02-01" << "2025-02-28";
    QTest::newRow("下半年") << today << QStringList{"y:上一年", "m:下半年"} << "2024-07-01" << "2024-12-31";
    QTest::newRow("上半年") << today << QStringList{"m:上半年"} << "2025-01-01" << "2025-06-30";
    // The whole year replaces the November range instead of being cut down to it.
    QTest::newRow("全年") << today << QStringList{"m:11月份", "m:全年"} << "2025-01-01" << "2025-12-31";
    // Unlike the relative items, 今年 goes back to the year of today, whatever period was set
    // before.
    QTest::newRow("今年 after 上一年") << today << QStringList{"y:上一年", "y:今年"} << "2025-01-01" << "2025-12-31";
    QTest::newRow("12月份") << today << QStringList{"m:12月份"} << "2025-12-01" << "2025-12-31";
    // Neither text is a known item, so the initial month must survive both clicks.
    QTest::newRow("unknown items change nothing") << today << QStringList{"y:明年", "m:13月份"} << "2025-05-01"
                                                  << "2025-05-31";
}

void TestSearchCondition::periodRules()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, clicks);
    QFETCH(QString, begin);
    QFETCH(QString, end);

    // The day is passed in and not read from the clock, which keeps the expected periods valid
    // whenever the test runs.
    TSearchObj s = BillPeriod::initialSearch(today);
    QCOMPARE(s.FBs, bsAll);
    QVERIFY(!s.FLike);
    QVERIFY(s.FFieldName.isEmpty() && s.FFieldValue.isEmpty());
    for (const QString &click : clicks) {
        const QString item = click.mid(2);
        // Year items need today for choices such as 今年. Month items get only the search object and
        // so must take their year from the period held there.
        if (click.startsWith("y:"))
            BillPeriod::applyYearItem(s, item, today);
        else
            BillPeriod::applyMonthItem(s, item);
    }
    QCOMPARE(s.FBeginDate, begin);
    QCOMPARE(s.FEndDate, end);
}

void TestSearchCondition::masterSearch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("dateField");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("codes");

    const int ok = int(MasterSearch::Status::Ok);
    const int empty = int(MasterSearch::Status::Empty);
    const int badDate = int(MasterSearch::Status::InvalidDate);
    const QStringList all{"E00001", "E00002", "E00003", "E00004"};
    // A key of blanks counts as empty. It has a status of its own, yet its condition is still run
    // and must let all four rows through.
    QTest::newRow("empty key lists all") << "EmpName" << "   " << false << false << empty << all;
    // Only oneill matches: O'Neil differs from the key by its quote as well as by case.
    QTest::newRow("exact ignores case") << "EmpName" << "ONEILL" << true << false << ok << QStringList{"E00003"};
    QTest::newRow("partial match") << "EmpName" << "neil" << false << false << ok << QStringList{"E00001", "E00003"};
    QTest::newRow("quote in the key, exact") << "EmpName" << "O'Neil" << true << false << ok << QStringList{"E00001"};
    QTest::newRow("quote in the key, partial") << "EmpName" << "'N" << false << false << ok << QStringList{"E00001"};
    QTest::newRow("percent is literal") << "EmpName" << "0%" << false << false << ok << QStringList{"E00004"};
    QTest::newRow("date field selects the day") << "EmpInDate" << "2011-01-05" << false << true << ok
                                                << QStringList{"E00001", "E00004"};
    QTest::newRow("date with blanks around") << "EmpInDate" << " 2011-01-06 " << false << true << ok
                                             << QStringList{"E00002"};
    // The date must have two-digit months and days; a lenient parser would accept this one.
    QTest::newRow("one-digit month") << "EmpInDate" << "2011-1-06" << false << true << badDate << QStringList();
    QTest::newRow("invalid date") << "EmpInDate" << "2011/13/40" << false << true << badDate << QStringList();
    // The form is right but the day does not exist, so checking the pattern alone would not be
    // enough.
    QTest::newRow("impossible day") << "EmpInDate" << "2011-02-30" << false << true << badDate << QStringList();
    // The field is compared with the offered names without regard to case: empname is accepted for
    // EmpName.
    QTest::newRow("field name case as offered") << "empname" << "张三" << true << false << ok
                                                << QStringList{"E00002"};
}

void TestSearchCondition::masterSearch()
{
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(bool, exact);
    QFETCH(bool, dateField);
    QFETCH(int, status);
    QFETCH(QStringList, codes);

    const auto r = MasterSearch::build(*m_dialect, field, key, exact, dateField, {"EmpCode", "EmpName", "EmpInDate"});
    QCOMPARE(int(r.status), status);
    // There is no condition to run for a bad date, so the code lists of those rows are left empty
    // and never compared.
    if (r.status == MasterSearch::Status::InvalidDate)
        return;
    // Values are bound, never part of the SQL text.
    QVERIFY(key.trimmed().isEmpty() || !r.where.sql.contains(key.trimmed()));
    QCOMPARE(codesOf("ZlEmployee", "EmpCode", r.where), codes);
}

void TestSearchCondition::masterSearchRefusesUnofferedField()
{
    // A column name cannot be bound like a value and has to become SQL text. Only names from the
    // offered list may therefore pass, and anything else must end in InvalidField with no
    // condition.
    const auto r = MasterSearch::build(*m_dialect, "EmpName; DROP TABLE ZlEmployee", "x", true, false,
                                       {"EmpCode", "EmpName"});
    QCOMPARE(r.status, MasterSearch::Status::InvalidField);
    QVERIFY(r.where.isEmpty());
}

// Neither engine can search for U+0000: both searches refuse such a key
// instead of handing it on.
void TestSearchCondition::keyHoldingNulIsRefused()
{
    // The NUL is appended as a QChar because a C string literal would end at it, and the key would
    // arrive without it.
    const QString key = QString("张") + QChar(0);
    const auto master = MasterSearch::build(*m_dialect, "EmpName", key, false, false, {"EmpName"});
    QCOMPARE(master.status, MasterSearch::Status::HoldsNul);
    QVERIFY(master.where.isEmpty());
    // Period and field are valid here, so the key alone can cause the refusal.
    TSearchObj s;
    s.FBeginDate = "2024-01-01";
    s.FEndDate = "2024-12-31";
    s.FFieldName = "SXMan";
    s.FFieldValue = key;
    const auto bill = BillSearch::build(*m_dialect, s, {"SXMan"});
    QCOMPARE(bill.status, BillSearch::Status::HoldsNul);
}

void TestSearchCondition::billSearch_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("like");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("codes");

    // Both ends of the period are inclusive: the 1st and the 29th are found, 31 January and 1
    // March are not.
    QTest::newRow("whole February, first and last day") << "2024-02-01" << "2024-02-29" << "" << "" << false
                                                        << int(bsAll) << QStringList{"CK.1", "CK.2"};
    // CK.3 is both audited and settled. The audited state still includes it, so the states overlap
    // and do not divide the bills.
    QTest::newRow("audited") << "2024-01-01" << "2024-12-31" << "" << "" << false << int(bsComfir)
                             << QStringList{"CK.1", "CK.3"};
    QTest::newRow("unaudited") << "2024-01-01" << "2024-12-31" << "" << "" << false << int(bsCancel)
                               << QStringList{"CK.2", "CK.4"};
    QTest::newRow("settled") << "2024-01-01" << "2024-12-31" << "" << "" << false << int(bsOver)
                             << QStringList{"CK.3"};
    QTest::newRow("handler exact") << "2024-01-01" << "2024-12-31" << "SXMan" << "张三" << false << int(bsAll)
                                   << QStringList{"CK.1", "CK.3"};
    QTest::newRow("handler contains") << "2024-01-01" << "2024-12-31" << "SxMan" << "张三" << true << int(bsAll)
                                      << QStringList{"CK.1", "CK.3", "CK.4"};
    // A value of blanks drops the field condition altogether; comparing with it would find
    // nothing.
    QTest::newRow("field without value is ignored") << "2024-02-01" << "2024-02-29" << "SXMan" << " " << false
                                                    << int(bsAll) << QStringList{"CK.1", "CK.2"};
    // No name holds this text, so the query must run and return no rows. A quote reaching the SQL
    // text would break the statement instead.
    QTest::newRow("quote in the value") << "2024-01-01" << "2024-12-31" << "SXMan" << "张'三" << true << int(bsAll)
                                        << QStringList();
}

void TestSearchCondition::billSearch()
{
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, like);
    QFETCH(int, state);
    QFETCH(QStringList, codes);

    TSearchObj s;
    s.FBeginDate = begin;
    s.FEndDate = end;
    s.FFieldName = field;
    s.FFieldValue = value;
    s.FLike = like;
    s.FBs = TBillState(state);
    BillSearch::Result r = BillSearch::build(*m_dialect, s, {"BillCode", "SXMan"});
    QCOMPARE(r.status, BillSearch::Status::Ok);
    // The built condition does not cover the bill type, so it is added here. Placeholders are
    // filled by position, which means this value must follow those already bound. It keeps out
    // RK.1, which otherwise fits several of the rows.
    r.where.andAlso("BillType = ?", {1});
    QCOMPARE(codesOf("SXCH", "BillCode", r.where), codes);
}

void TestSearchCondition::classStatements()
{
    // The name is given in lower case on purpose: it is matched regardless of case, and table()
    // returns the fixed spelling.
    ClassTreeStore store(m_db, "zlspclass");
    QVERIFY(store.isValid());
    QCOMPARE(store.table(), QString("ZlSpClass"));
    Sql::exec(m_db, "DELETE FROM ZlSpClass");
    store.addClass(0, "饮料");
    // The new id is read back from the table, which relies on loadRows() listing the newest row
    // last.
    const int top = store.loadRows().last().mainId;
    store.addClass(top, "O'Brien 果汁 ");
    QList<ClassRow> rows = store.loadRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].parentId, top);
    QCOMPARE(rows[1].name, QString("O'Brien 果汁 ")); // stored as typed
    store.renameClass(rows[1].mainId, "果汁");
    QCOMPARE(store.loadRows()[1].name, QString("果汁"));
}

void TestSearchCondition::deleteClassChecksInOneStatement()
{
    ClassTreeStore store(m_db, "ZlSpClass");
    Sql::exec(m_db, "DELETE FROM ZlSpClass");
    Sql::exec(m_db, "DELETE FROM ZlSpInfo");
    store.addClass(0, "A");
    const int a = store.loadRows().last().mainId;
    store.addClass(a, "B");
    const int b = store.loadRows().last().mainId;
    store.addClass(0, "C");
    const int c = store.loadRows().last().mainId;
    // The product hangs on B alone. That leaves A with a child but no product of its own, B with a
    // product but no child, and C with neither, one class for each result.
    Sql::exec(m_db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES ('S00001', 'x', ?)", {b});

    // The child check comes first, even though only the child's products use it.
    QCOMPARE(store.deleteClass(a, "ZlSpInfo"), ClassTreeStore::DeleteResult::HasChildren);
    QCOMPARE(store.deleteClass(b, "ZlSpInfo"), ClassTreeStore::DeleteResult::UsedByProducts);
    QCOMPARE(store.deleteClass(c, "ZlSpInfo"), ClassTreeStore::DeleteResult::Deleted);
    // A and B must still be there, as a refused delete may not remove anything.
    QCOMPARE(store.loadRows().size(), 2);
    QVERIFY_THROWS_EXCEPTION(DbError, store.deleteClass(a, "ZlCustom"));
}

void TestSearchCondition::classTableNamesAreFixed()
{
    // The constructor accepts the bad name without throwing and only marks the store invalid. The
    // exception comes with the first statement, so callers can test isValid() beforehand.
    ClassTreeStore store(m_db, "ZlSpClass; DROP TABLE ZlSpInfo");
    QVERIFY(!store.isValid());
    QVERIFY_THROWS_EXCEPTION(DbError, store.loadRows());
}

void TestSearchCondition::orphanAndLoopRowsGoUnderTheRoot()
{
    // Each row is id, parent id and name. Row 2 points to a parent that does not exist, row 3 to
    // one listed after it, rows 6 and 7 to each other, and row 8 to a member of that loop.
    const QList<ClassRow> rows = {
        {1, 0, "top"}, {2, 9, "orphan"}, {3, 5, "child of later row"}, {5, 1, "later parent"},
        {6, 7, "loop a"}, {7, 6, "loop b"}, {8, 6, "under loop"},
    };
    QHash<int, int> parentOf;
    // The list keeps every placement, so the size check would notice a row placed twice, which the
    // hash would merge.
    QList<int> order;
    for (const ClassPlacement &p : placeClasses(rows)) {
        parentOf.insert(p.row.mainId, p.parentNode);
        order << p.row.mainId;
    }
    QCOMPARE(order.size(), rows.size());
    QCOMPARE(parentOf.value(2), 0);
    QCOMPARE(parentOf.value(3), 5);
    // Parents must come before their children, so that a tree can be built in one pass with the
    // parent node already present.
    QVERIFY(order.indexOf(5) < order.indexOf(3));
    // Both members of the loop move to the root, while row 8 keeps its parent 6, since that row is
    // itself placed.
    QCOMPARE(parentOf.value(6), 0);
    QCOMPARE(parentOf.value(7), 0);
    QCOMPARE(parentOf.value(8), 6);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSearchCondition)
#include "tst_searchcondition.moc"

// The statements of the stock view, the movement detail and summary, the
// receivables windows and the stock and cost recounts, on SQLite and
// PostgreSQL from the same rows.
#include <array>
#include <atomic>
#include <thread>

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "accountsetgenerator.h"
#include "common/money.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/shareddataset.h"
#include "data/transaction.h"
#include "queries/inoutdetail.h"
#include "queries/inoutsum.h"
#include "queries/statquery.h"
#include "queries/stockrecount.h"
#include "queries/viewstock.h"
#include "queries/ysgetcount.h"
#include "queries/yssum.h"
#include "queryfixture.h"
#include "support/datasetcheck.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using Rows = QList<QStringList>;

// Tests that open with FIXTURE share the rows in m_sets and must leave them as they were; those
// that write to them do so in a transaction that is rolled back. Tests that change data for good
// build a set of their own through generated() or history(). A data row carries the back end's
// name in the column "backend", which FIXTURE or the test itself reads.
class TestQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rowColour_data();
    void rowColour();
    void searchColumnsAndBills();

    void viewStock_data();
    void viewStock();
    void longNotesReadWhole_data();
    void longNotesReadWhole();
    void movementDetail_data();
    void movementDetail();
    void periodSummary_data();
    void periodSummary();
    void periodSummaryOfGeneratedHistory_data();
    void periodSummaryOfGeneratedHistory();
    void receivablesStatement_data();
    void receivablesStatement();
    void receivablesStatementByDateIndex_data();
    void receivablesStatementByDateIndex();
    void receivablesLedger_data();
    void receivablesLedger();

    void recountFigures_data();
    void recountFigures();
    void recountEqualsIncrementalAudits_data();
    void recountEqualsIncrementalAudits();
    void failedRecountChangesNothing_data();
    void failedRecountChangesNothing();
    void recountWhileAnotherClientAudits();

private:
    // A generated history on a fresh set: every bill unaudited and every
    // product at zero.
    QSqlDatabase history(const QString &backend, const QString &tag);
    // A generated set of 120 products as the generator leaves it, mostly
    // audited.
    QSqlDatabase generated(const QString &backend, const QString &tag, int lines, quint64 seed);
    static Rows rows(const QSqlDatabase &db, const SelectBuilder &q, const QStringList &columns);

    TestDb::TwoBackends m_sets{QStringLiteral("queries")};
    // Holds the SQLite files of generated(), and is removed with the test object.
    QTemporaryDir m_dir;
    // Names of the PostgreSQL databases generated() asked for, kept so that cleanupTestCase() can
    // drop them.
    QStringList m_pgDatabases;
};

// The period of most fixture tests. Both days belong to it: bills of March 1 and of March 31 are
// among the expected rows.
static const QDate March1(2024, 3, 1);
static const QDate March31(2024, 3, 31);

void TestQueries::initTestCase()
{
    m_sets.create(QueryFixture::fill);
}

void TestQueries::cleanupTestCase()
{
    // Connections go first, because PostgreSQL refuses to drop a database that still has sessions.
    // connectionNames() returns a list of its own, so removing entries inside the loop is fine.
    for (const QString &name : QSqlDatabase::connectionNames())
        Connections::remove(name);
    for (const QString &name : std::as_const(m_pgDatabases))
        TestDb::dropPostgres(name);
}

// The shared rows on the back end the data row names.
#define FIXTURE(db)                                                                                   \
    QFETCH(QString, backend);                                                                         \
    if (!m_sets.select(backend))                                                                      \
        return;                                                                                       \
    const QSqlDatabase db = m_sets.db();

// Runs a built statement and returns the named columns as text, in the order the engine delivers
// the rows, so a plain comparison also checks the sorting. A day that the driver returns as a
// QDate becomes ISO text, the same form as a day stored as text on SQLite. Nulls read as empty
// strings in columns without the number mark.
Rows TestQueries::rows(const QSqlDatabase &db, const SelectBuilder &q, const QStringList &columns)
{
    QSqlQuery query(db);
    q.prepare(query);
    Sql::exec(query);
    Rows result;
    while (query.next()) {
        QStringList row;
        for (const QString &c : columns) {
            // "#name": a number, in one form on both engines.
            const bool number = c.startsWith(u'#');
            // A misspelt column gives index -1 and an invalid value, not an error, so in a text
            // column it shows up as an empty cell.
            const QVariant v = query.value(query.record().indexOf(number ? c.mid(1) : c));
            if (number)
                row << Money::fromVariant(v).toString(4);
            else if (v.typeId() == QMetaType::QDate)
                row << v.toDate().toString(Qt::ISODate);
            else
                row << v.toString();
        }
        result << row;
    }
    return result;
}

// ---------------------------------------------------------------------------

void TestQueries::rowColour_data()
{
    using RC = ViewStock::RowColour;
    // The first four columns fill ViewStock::Colouring in its member order; the last three numbers
    // are the stock and its upper and lower limits. Default and Black are different results: a row
    // that passes the threshold test keeps Default, while Black is expected when the warning is
    // off and no limit applies.
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<bool>("blue");
    QTest::addColumn<bool>("green");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("low");
    QTest::addColumn<RC>("expected");
    QTest::newRow("below the threshold: red") << true << "5" << false << false << 4.0 << 0.0 << 0.0 << RC::Red;
    QTest::newRow("at the threshold keeps the grid's colour")
        << true << "5" << false << false << 5.0 << 0.0 << 0.0 << RC::Default;
    // 4 is below 4.0001 only in the fourth decimal, so rounding to two decimals before comparing
    // would lose the red.
    QTest::newRow("decimals compared exactly") << true << "4.0001" << false << false << 4.0 << 0.0 << 0.0 << RC::Red;
    // The stock is -3 so that a blank threshold read as 0 would turn the row red. In the next row
    // a stock of 0 does the same for "1.2." read as 1.2.
    QTest::newRow("empty threshold") << true << " " << false << false << -3.0 << 0.0 << 0.0 << RC::Default;
    QTest::newRow("threshold that is no number") << true << "1.2." << false << false << 0.0 << 0.0 << 0.0 << RC::Default;
    QTest::newRow("warning off: black") << false << "5" << false << false << 4.0 << 0.0 << 0.0 << RC::Black;
    // Stock 9 is under the threshold of 100 and over the limit of 8, so both rules match and blue
    // has to win. The next row has the same figures with blue switched off and falls back to red.
    QTest::newRow("above the upper limit: blue over red")
        << true << "100" << true << false << 9.0 << 8.0 << 0.0 << RC::Blue;
    QTest::newRow("upper limit without ShowBlue") << true << "100" << false << false << 9.0 << 8.0 << 0.0 << RC::Red;
    QTest::newRow("upper limit 0 is none") << false << "" << true << false << 9.0 << 0.0 << 0.0 << RC::Black;
    // 9 is above 0.4, so a plain comparison with the limit would give blue.
    QTest::newRow("upper limit below 1 counts as 0") << false << "" << true << false << 9.0 << 0.4 << 0.0 << RC::Black;
    // All three rules match here: 3 is under the threshold 100, over the upper limit 2 and under
    // the lower limit 5.
    QTest::newRow("below the lower limit: green over all")
        << true << "100" << true << true << 3.0 << 2.0 << 5.0 << RC::Green;
    // The limit itself is still enough stock: 5 against 5 is not green.
    QTest::newRow("at the lower limit") << false << "" << false << true << 5.0 << 0.0 << 5.0 << RC::Black;
}

void TestQueries::rowColour()
{
    QFETCH(bool, warning);
    QFETCH(QString, threshold);
    QFETCH(bool, blue);
    QFETCH(bool, green);
    QFETCH(double, stock);
    QFETCH(double, hi);
    QFETCH(double, low);
    QFETCH(ViewStock::RowColour, expected);
    ViewStock::Colouring c{warning, threshold, blue, green};
    // The doubles become Money before they reach the rule, so limits are compared as decimals and
    // not as binary fractions.
    QCOMPARE(ViewStock::rowColour(c, Money::fromDouble(stock), Money::fromDouble(hi), Money::fromDouble(low)), expected);
}

void TestQueries::searchColumnsAndBills()
{
    // Maps a title shown to the user to the column to search; an empty title gives an empty name.
    QCOMPARE(ViewStock::searchColumn("货品编码"), QString("SpCode"));
    QCOMPARE(ViewStock::searchColumn("计量单位"), QString("SpDw"));
    QCOMPARE(ViewStock::searchColumn(""), QString());
    // The partner field may hold "code)name". The code is what stands before the bracket, without
    // the leading blank, and a bare code passes through unchanged.
    QCOMPARE(YsGetCount::partnerCode(" K001)华南商贸"), QString("K001"));
    QCOMPARE(YsGetCount::partnerCode("K001"), QString("K001"));
    // The kind comes from the prefix, whatever its case and after blanks are skipped: CK gives 1,
    // RK gives 2, and a stock count's PD gives 0 because it is neither.
    QCOMPARE(YsGetCount::billTypeOfCode(" ck.20240301-00001"), 1);
    QCOMPARE(YsGetCount::billTypeOfCode("RK.20240301-00001"), 2);
    QCOMPARE(YsGetCount::billTypeOfCode("PD.20240301-00001"), 0);
}

// ---------------------------------------------------------------------------

void TestQueries::viewStock_data()
{
    TestDb::TwoBackends::addRows();
}

void TestQueries::viewStock()
{
    FIXTURE(db);
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    // Average cost is cost amount over cost quantity, and value is that average times stock: S'04
    // has 50 / 4 = 12.5 and 12.5 * 20 = 250. S00003 has a stock of 3 but no cost, so its value is
    // 0. The rows are compared in query order, which puts S'04 first on both engines.
    const QStringList cols = {"货品编码", "#成本均价", "#库存金额", "#库存数量"};
    // Average cost and value; an empty cost counts as 0.
    QCOMPARE(rows(db, ViewStock::query(d), cols),
             (Rows{{"S'04", "12.5000", "250.0000", "20.0000"},
                   {"S00001", "10.0000", "100.0000", "10.0000"},
                   {"S00002", "0.0000", "0.0000", "0.0000"},
                   {"S00003", "0.0000", "0.0000", "3.0000"}}));
    SelectBuilder q = ViewStock::query(d);
    // Filters add up on one builder: the classes drop S'04 (class 4), then the zero stock drops
    // S00002. That is why each search below starts again from a fresh query.
    ViewStock::filterClasses(q, {1, 2, 3});
    ViewStock::hideZeroStock(q);
    QCOMPARE(rows(db, q, {"货品编码"}), (Rows{{"S00001"}, {"S00003"}}));
    // A code with a quote, exactly and in any case; a part of a name.
    q = ViewStock::query(d);
    ViewStock::filterSearch(q, d, "SpCode", "s'04", true);
    QCOMPARE(rows(db, q, {"货品名称"}), Rows{{"绿茶"}});
    q = ViewStock::query(d);
    ViewStock::filterSearch(q, d, "SpName", "扳", false);
    QCOMPARE(rows(db, q, {"货品编码"}), Rows{{"S00001"}});
    q = ViewStock::query(d);
    // No code contains a percent sign. Passed on as a LIKE wildcard it would match all four
    // products instead of none.
    ViewStock::filterSearch(q, d, "SpCode", "%", false);
    QVERIFY(rows(db, q, {"货品编码"}).isEmpty());
}

void TestQueries::longNotesReadWhole_data()
{
    TestDb::TwoBackends::addRows();
}

// A product note of 10,000 characters (the SQL window, or a book another
// program wrote, stores what it is given) and a stock-out line's note of
// 3,000 Chinese characters come back whole in the stock view and the
// stock-out line detail, each cell as the driver reads it. A server book
// holds them once its note columns were widened; the change is undone.
void TestQueries::longNotesReadWhole()
{
    FIXTURE(db);
    // transaction() is not const, so it needs a copy. Copies of a QSqlDatabase share one
    // connection, so what is written through db belongs to this transaction too.
    QSqlDatabase rw = db;
    QVERIFY(rw.transaction());
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard rolls back on
    // that path as well. It is declared before the datasets, so they are destroyed first.
    // PostgreSQL rolls back the dropped index and the changed column types along with the rows.
    const auto undo = qScopeGuard([&] { rw.rollback(); });
    if (m_sets.isPostgres()) {
        QSqlQuery widen(db); // PostgreSQL prepares no DDL
        for (const char *ddl : {"DROP INDEX ix_sxch_2_billcode_lines", "ALTER TABLE ZlSpInfo ALTER COLUMN SpNote TYPE TEXT",
                                "ALTER TABLE SXCH_2 ALTER COLUMN SpNote TYPE TEXT"})
            QVERIFY2(widen.exec(QString::fromLatin1(ddl)), qPrintable(widen.lastError().text()));
    }
    // The letters repeat every 26 characters, so a cut note or a wrong stretch inside it is likely
    // to differ from the original, which one repeated letter would hide.
    QString productNote;
    for (int i = 0; i < 10000; ++i)
        productNote += QChar(char16_t('a' + i % 26));
    QString lineNote;
    // With 3,000 steps the remainder never wraps, so all characters differ. Each takes three bytes
    // in UTF-8, making 9,000 bytes, so a limit counted in bytes would cut the note too.
    for (int i = 0; i < 3000; ++i)
        lineNote += QChar(char16_t(0x4E00 + i % 5000));
    Sql::exec(db, QStringLiteral("UPDATE ZlSpInfo SET SpNote = ? WHERE SpCode = 'S00002'"), {productNote});
    // Sets the note on both lines of the bill, which is why two hits are expected at the end.
    Sql::exec(db, QStringLiteral("UPDATE SXCH_2 SET SpNote = ? WHERE BillCode = 'CK.20240331-00001'"), {lineNote});
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());

    SharedDataset stock(QStringLiteral("dsQryViewStock"));
    stock.setDatabase(db);
    stock.setQuery(ViewStock::query(d));
    stock.open();
    // An empty text means that no cell differs; otherwise the text describes the difference and
    // becomes the failure message.
    QString difference = TestDb::differenceFromDriver(stock, db);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Confirms that row 2 is the changed product before its note is read: the view sorts S'04,
    // S00001, S00002.
    QCOMPARE(stock.value(2, QStringLiteral("货品编码")).toString(), QString("S00002"));
    QCOMPARE(stock.value(2, QStringLiteral("备注")).toString(), productNote);

    StatQueries::Filter f;
    f.range = {March1, March31};
    SharedDataset lines(QStringLiteral("dsQrySXCHDetail"));
    lines.setDatabase(db);
    lines.setQuery(StatQueries::lineDetail(d, f));
    lines.open();
    difference = TestDb::differenceFromDriver(lines, db);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The comparison sits inside an if and would pass unseen when no row matched, so the hits are
    // counted.
    int withNote = 0;
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.value(r, QStringLiteral("BillCode")).toString() == QLatin1String("CK.20240331-00001")) {
            QCOMPARE(lines.value(r, QStringLiteral("SpNote")).toString(), lineNote);
            ++withNote;
        }
    }
    QCOMPARE(withNote, 2);
}

void TestQueries::movementDetail_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("audit");
    QTest::addColumn<QString>("spCode");
    QTest::addColumn<Rows>("expected");
    // Quantities carry the sign of the stock change: stock-out is negative, stock-in positive, and
    // a count gives its difference either way. The bill CK.20240331-00001 stays two rows, -5 and
    // -1, because lines are not summed here.
    const Rows audited = {{"CK.20240310-00003", "2024-03-10", "出库单", "已审核", "-3.0000", "S'04", "销售出库"},
                          {"CK.20240320-00004", "2024-03-20", "出库单", "已审核", "-1.0000", "S00002", "销售出库"},
                          {"CK.20240331-00001", "2024-03-31", "出库单", "已审核", "-5.0000", "S00001", "销售出库"},
                          {"CK.20240331-00001", "2024-03-31", "出库单", "已审核", "-1.0000", "S00001", "销售出库"},
                          {"PD.20240331-00001", "2024-03-31", "库存盘点单", "已审核", "-2.0000", "S00003", "库存盘点"},
                          {"RK.20240301-00001", "2024-03-01", "入库单", "已审核", "5.0000", "S00001", "采购入库"},
                          {"RK.20240301-00001", "2024-03-01", "入库单", "已审核", "2.0000", "S'04", "采购入库"}};
    const Rows unaudited = {{"CK.20240315-00002", "2024-03-15", "出库单", "未审核", "-1.0000", "S00001", "销售出库"},
                            {"PD.20240320-00002", "2024-03-20", "库存盘点单", "未审核", "4.0000", "S00003", "库存盘点"}};
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s audited", backend) << b << int(InOutDetail::AuditState::Audited) << "" << audited;
        QTest::addRow("%s unaudited", backend) << b << int(InOutDetail::AuditState::Unaudited) << "" << unaudited;
        // The code is typed in lower case and must still find S00001. Its four lines are taken
        // from both lists: out 5, out 1, the unaudited out 1 and in 5.
        QTest::addRow("%s all of one product", backend)
            << b << int(InOutDetail::AuditState::All) << "s00001"
            << Rows{audited[2], audited[3], unaudited[0], audited[5]};
    }
}

void TestQueries::movementDetail()
{
    FIXTURE(db);
    QFETCH(int, audit);
    QFETCH(QString, spCode);
    QFETCH(Rows, expected);
    InOutDetail::Filter f;
    f.period = {March1, March31};
    // The data column is an int, so the audit state is cast back here.
    f.audit = InOutDetail::AuditState(audit);
    f.spCode = spCode;
    Rows got = rows(db, InOutDetail::query(SqlDialect::forDriver(db.driverName()), f),
                    {"单据编号", "业务日期", "单据类型", "审核状态", "#库存变动", "货品编码", "出入类型"});
    // By business day, then bill code, across the bill kinds (a stock-out and
    // a count share the last day); the lines of one bill have no set order.
    for (qsizetype i = 1; i < got.size(); ++i)
        QVERIFY2(std::pair(got[i - 1][1], got[i - 1][0]) <= std::pair(got[i][1], got[i][0]),
                 qPrintable(got[i - 1].join(u' ') + QStringLiteral(" before ") + got[i].join(u' ')));
    // Sorting comes after the order check, which needs the rows as the query returned them. Both
    // lists are then sorted whole, so that lines of one bill may come in either order.
    std::sort(got.begin(), got.end());
    Rows want = expected;
    std::sort(want.begin(), want.end());
    QCOMPARE(got, want);
}

void TestQueries::periodSummary_data()
{
    viewStock_data();
}

void TestQueries::periodSummary()
{
    FIXTURE(db);
    InOutSum::Filter f;
    f.period = {March1, March31};
    // Rows are grouped by the name stored in the line, so S00001 appears twice, under its present
    // and its old name, and each row repeats the full current stock of 10. The total in is
    // stock-in plus count difference, and the period's change takes stock-out off that: S'04 has 2
    // + 0 - 3 = -1, S00003 has 0 - 2 - 0 = -2.
    const SelectBuilder q = InOutSum::query(SqlDialect::forDriver(db.driverName()), f);
    // Unaudited bills never count: not the stock-out of S00001 on the 15th,
    // nor the count of S00003 on the 20th (+4).
    QCOMPARE(rows(db, q,
                  {"商品编码", "商品名称", "#入库数量", "#入库金额", "#出库数量", "#出库金额", "#盘点盈亏",
                   "#入库总数量", "#本期库存量", "#现有库存量"}),
             (Rows{{"S'04", "绿茶", "2.0000", "24.0000", "3.0000", "60.0000", "0.0000", "2.0000", "-1.0000", "20.0000"},
                   {"S00001", "活动扳手", "5.0000", "50.0000", "5.0000", "100.0000", "0.0000", "5.0000", "0.0000",
                    "10.0000"},
                   {"S00001", "活动扳手(旧)", "0.0000", "0.0000", "1.0000", "20.0000", "0.0000", "0.0000", "-1.0000",
                    "10.0000"},
                   {"S00002", "电钻", "0.0000", "0.0000", "1.0000", "30.0000", "0.0000", "0.0000", "-1.0000", "0.0000"},
                   {"S00003", "五金套装", "0.0000", "0.0000", "0.0000", "0.0000", "-2.0000", "-2.0000", "-2.0000",
                    "3.0000"}}));
    // The footer counts the stock of S00001 once: 20 + 10 + 0 + 3.
    QSqlQueryModel model;
    // currentStockTotal() works on a model, so the statement is run again and moved into one.
    // Adding up the column as shown would give 20 + 10 + 10 + 0 + 3 = 43.
    QSqlQuery query(db);
    q.prepare(query);
    Sql::exec(query);
    model.setQuery(std::move(query));
    QCOMPARE(InOutSum::currentStockTotal(model), Money::fromInt(33));

    InOutSum::Filter one = f;
    one.spName = "电钻";
    QCOMPARE(rows(db, InOutSum::query(SqlDialect::forDriver(db.driverName()), one), {"商品编码"}), Rows{{"S00002"}});
}

void TestQueries::periodSummaryOfGeneratedHistory_data()
{
    viewStock_data();
}

// The summary, whose lines are found through their bills and grouped before
// the products are joined, against the audited lines of the period summed
// here one by one.
void TestQueries::periodSummaryOfGeneratedHistory()
{
    QFETCH(QString, backend);
    const QSqlDatabase db = generated(backend, "summary_" + backend, 3000, 5);
    if (!db.isValid())
        QSKIP("PostgreSQL not available");
    const DayRange period{QDate(2026, 6, 1), QDate(2026, 6, 30)};
    // The range is half open, from June 1 up to but not including July 1, so a bill with a time of
    // day on June 30 still counts. Every statement below binds these two values in this order.
    const QVariantList bounds{SqlDialect::forDriver(db.driverName()).date(period.from),
                              SqlDialect::forDriver(db.driverName()).date(period.dayAfterTo())};

    // Holds the current stock and also serves as the list of existing products: lines whose code
    // is not in it are skipped, as the summary joins the products.
    QMap<QString, Money> stock;
    QSqlQuery products = Sql::exec(db, "SELECT SpCode, SpCount FROM ZlSpInfo");
    while (products.next())
        stock.insert(products.value(0).toString(), Money::fromVariant(products.value(1)));

    // Per code, name, model and unit: in quantity, in amount, out quantity,
    // out amount, count difference.
    QMap<QStringList, std::array<Money, 5>> sums;
    // Adds the lines of one statement into the given slots of their group. The statement must
    // select code, name, model, unit and quantity in that order, then the amount; an amountSlot of
    // -1 means that there is no sixth column to read.
    const auto add = [&](const QString &sql, int quantitySlot, int amountSlot) {
        QSqlQuery q = Sql::exec(db, sql, bounds);
        while (q.next()) {
            const QString code = q.value(0).toString();
            if (!stock.contains(code))
                continue;
            auto &s = sums[{code, q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}];
            s[quantitySlot] += Money::fromVariant(q.value(4));
            if (amountSlot >= 0)
                s[amountSlot] += Money::fromVariant(q.value(5));
        }
    };
    const QString sxch = "SELECT l.SpCode, l.SpName, l.SpKg, l.SpDw, l.SpQty, l.SpMoney FROM SXCH h, SXCH_2 l "
                         "WHERE l.BillCode = h.BillCode AND h.IsSH = TRUE AND h.BillType = %1 "
                         "AND h.dDate >= ? AND h.dDate < ?";
    // Type 2 is stock-in and fills slots 0 and 1; type 1 is stock-out and fills 2 and 3. Counts go
    // to slot 4 and have no amount.
    add(sxch.arg(2), 0, 1);
    add(sxch.arg(1), 2, 3);
    add("SELECT l.SpCode, l.SpName, l.SpKg, l.SpDw, l.SpQty FROM KCPD h, KCPD_2 l "
        "WHERE l.BillCode = h.BillCode AND h.IsSH = TRUE AND h.dDate >= ? AND h.dDate < ?",
        4, -1);
    // Two empty results would compare equal, so the period has to hold a fair number of groups.
    QVERIFY(sums.size() > 20);

    Rows want;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const auto &s = it.value();
        QStringList row = it.key();
        // The last two figures are derived: the period's change is in plus count difference minus
        // out, and the current stock is looked up by the code, the first part of the key.
        for (const Money m : {s[0], s[1], s[2], s[3], s[4], s[0] + s[4] - s[2], stock.value(it.key()[0])})
            row << m.toString(4);
        want << row;
    }
    InOutSum::Filter f;
    f.period = period;
    Rows got = rows(db, InOutSum::query(SqlDialect::forDriver(db.driverName()), f),
                    {"商品编码", "商品名称", "规格型号", "单位", "#入库数量", "#入库金额", "#出库数量", "#出库金额",
                     "#盘点盈亏", "#本期库存量", "#现有库存量"});
    // Both sides are sorted as text, so only the content is compared here, not the order of the
    // query.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    QCOMPARE(got, want);
}

void TestQueries::receivablesStatement_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("man");
    QTest::addColumn<Rows>("expected");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString b = QString::fromLatin1(backend);
        // Settled, unaudited and out-of-period bills never show; an empty
        // received amount counts as 0.
        QTest::addRow("%s all", backend) << b << "" << ""
                                         << Rows{{"CK.20240310-00003", "60.0000"}, {"CK.20240331-00001", "80.0000"}};
        // The partner is given as the window shows it; the test passes it through partnerCode(),
        // which leaves K001.
        QTest::addRow("%s partner", backend) << b << "K001)华南商贸" << "" << Rows{{"CK.20240331-00001", "80.0000"}};
        QTest::addRow("%s handler", backend) << b << "" << "李明" << Rows{{"CK.20240310-00003", "60.0000"}};
        // K001 and 李明 each have an open bill, but not the same one, so the two filters together
        // must leave nothing.
        QTest::addRow("%s nobody", backend) << b << "K001" << "李明" << Rows{};
    }
}

void TestQueries::receivablesStatement()
{
    FIXTURE(db);
    QFETCH(QString, unit);
    QFETCH(QString, man);
    QFETCH(Rows, expected);
    YsGetCount::Filter f{{March1, March31}, YsGetCount::partnerCode(unit), man};
    QCOMPARE(rows(db, YsGetCount::query(SqlDialect::forDriver(db.driverName()), f), {"BillCode", "#NoGet"}), expected);
}

void TestQueries::receivablesStatementByDateIndex_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

// The statement takes bills of every kind by date; without an index on the
// date alone it reads every bill ever written to show one month.
void TestQueries::receivablesStatementByDateIndex()
{
    FIXTURE(db);
    if (backend == QLatin1String("sqlite")) {
        // The plan is asked for with the statement's own SQL and values, so it describes the query
        // the window runs and not a copy of it. The values are bound in placeholder order.
        const SelectBuilder q = YsGetCount::query(SqlDialect::sqlite(), {{March1, March31}, QString(), QString()});
        QSqlQuery plan(db);
        QVERIFY(plan.prepare("EXPLAIN QUERY PLAN " + q.sql()));
        for (const QVariant &v : q.values())
            plan.addBindValue(v);
        Sql::exec(plan);
        QString steps;
        while (plan.next())
            steps += plan.value(plan.record().indexOf("detail")).toString() + u'\n';
        QVERIFY2(steps.contains("USING INDEX ix_sxch_ddate"), qPrintable(steps));
    } else {
        // A table this small is scanned whatever the indexes; the index must exist.
        const QVariant definition = Sql::scalar(
            db, "SELECT indexdef FROM pg_indexes WHERE tablename = 'sxch' AND indexname = 'ix_sxch_ddate'");
        // The opening bracket matters: an index with another column before the date would end in
        // ", ddate)" and fail. PostgreSQL folds unquoted names to lower case, hence the spelling.
        QVERIFY(definition.toString().endsWith("(ddate)"));
    }
}

void TestQueries::receivablesLedger_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<Rows>("expected");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString b = QString::fromLatin1(backend);
        // What is owed is billed minus received: 120 - 40 = 80 and 90 - 30 = 60, the same open
        // amounts as in the statement above.
        QTest::addRow("%s March", backend) << b << March1 << March31
                                           << Rows{{"K001", "华南商贸", "120.0000", "40.0000", "80.0000"},
                                                   {"K002", "新源超市", "90.0000", "30.0000", "60.0000"}};
        // First and last day are the same, and that day must still count in full.
        QTest::addRow("%s last day", backend) << b << March31 << March31
                                              << Rows{{"K001", "华南商贸", "120.0000", "40.0000", "80.0000"}};
        QTest::addRow("%s February", backend) << b << QDate(2024, 2, 1) << QDate(2024, 2, 29)
                                              << Rows{{"K001", "华南商贸", "140.0000", "0.0000", "140.0000"}};
    }
}

void TestQueries::receivablesLedger()
{
    FIXTURE(db);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(Rows, expected);
    QCOMPARE(rows(db, YsSum::query(SqlDialect::forDriver(db.driverName()), YsSum::Dates::period(from, to)),
                  {"UnitCODE", "TheUnit", "#BillMoney", "#GetedMoney", "#NoGetMoney"}),
             expected);
}

// ---------------------------------------------------------------------------

QSqlDatabase TestQueries::generated(const QString &backend, const QString &tag, int lines, quint64 seed)
{
    // Stays invalid when PostgreSQL can't be reached. QSKIP only leaves the function it stands in,
    // so each caller has to test isValid() and skip by itself.
    QSqlDatabase db;
    if (backend == QLatin1String("postgresql")) {
        if (!TestDb::postgresAvailable())
            return {};
        const QString name = TestDb::uniqueName(tag);
        // Noted before the database is created, so that cleanup knows the name even if a later
        // step fails.
        m_pgDatabases << name;
        db = TestDb::createPostgres(tag, name);
    } else {
        db = TestDb::createSqlite(tag, m_dir.filePath(tag + ".db"));
    }
    AccountSetGenerator::Options options;
    options.counts = {120, 10, 3, lines};
    options.seed = seed;
    AccountSetGenerator::generate(db, options);
    return db;
}

QSqlDatabase TestQueries::history(const QString &backend, const QString &tag)
{
    QSqlDatabase db = generated(backend, tag, 1200, 11);
    if (!db.isValid())
        return {};
    // Flags and figures are reset together. With no bill audited and every figure at zero, the
    // relative changes of setAudited() build up to exactly the sums of the audited lines, which is
    // what the recounts are measured against.
    Sql::exec(db, "UPDATE SXCH SET IsSH = FALSE");
    Sql::exec(db, "UPDATE KCPD SET IsSH = FALSE");
    Sql::exec(db, "UPDATE ZlSpInfo SET SpCount = 0, SpCosPrice = 0, SpCosQty = 0");
    return db;
}

static QStringList billCodes(const QSqlDatabase &db)
{
    QStringList codes;
    // Covers both tables, as setAudited() takes codes of either kind; ORDER BY 1 sorts the whole
    // union.
    QSqlQuery q = Sql::exec(db, "SELECT BillCode FROM SXCH UNION ALL SELECT BillCode FROM KCPD ORDER BY 1");
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// Every product's three figures, exactly.
static QMap<QString, QString> figures(const QSqlDatabase &db)
{
    // The figures are joined as "stock|cost amount|cost quantity" and split again at the bar by
    // one test. SpCosPrice holds an amount and not a unit price: the average is SpCosPrice /
    // SpCosQty. The text is exact, so comparing two maps allows no rounding.
    QMap<QString, QString> result;
    QSqlQuery q = Sql::exec(db, "SELECT SpCode, SpCount, SpCosPrice, SpCosQty FROM ZlSpInfo");
    while (q.next())
        result.insert(q.value(0).toString(), Money::fromVariant(q.value(1)).toExactString() + u'|'
                                                 + Money::fromVariant(q.value(2)).toExactString() + u'|'
                                                 + Money::fromVariant(q.value(3)).toExactString());
    return result;
}

void TestQueries::recountFigures_data()
{
    viewStock_data();
}

// The recount of the shared rows, worked out by hand: stock from every
// audited line by its kind's sign, cost from the audited stock-in lines
// only. Rolled back afterwards.
void TestQueries::recountFigures()
{
    FIXTURE(db);
    // Never committed, so leaving the function undoes both recounts and the shared rows keep their
    // stored figures.
    Transaction keep(db);
    // Returns the number of products written. The stored stock does not match the bills: S00001
    // goes from 10 to 5 - 5 - 1 - 7 = -8, and S'04 from 20 to 2 + 1 - 3 = 0.
    QVERIFY(StockRecount::recountStock(db) > 0);
    QVERIFY(StockRecount::recountCost(db) > 0);
    // SpCount|SpCosPrice|SpCosQty
    const QMap<QString, QString> expected{
        // in 5 (50.00), out 5, 1 and 7 in February; the unaudited out 1 not.
        {"S00001", "-8.0000|50.0000|5.0000"},
        // out 1; no stock-in: the stored cost stays.
        {"S00002", "-1.0000|0.0000|0.0000"},
        // the audited count -2; the unaudited +4 not; no stock-in.
        {"S00003", "-2.0000|0.0000|0.0000"},
        // in 2 (24.00) and in 1 (12.00) in April, out 3.
        {"S'04", "0.0000|36.0000|3.0000"},
    };
    QCOMPARE(figures(db), expected);
}

void TestQueries::recountEqualsIncrementalAudits_data()
{
    viewStock_data();
}

void TestQueries::recountEqualsIncrementalAudits()
{
    QFETCH(QString, backend);
    const QSqlDatabase db = history(backend, "recount_" + backend);
    if (!db.isValid())
        QSKIP("PostgreSQL not available");
    // Audit about four bills in five, then take every third back again.
    const QStringList codes = billCodes(db);
    QStringList audited;
    // Indexes 4, 9, 14 and so on stay unaudited. Only codes whose audit took effect are kept, so
    // taking one back in the next loop must succeed.
    for (int i = 0; i < codes.size(); ++i) {
        if (i % 5 != 4 && QueryFixture::setAudited(db, codes[i], true))
            audited << codes[i];
    }
    for (int i = 0; i < audited.size(); i += 3)
        QVERIFY(QueryFixture::setAudited(db, audited[i], false));
    const QMap<QString, QString> incremental = figures(db);

    // Spoil the figures; a product without audited lines keeps its own.
    Sql::exec(db, "UPDATE ZlSpInfo SET SpCount = SpCount + 1000, SpCosPrice = 7, SpCosQty = 3");
    // Inserted after the spoiling update, so X1 still has 4, 9 and 2 when the recounts run.
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice, SpCosQty) VALUES ('X1', '无单据', 4, 9, 2)");
    const int stockRows = StockRecount::recountStock(db);
    const int costRows = StockRecount::recountCost(db);
    QVERIFY(stockRows > 100);
    // Fewer products have an audited stock-in than have any audited movement, and the cost recount
    // leaves the others alone.
    QVERIFY(costRows > 50 && costRows < stockRows);
    // Right figures are not written again.
    QCOMPARE(StockRecount::recountStock(db), 0);
    QCOMPARE(StockRecount::recountCost(db), 0);

    QMap<QString, QString> recounted = figures(db);
    // take() also removes X1, which the incremental figures don't have.
    QCOMPARE(recounted.take("X1"), QString("4.0000|9.0000|2.0000"));
    // Products with stock movements but no audited stock-in keep their spoiled
    // cost, as the recount promises; compare the rest exactly.
    int compared = 0;
    for (auto it = incremental.cbegin(); it != incremental.cend(); ++it) {
        const QStringList want = it.value().split(u'|');
        const QStringList got = recounted.value(it.key()).split(u'|');
        // 1000 is the zero stock plus the spoiling, so the recount did not touch this product. One
        // whose audited lines cancel out would have been written back to 0 and is compared below.
        if (want == QStringList{"0.0000", "0.0000", "0.0000"} && got[0] == "1000.0000")
            continue; // no audited line at all
        QCOMPARE(got[0], want[0]);
        // 7 and 3 are the spoiled cost. Skipping is allowed only if the audits left a cost
        // quantity of 0, and the stock has already been compared by then.
        if (got[1] == "7.0000" && got[2] == "3.0000" && want[2] == "0.0000")
            continue; // no audited stock-in line
        QCOMPARE(got, want);
        ++compared;
    }
    // Keeps the two skips above from letting the test pass with hardly anything compared.
    QVERIFY(compared > 50);
}

void TestQueries::failedRecountChangesNothing_data()
{
    viewStock_data();
}

void TestQueries::failedRecountChangesNothing()
{
    QFETCH(QString, backend);
    const QSqlDatabase db = history(backend, "fail_" + backend);
    if (!db.isValid())
        QSKIP("PostgreSQL not available");
    for (const QString &code : billCodes(db))
        QueryFixture::setAudited(db, code, true);
    // Wrong figures everywhere make the recounts want to write S00010 as well; a product that is
    // already right is not written and would not fire the trigger.
    Sql::exec(db, "UPDATE ZlSpInfo SET SpCount = -1, SpCosPrice = -1, SpCosQty = -1");
    // A product half-way through the codes refuses to be written. (Not
    // preparable on PostgreSQL: plain text.)
    auto plain = [&db](const QString &sql) { return QSqlQuery(db).exec(sql); };
    if (backend == QLatin1String("postgresql")) {
        QVERIFY(plain("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                      "LANGUAGE plpgsql"));
        QVERIFY(plain("CREATE TRIGGER refuse BEFORE UPDATE ON ZlSpInfo FOR EACH ROW WHEN (NEW.SpCode = 'S00010') "
                      "EXECUTE FUNCTION refuse()"));
    } else {
        // RAISE(ABORT) undoes only the failing statement and leaves an open transaction open, so
        // products written by earlier statements go back only if the recount rolls back.
        QVERIFY(plain("CREATE TRIGGER refuse BEFORE UPDATE ON ZlSpInfo WHEN NEW.SpCode = 'S00010' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const QMap<QString, QString> before = figures(db);
    QVERIFY_THROWS_EXCEPTION(DbError, StockRecount::recountStock(db));
    // The first failure must also leave the connection fit for this second call.
    QVERIFY_THROWS_EXCEPTION(DbError, StockRecount::recountCost(db));
    QCOMPARE(figures(db), before);
    // The connection is usable afterwards (no transaction left open).
    QVERIFY(plain("DROP TRIGGER refuse" + QString(backend == "postgresql" ? " ON ZlSpInfo" : "")));
    // With the trigger gone the same recount writes, which shows that the trigger alone had
    // stopped it.
    QVERIFY(StockRecount::recountStock(db) > 0);
    QVERIFY(figures(db) != before);
}

void TestQueries::recountWhileAnotherClientAudits()
{
    VANTREL_REQUIRE_PG();
    const QSqlDatabase db = history("postgresql", "race");
    // Name and codes are read before the thread starts. A Qt database connection may be used only
    // in the thread that opened it, so the auditor gets plain values and opens its own.
    const QString dbName = db.databaseName();
    const QStringList codes = billCodes(db);
    // Written by the auditor and polled by the recount loop, hence atomic.
    std::atomic<bool> failed = false;
    std::atomic<int> audits = 0;
    // A second client audits every bill, one transaction each, while this
    // one recounts again and again.
    std::thread auditor([&] {
        const TestDb::PgLogin pg = TestDb::pgLogin();
        Connections::ServerLogin login{pg.host, pg.port, pg.user, QString()};
        {
            // The inner block ends the handle's life before the connection is removed; Qt warns
            // and breaks queries when a connection is removed while a handle still uses it.
            QSqlDatabase other = Connections::openPostgres("race-auditor", login, dbName);
            // An exception leaving a thread function ends the whole program, so a database error
            // becomes a flag, which also stops the recount loop.
            try {
                for (const QString &code : codes) {
                    if (QueryFixture::setAudited(other, code, true))
                        ++audits;
                }
            } catch (const DbError &e) {
                qWarning() << e.message();
                failed = true;
            }
        }
        Connections::remove("race-auditor");
    });
    int recounts = 0;
    // Each round starts while the auditor still has bills to go, so more than one round means that
    // the two clients did overlap.
    while (audits < codes.size() && !failed) {
        StockRecount::recountStock(db);
        StockRecount::recountCost(db);
        ++recounts;
    }
    // After the join no audit is under way, and the checks below see settled figures.
    auditor.join();
    QVERIFY(!failed);
    QVERIFY(recounts > 1);
    // Had a recount written figures read before an audit committed, the
    // audit's movement would be lost; the audited lines must add up.
    const SqlDialect &d = SqlDialect::postgresql();
    const QString product = d.textKey("p.SpCode");
    // Counts the products whose stored stock differs from the sum of their audited lines. The left
    // join keeps products without such lines, and their sum counts as 0, which is right here
    // because history() set every product to zero.
    QCOMPARE(Sql::scalar(db, "SELECT COUNT(*) FROM ZlSpInfo p LEFT JOIN (" + StockRecount::stockAggregate(d)
                                 + ") s ON s.code = " + product + " WHERE p.SpCount <> COALESCE(s.q, 0)")
                 .toInt(),
             0);
    // The same check for cost: quantity against q and amount against m.
    QCOMPARE(Sql::scalar(db, "SELECT COUNT(*) FROM ZlSpInfo p LEFT JOIN (" + StockRecount::costAggregate(d)
                                 + ") s ON s.code = " + product + " WHERE p.SpCosQty <> COALESCE(s.q, 0) "
                                   "OR p.SpCosPrice <> COALESCE(s.m, 0)")
                 .toInt(),
             0);
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestQueries)
#include "tst_queries.moc"

// Every statistics and line query on one account set, with the expected rows
// and totals written out, the same on SQLite and on PostgreSQL.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "common/cellvalues.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "queries/statquery.h"
#include "statfixture.h"
#include "support/twobackends.h"

using namespace StatQueries;

// Runs the StatQueries statements on one filled account set and compares rows and column sums as
// text. Each row of rowsAndTotals_data names a window, a filter and the expected result;
// rowsAndTotals builds the statement for the current backend, checks that its values are bound,
// executes it, then reads the columns that columnsOf lists and sums the numeric ones. The sets are
// filled once in initTestCase and shared by the cases, which only read them, and init picks the
// backend before each case. The declaration lets Filter be the type of a test data column.
Q_DECLARE_METATYPE(StatQueries::Filter)

namespace {

// The window whose statement a case runs.
enum class Window { Day, Month, Year, Partner, Handler, Product, Lines };

SelectBuilder build(const SqlDialect &d, Window w, const Filter &f)
{
    // There is no default, so a compiler that checks enum switches can point out a new Window
    // without a case. Without its own case it would fall through to lineDetail below, as Lines
    // does on purpose.
    switch (w) {
    case Window::Day:
        return periodSale(d, Period::Day, f);
    case Window::Month:
        return periodSale(d, Period::Month, f);
    case Window::Year:
        return periodSale(d, Period::Year, f);
    case Window::Partner:
        return partnerSum(d, f);
    case Window::Handler:
        return handlerSum(d, f);
    case Window::Product:
        return productSum(d, f);
    case Window::Lines:
        break;
    }
    return lineDetail(d, f);
}

// The columns a case compares, and how a value of each reads.
QStringList columnsOf(Window w)
{
    switch (w) {
    case Window::Day:
        // The order here is also the order of the expected totals. Day puts the amount before the
        // quantity, while month and year put the quantity first, so January 2024 totals read 24.5,
        // 7 per day.
        return {"日期", "商品编码", "商品名称", "规格型号", "单位", "总金额", "总数量"};
    case Window::Month:
        return {"月份", "商品编码", "商品名称", "规格型号", "单位", "总数量", "总金额"};
    case Window::Year:
        return {"年份", "商品编码", "商品名称", "规格型号", "单位", "总数量", "总金额"};
    case Window::Partner:
        return {"UnitCode", "TheUnit", "InOutType", "SpQty", "SpMoney"};
    case Window::Handler:
        return {"SXMan", "InOutType", "SpQty", "SpMoney"};
    case Window::Product:
        return {"SpCode", "SpName", "SpKg", "SpDW", "SpQty", "SpMoney"};
    case Window::Lines:
        break;
    }
    return {"BillCode", "dDate", "UnitCode", "SXMan", "SpClass", "IsSH", "SpCode", "SpQty", "SpPrice", "SpMoney"};
}

bool isNumberColumn(const QString &c)
{
    // A column named here is formatted as a number and also summed. SpPrice is included, so the
    // line cases expect a sum of unit prices as well.
    static const QStringList numbers{"总金额", "总数量", "SpQty", "SpMoney", "SpPrice"};
    return numbers.contains(c, Qt::CaseInsensitive);
}

QString cellText(const QVariant &v, const QString &column)
{
    // A NULL becomes an empty cell, before the number and flag branches could turn it into a
    // value.
    if (v.isNull())
        return QString();
    // Going through Money gives both backends one spelling whatever type the driver returns;
    // expected cells are therefore written without trailing zeros, as 10 or 2.5.
    if (isNumberColumn(column))
        return CellValues::plainNumber(Money::fromVariant(v));
    if (column == "dDate")
        return Dates::formatDate(Dates::toDate(v));
    // Reads the flag as a boolean, so the expected cell is 1 or 0 however the backend stores it.
    if (column == "IsSH")
        return v.toBool() ? "1" : "0";
    return v.toString();
}

Filter period(QDate from, QDate to, int billType = StockOut, AuditFilter audit = AuditFilter::All)
{
    // Only range, bill type and audit state are set; the remaining fields keep their defaults, and
    // cases that need more set them on the returned copy.
    Filter f;
    f.range = {from, to};
    f.billType = billType;
    f.audit = audit;
    return f;
}

} // namespace

class TestStatQueries : public QObject
{
    Q_OBJECT

private slots:
    // Rows added here are global test data, so Qt Test repeats the test functions for each of
    // them.
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    // Filled once for the whole run: a case that wrote to the set would change the rows later
    // cases expect.
    void initTestCase() { m_sets.create(StatFixture::fill); }
    void init() { VANTREL_USE_BACKEND(m_sets); }

    void rowsAndTotals_data();
    void rowsAndTotals();
    void boxTexts();

private:
    TestDb::TwoBackends m_sets{"statqueries", false};
};

void TestStatQueries::rowsAndTotals_data()
{
    // Stored as int, so the local enum needs no metatype; rowsAndTotals casts it back.
    QTest::addColumn<int>("window");
    QTest::addColumn<Filter>("filter");
    // Row order is part of the expectation, because the lists are compared as they stand.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("totals"); // of the number columns, in order

    const QDate jan1(2024, 1, 1), jan31(2024, 1, 31);
    const auto row = [](std::initializer_list<const char *> cells) {
        QStringList r;
        for (const char *c : cells)
            r << QString::fromUtf8(c);
        return r;
    };

    // --- per day ---
    QTest::newRow("day: the last day counts, midnight after it does not, audited or not")
        << int(Window::Day) << period(jan1, jan31)
        << QList<QStringList>{row({"2024-01-15", "S001", "铅笔", "HB", "支", "10", "4"}),
                              row({"2024-01-15", "S003", "笔记本", "A5", "本", "12", "2"}),
                              row({"2024-01-31", "S001", "铅笔", "HB", "支", "2.5", "1"})}
        << QStringList{"24.5", "7"};
    // Drops the unaudited line of January 31 from the case above: 24.5 - 2.5 = 22 and 7 - 1 = 6.
    // The next case expects just that line.
    QTest::newRow("day: audited only")
        << int(Window::Day) << period(jan1, jan31, StockOut, AuditFilter::Audited)
        << QList<QStringList>{row({"2024-01-15", "S001", "铅笔", "HB", "支", "10", "4"}),
                              row({"2024-01-15", "S003", "笔记本", "A5", "本", "12", "2"})}
        << QStringList{"22", "6"};
    QTest::newRow("day: unaudited only")
        << int(Window::Day) << period(jan1, jan31, StockOut, AuditFilter::Unaudited)
        << QList<QStringList>{row({"2024-01-31", "S001", "铅笔", "HB", "支", "2.5", "1"})} << QStringList{"2.5", "1"};
    {
        Filter f = period(jan1, jan31);
        // Spliced into the statement, the quote would end the string literal early; as a bound
        // value it has to find the partner's one January bill.
        f.unitCode = "K'002";
        QTest::newRow("day: a quote in the partner code is a value")
            << int(Window::Day) << f
            << QList<QStringList>{row({"2024-01-31", "S001", "铅笔", "HB", "支", "2.5", "1"})}
            << QStringList{"2.5", "1"};
    }
    {
        Filter f = period(QDate(2023, 12, 1), jan31);
        f.handler = "张三";
        // The product holds HB, so hb matches only if the comparison ignores case. The model also
        // leaves out the A5 notebook on the same January 15 bill.
        f.spKg = "hb";
        QTest::newRow("day: handler and model, ignoring case")
            << int(Window::Day) << f
            << QList<QStringList>{row({"2023-12-15", "S001", "铅笔", "HB", "支", "25", "10"}),
                                  row({"2024-01-15", "S001", "铅笔", "HB", "支", "10", "4"})}
            << QStringList{"35", "14"};
    }
    {
        Filter f = period(jan1, jan31);
        // Without a ')' the code comes back empty. A filter set to that empty code must give no
        // rows, unlike the untouched field in the cases above, which lets every partner through.
        // With nothing to add, both totals read 0.
        f.unitCode = partnerCodeOf("李记商行");
        QTest::newRow("day: a partner text without ')' matches no partner")
            << int(Window::Day) << f << QList<QStringList>{} << QStringList{"0", "0"};
    }
    QTest::newRow("day: stock-in bills")
        << int(Window::Day) << period(jan1, jan31, StockIn)
        << QList<QStringList>{row({"2024-01-10", "S001", "铅笔", "HB", "支", "200", "100"}),
                              row({"2024-01-10", "S002", "钢笔", "F尖", "支", "400", "20"}),
                              row({"2024-01-20", "S003", "笔记本", "A5", "本", "150", "50"})}
        << QStringList{"750", "170"};

    // --- per month and year ---
    QTest::newRow("month: January of two years stays apart")
        << int(Window::Month) << period(QDate(2023, 1, 1), QDate(2024, 12, 31))
        << QList<QStringList>{row({"2023-01", "S001", "铅笔", "HB", "支", "7", "17.5"}),
                              row({"2023-01", "S999", "旧货", "旧款", "个", "1", "5"}),
                              row({"2023-12", "S001", "铅笔", "HB", "支", "10", "25"}),
                              row({"2023-12", "S002", "钢笔", "F尖", "支", "1", "30"}),
                              row({"2024-01", "S001", "铅笔", "HB", "支", "5", "12.5"}),
                              row({"2024-01", "S003", "笔记本", "A5", "本", "2", "12"}),
                              row({"2024-02", "S002", "钢笔", "F尖", "支", "3", "90"})}
        << QStringList{"29", "192"};
    {
        // The audit filter lowers January 2024 from 5 pieces to 4, since the one sold on the 31st
        // is unaudited: 7 + 10 + 4 = 21.
        Filter f = period(QDate(2023, 1, 1), QDate(2024, 12, 31), StockOut, AuditFilter::Audited);
        f.spName = "铅笔";
        QTest::newRow("month: product name, audited")
            << int(Window::Month) << f
            << QList<QStringList>{row({"2023-01", "S001", "铅笔", "HB", "支", "7", "17.5"}),
                                  row({"2023-12", "S001", "铅笔", "HB", "支", "10", "25"}),
                                  row({"2024-01", "S001", "铅笔", "HB", "支", "4", "10"})}
            << QStringList{"21", "52.5"};
    }
    // The year adds up its months: S001 in 2023 is 7 from January and 10 from December, 17 pieces
    // for 17.5 + 25 = 42.5.
    QTest::newRow("year: audited stock-out of two years")
        << int(Window::Year) << period(QDate(2023, 1, 1), QDate(2024, 12, 31), StockOut, AuditFilter::Audited)
        << QList<QStringList>{row({"2023", "S001", "铅笔", "HB", "支", "17", "42.5"}),
                              row({"2023", "S002", "钢笔", "F尖", "支", "1", "30"}),
                              row({"2023", "S999", "旧货", "旧款", "个", "1", "5"}),
                              row({"2024", "S001", "铅笔", "HB", "支", "4", "10"}),
                              row({"2024", "S002", "钢笔", "F尖", "支", "3", "90"}),
                              row({"2024", "S003", "笔记本", "A5", "本", "2", "12"})}
        << QStringList{"28", "189.5"};
    QTest::newRow("year: stock-in")
        << int(Window::Year) << period(QDate(2023, 1, 1), QDate(2024, 12, 31), StockIn)
        << QList<QStringList>{row({"2024", "S001", "铅笔", "HB", "支", "100", "200"}),
                              row({"2024", "S002", "钢笔", "F尖", "支", "20", "400"}),
                              row({"2024", "S003", "笔记本", "A5", "本", "50", "150"})}
        << QStringList{"170", "750"};

    // --- per partner, handler, product ---
    QTest::newRow("partner: audited, name with a quote")
        << int(Window::Partner) << period(QDate(2023, 12, 1), QDate(2024, 2, 29), StockOut, AuditFilter::Audited)
        << QList<QStringList>{row({"K'002", "李记商行", "销售出库", "3", "90"}),
                              row({"K001", "老王's 店", "销售出库", "17", "77"})}
        << QStringList{"20", "167"};
    {
        Filter f = period(QDate(2023, 12, 1), QDate(2024, 2, 29));
        // The one bill of this type is unaudited, so the filter has to keep AuditFilter::All; the
        // audited case above has no such row.
        f.inOutType = "赠送出库";
        QTest::newRow("partner: in/out type, every bill")
            << int(Window::Partner) << f << QList<QStringList>{row({"K'002", "李记商行", "赠送出库", "1", "2.5"})}
            << QStringList{"1", "2.5"};
    }
    // Products are merged per handler and type: 4 pencils and 2 notebooks make 6 pieces for 10 +
    // 12 = 22.
    QTest::newRow("handler: every bill of January")
        << int(Window::Handler) << period(jan1, jan31)
        << QList<QStringList>{row({"张三", "销售出库", "6", "22"}), row({"李四", "赠送出库", "1", "2.5"})}
        << QStringList{"7", "24.5"};
    // The same handler has an audited bill on January 10 with 120 pieces, which must stay out.
    QTest::newRow("handler: unaudited stock-in")
        << int(Window::Handler) << period(jan1, jan31, StockIn, AuditFilter::Unaudited)
        << QList<QStringList>{row({"王五", "采购入库", "50", "150"})} << QStringList{"50", "150"};
    QTest::newRow("product: audited stock-out of 2024")
        << int(Window::Product) << period(jan1, QDate(2024, 12, 31), StockOut, AuditFilter::Audited)
        << QList<QStringList>{row({"S001", "铅笔", "HB", "支", "4", "10"}), row({"S002", "钢笔", "F尖", "支", "3", "90"}),
                              row({"S003", "笔记本", "A5", "本", "2", "12"})}
        << QStringList{"9", "112"};
    {
        Filter f = period(QDate(2023, 1, 1), QDate(2024, 12, 31));
        // The result has no period column, so the sales of both years fall into one row: 1 + 3 = 4
        // pieces for 30 + 90 = 120.
        f.spCode = "s002";
        QTest::newRow("product: code ignoring case")
            << int(Window::Product) << f << QList<QStringList>{row({"S002", "钢笔", "F尖", "支", "4", "120"})}
            << QStringList{"4", "120"};
    }

    // --- bill lines ---
    QTest::newRow("lines: audited stock-out of January")
        << int(Window::Lines) << period(jan1, jan31, StockOut, AuditFilter::Audited)
        << QList<QStringList>{
               row({"CK.20240115-00001", "2024-01-15", "K001", "张三", "1", "1", "S001", "4", "2.5", "10"}),
               row({"CK.20240115-00001", "2024-01-15", "K001", "张三", "1", "1", "S003", "2", "6", "12"})}
        << QStringList{"6", "8.5", "22"};
    // The middle total is the plain sum of the price column, 2.5 + 6 + 2.5 = 11, not an average.
    QTest::newRow("lines: every stock-out of January")
        << int(Window::Lines) << period(jan1, jan31)
        << QList<QStringList>{
               row({"CK.20240115-00001", "2024-01-15", "K001", "张三", "1", "1", "S001", "4", "2.5", "10"}),
               row({"CK.20240115-00001", "2024-01-15", "K001", "张三", "1", "1", "S003", "2", "6", "12"}),
               row({"CK.20240131-00001", "2024-01-31", "K'002", "李四", "1", "0", "S001", "1", "2.5", "2.5"})}
        << QStringList{"7", "11", "24.5"};
    // The month case still lists S999 for January 2023 with 1 piece for 5, but the line query
    // leaves it out, so the quantity here is 7 and not 8.
    QTest::newRow("lines: a line whose product is gone is not listed")
        << int(Window::Lines) << period(QDate(2023, 1, 1), QDate(2023, 1, 31))
        << QList<QStringList>{
               row({"CK.20230115-00001", "2023-01-15", "K001", "张三", "1", "1", "S001", "7", "2.5", "17.5"})}
        << QStringList{"7", "2.5", "17.5"};
    {
        Filter f = period(QDate(2023, 1, 1), QDate(2024, 12, 31));
        // The filter takes the key in front of the ')', here 2, and both expected rows carry it in
        // SpClass.
        f.spClass = classKeyOf("2)钢笔类");
        QTest::newRow("lines: product class")
            << int(Window::Lines) << f
            << QList<QStringList>{
                   row({"CK.20231215-00001", "2023-12-15", "K001", "张三", "2", "1", "S002", "1", "30", "30"}),
                   row({"CK.20240201-00001", "2024-02-01", "K'002", "李四", "2", "1", "S002", "3", "30", "90"})}
            << QStringList{"4", "60", "120"};
    }
    QTest::newRow("lines: stock-in, audited and not")
        << int(Window::Lines) << period(jan1, jan31, StockIn)
        << QList<QStringList>{
               row({"RK.20240110-00001", "2024-01-10", "K003", "王五", "1", "1", "S001", "100", "2", "200"}),
               row({"RK.20240110-00001", "2024-01-10", "K003", "王五", "2", "1", "S002", "20", "20", "400"}),
               row({"RK.20240120-00001", "2024-01-20", "K003", "王五", "1", "0", "S003", "50", "3", "150"})}
        << QStringList{"170", "25", "750"};
}

void TestStatQueries::rowsAndTotals()
{
    QFETCH(int, window);
    QFETCH(Filter, filter);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, totals);

    // The dialect and the connection used below both come from m_sets, so the statement is written
    // for the database that runs it.
    const SelectBuilder builder = build(m_sets.dialect(), Window(window), filter);
    for (const QVariant &v : builder.values()) { // bound, never spliced into the text
        // One-character strings are skipped, since a single letter or digit can turn up in the SQL
        // by chance. Values of other types aren't checked.
        if (v.typeId() == QMetaType::QString && v.toString().size() > 1)
            QVERIFY2(!builder.sql().contains(v.toString()), qPrintable(builder.sql()));
    }
    QSqlQuery q(m_sets.db());
    builder.prepare(q);
    Sql::exec(q);

    const QStringList columns = columnsOf(Window(window));
    QList<QStringList> seen;
    // One slot per column, so the index matches columns; slots of text columns stay unused.
    QList<Money> sums(columns.size());
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < columns.size(); ++i) {
            // Looking columns up by name leaves the statement free to order them differently or
            // select more, and QSqlRecord ignores letter case in names.
            const int index = q.record().indexOf(columns.at(i));
            // A failed check returns from the test, so an index of -1 never reaches q.value().
            QVERIFY2(index >= 0, qPrintable(columns.at(i)));
            r << cellText(q.value(index), columns.at(i));
            // Sums the value itself and not its cell text, so formatting can't affect the totals.
            if (isNumberColumn(columns.at(i)))
                sums[i] += Money::fromVariant(q.value(index));
        }
        seen << r;
    }
    // Rows are compared first and a mismatch ends the case, so a totals failure means the listed
    // cells were already right.
    QCOMPARE(seen, rows);
    QStringList seenTotals;
    for (int i = 0; i < columns.size(); ++i) {
        // Skips the same columns the loop above didn't sum, which leaves one total per number
        // column in the order of columnsOf.
        if (isNumberColumn(columns.at(i)))
            seenTotals << CellValues::plainNumber(sums.at(i));
    }
    QCOMPARE(seenTotals, totals);
}

void TestStatQueries::boxTexts()
{
    QCOMPARE(partnerCodeOf("K001)老王's 店"), QString("K001"));
    QCOMPARE(partnerCodeOf("老王's 店"), QString());
    // The name holds a ')' of its own, so the key has to end at the first one.
    QCOMPARE(classKeyOf("12)文具 (新)"), std::optional<int>(12));
    // Text without a key gives nullopt and not 0, so it can't be taken for a class number.
    QCOMPARE(classKeyOf("文具"), std::nullopt);
    QCOMPARE(billTypeOfKind("统计出库报表"), StockOut);
    QCOMPARE(billTypeOfKind("统计入库报表"), StockIn);
}

QTEST_GUILESS_MAIN(TestStatQueries)
#include "tst_statqueries.moc"

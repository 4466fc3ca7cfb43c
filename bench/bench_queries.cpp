// The query windows' statements on the generated sets, each beside a
// hand-written statement of the same rows run through the engine's own C
// API: the stock view, the movement summary and the movement detail of one
// month (June 2026) and of a year (2026). The program's
// side is what a window does: the shared dataset opened and every row fetched.
// The "Window" side is the real window offscreen, from the click on its
// refresh button to the window painted with the rows and their footers;
// "WindowFirst" (large set) is the first such refresh of a window just
// opened in a fresh process, with its peak RSS (see windowbench.h).
//
// The bare side is written by hand for each engine (below); its plans on
// the large set (1,000,000 lines; June 2026: 26,517 audited lines of 5,323
// bills):
// ViewStock, SQLite EXPLAIN QUERY PLAN: SCAN ZlSpInfo USING INDEX
//   sqlite_autoindex_ZlSpInfo_1. PostgreSQL EXPLAIN ANALYZE: Index Scan
//   using zlspinfo_pkey, 20,000 rows (the program's order by the code's key:
//   ux_zlspinfo_spcode). Both read every product: the result.
// InOutSum, SQLite: MATERIALIZE g / CO-ROUTINE t / COMPOUND QUERY of
//   SEARCH h USING INDEX ix_sxch_billtype_ddate (BillType=? AND dDate>? AND
//   dDate<?), SEARCH l USING INDEX sqlite_autoindex_SXCH_2_1 (BillCode=?)
//   (twice) and SEARCH h USING INDEX ix_kcpd_ddate, SEARCH l USING INDEX
//   sqlite_autoindex_KCPD_2_1 (BillCode=?); USE TEMP B-TREE FOR GROUP BY;
//   SCAN g, SEARCH s USING INDEX sqlite_autoindex_ZlSpInfo_1 (SpCode=?).
//   PostgreSQL: Merge Join (12,999 rows) of GroupAggregate over Sort over
//   Append of Nested Loops: Bitmap Index Scan on ix_sxch_billtype_ddate
//   (1,914 and 2,987 bills) into Index Only Scan using
//   ix_sxch_2_billcode_lines (5 rows a loop, no heap fetches); Index Scan on
//   ix_kcpd_ddate (422) into Index Scan using ix_kcpd_2_billcode; the other
//   side Index Scan using zlspinfo_pkey. The program groups and joins by the
//   codes' keys (lower(code COLLATE "C") on PostgreSQL): the same plan with
//   ux_zlspinfo_spcode for the products, and on SQLite a temp b-tree for the
//   final order of the 12,999 rows.
// InOutDetail, SQLite: MERGE (UNION ALL) of the same three index searches,
//   each with a temp b-tree for its part of the ORDER BY. PostgreSQL: Sort
//   over Append of the same three Nested Loops.
// The program's statements plan alike: the period's bills drive the join on
// both engines (see SqlDialect::headerLinesJoin), so the cost follows the
// month's lines, and the summary groups the lines before it looks up each
// product's stock.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>

#include "benchsets.h"
#include "windowbench.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/shareddataset.h"
#include "queries/frminoutdetail.h"
#include "queries/frminoutsum.h"
#include "queries/frmviewstock.h"
#include "queries/inoutdetail.h"
#include "queries/inoutsum.h"
#include "queries/viewstock.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

const DayRange Month{QDate(2026, 6, 1), QDate(2026, 6, 30)};
const DayRange Year{QDate(2026, 1, 1), QDate(2026, 12, 31)};

// The hand-written statements, each the best this engine runs for the same
// rows: the period's bills drive the join (SQLite keeps the order of a CROSS
// JOIN; PostgreSQL gets a lateral subquery it cannot flatten), the period
// stands in each part, and the summary groups the lines before it looks up
// each product's stock once.
const char *const ViewStockBare =
    "SELECT SpCode, SpName, SpKg, SpDw, "
    "ROUND(CASE WHEN COALESCE(SpCosQty, 0) = 0 THEN 0 ELSE COALESCE(SpCosPrice, 0) / SpCosQty END, 4), "
    "ROUND(CASE WHEN COALESCE(SpCosQty, 0) = 0 THEN 0 ELSE COALESCE(SpCosPrice, 0) / SpCosQty END * COALESCE(SpCount, 0), 4), "
    "SpSn, SpPrice, SpOutPrice, COALESCE(SpCount, 0), SpNote, SpHi, SpLow "
    "FROM ZlSpInfo ORDER BY SpCode";

const char *const InOutSumBareSqlite =
    "SELECT g.code, g.name, g.kg, g.dw, g.inq, g.inm, g.outq, g.outm, g.diff, g.inq + g.diff, g.inm, g.outq, g.outm, g.inq + g.diff - g.outq, COALESCE(s.SpCount, 0)"
    " FROM (SELECT code, name, kg, dw, SUM(inq) AS inq, SUM(inm) AS inm, SUM(outq) AS outq, SUM(outm) AS outm, SUM(diff) AS diff"
    " FROM (SELECT l.SpCode AS code, l.SpName AS name, l.SpKg AS kg, l.SpDw AS dw, COALESCE(l.SpQty, 0) AS inq, COALESCE(l.SpMoney, 0) AS inm, 0 AS outq, 0 AS outm, 0 AS diff"
    " FROM SXCH h CROSS JOIN SXCH_2 l ON l.BillCode = h.BillCode"
    " WHERE h.BillType = 2 AND h.IsSH = 1 AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT l.SpCode, l.SpName, l.SpKg, l.SpDw, 0, 0, COALESCE(l.SpQty, 0), COALESCE(l.SpMoney, 0), 0"
    " FROM SXCH h CROSS JOIN SXCH_2 l ON l.BillCode = h.BillCode"
    " WHERE h.BillType = 1 AND h.IsSH = 1 AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT l.SpCode, l.SpName, l.SpKg, l.SpDw, 0, 0, 0, 0, COALESCE(l.SpQty, 0)"
    " FROM KCPD h CROSS JOIN KCPD_2 l ON l.BillCode = h.BillCode"
    " WHERE h.IsSH = 1 AND h.dDate >= ? AND h.dDate < ?) t"
    " GROUP BY code, name, kg, dw) g"
    " JOIN ZlSpInfo s ON s.SpCode = g.code"
    " ORDER BY g.code, g.name, g.kg, g.dw";

const char *const InOutSumBarePostgres =
    "SELECT g.code, g.name, g.kg, g.dw, g.inq, g.inm, g.outq, g.outm, g.diff, g.inq + g.diff, g.inm, g.outq, g.outm, g.inq + g.diff - g.outq, COALESCE(s.SpCount, 0)"
    " FROM (SELECT code, name, kg, dw, SUM(inq) AS inq, SUM(inm) AS inm, SUM(outq) AS outq, SUM(outm) AS outm, SUM(diff) AS diff"
    " FROM (SELECT l.SpCode AS code, l.SpName AS name, l.SpKg AS kg, l.SpDw AS dw, COALESCE(l.SpQty, 0) AS inq, COALESCE(l.SpMoney, 0) AS inm, 0 AS outq, 0 AS outm, 0 AS diff"
    " FROM SXCH h CROSS JOIN LATERAL (SELECT SpCode, SpName, SpKg, SpDw, SpQty, SpMoney FROM SXCH_2"
    " WHERE SXCH_2.BillCode = h.BillCode OFFSET 0) l"
    " WHERE h.BillType = 2 AND h.IsSH AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT l.SpCode, l.SpName, l.SpKg, l.SpDw, 0, 0, COALESCE(l.SpQty, 0), COALESCE(l.SpMoney, 0), 0"
    " FROM SXCH h CROSS JOIN LATERAL (SELECT SpCode, SpName, SpKg, SpDw, SpQty, SpMoney FROM SXCH_2"
    " WHERE SXCH_2.BillCode = h.BillCode OFFSET 0) l"
    " WHERE h.BillType = 1 AND h.IsSH AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT l.SpCode, l.SpName, l.SpKg, l.SpDw, 0, 0, 0, 0, COALESCE(l.SpQty, 0)"
    " FROM KCPD h CROSS JOIN LATERAL (SELECT SpCode, SpName, SpKg, SpDw, SpQty FROM KCPD_2"
    " WHERE KCPD_2.BillCode = h.BillCode OFFSET 0) l"
    " WHERE h.IsSH AND h.dDate >= ? AND h.dDate < ?) t"
    " GROUP BY code, name, kg, dw) g"
    " JOIN ZlSpInfo s ON s.SpCode = g.code"
    " ORDER BY g.code, g.name, g.kg, g.dw";

const char *const InOutDetailBareSqlite =
    "SELECT h.BillCode, h.InOutType, h.dDate, '入库单', '已审核', COALESCE(l.SpQty, 0), l.SpCode, l.SpName, l.SpKg"
    " FROM SXCH h CROSS JOIN SXCH_2 l ON l.BillCode = h.BillCode"
    " WHERE h.BillType = 2 AND h.IsSH = 1 AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT h.BillCode, '库存盘点', h.dDate, '库存盘点单', '已审核', COALESCE(l.SpQty, 0), l.SpCode, l.SpName, l.SpKg"
    " FROM KCPD h CROSS JOIN KCPD_2 l ON l.BillCode = h.BillCode"
    " WHERE h.IsSH = 1 AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT h.BillCode, h.InOutType, h.dDate, '出库单', '已审核', 0 - COALESCE(l.SpQty, 0), l.SpCode, l.SpName, l.SpKg"
    " FROM SXCH h CROSS JOIN SXCH_2 l ON l.BillCode = h.BillCode"
    " WHERE h.BillType = 1 AND h.IsSH = 1 AND h.dDate >= ? AND h.dDate < ?"
    " ORDER BY 3, 1";

const char *const InOutDetailBarePostgres =
    "SELECT h.BillCode, h.InOutType, h.dDate, '入库单', '已审核', COALESCE(l.SpQty, 0), l.SpCode, l.SpName, l.SpKg"
    " FROM SXCH h CROSS JOIN LATERAL (SELECT SpCode, SpName, SpKg, SpQty FROM SXCH_2"
    " WHERE SXCH_2.BillCode = h.BillCode OFFSET 0) l"
    " WHERE h.BillType = 2 AND h.IsSH AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT h.BillCode, '库存盘点', h.dDate, '库存盘点单', '已审核', COALESCE(l.SpQty, 0), l.SpCode, l.SpName, l.SpKg"
    " FROM KCPD h CROSS JOIN LATERAL (SELECT SpCode, SpName, SpKg, SpQty FROM KCPD_2"
    " WHERE KCPD_2.BillCode = h.BillCode OFFSET 0) l"
    " WHERE h.IsSH AND h.dDate >= ? AND h.dDate < ?"
    " UNION ALL SELECT h.BillCode, h.InOutType, h.dDate, '出库单', '已审核', 0 - COALESCE(l.SpQty, 0), l.SpCode, l.SpName, l.SpKg"
    " FROM SXCH h CROSS JOIN LATERAL (SELECT SpCode, SpName, SpKg, SpQty FROM SXCH_2"
    " WHERE SXCH_2.BillCode = h.BillCode OFFSET 0) l"
    " WHERE h.BillType = 1 AND h.IsSH AND h.dDate >= ? AND h.dDate < ?"
    " ORDER BY 3, 1";

using Build = std::function<SelectBuilder(const SqlDialect &)>;

SelectBuilder viewStock(const SqlDialect &dialect)
{
    return ViewStock::query(dialect);
}

Build inOutSum(const DayRange &period)
{
    return [period](const SqlDialect &dialect) {
        InOutSum::Filter filter;
        filter.period = period;
        return InOutSum::query(dialect, filter);
    };
}

Build inOutDetail(const DayRange &period)
{
    return [period](const SqlDialect &dialect) {
        InOutDetail::Filter filter;
        filter.period = period;
        return InOutDetail::query(dialect, filter);
    };
}

// The period's first day and the day after its last, once per part.
QVariantList periodValues(const DayRange &period)
{
    QVariantList values;
    for (int part = 0; part < 3; ++part)
        values << period.from.toString(Qt::ISODate) << period.dayAfterTo().toString(Qt::ISODate);
    return values;
}

// The window's period, as the operator sets it before the click.
std::function<void(TfrmBaseQueryManager *)> periodOf(const DayRange &period)
{
    return [period](TfrmBaseQueryManager *window) {
        auto *left = static_cast<TfrmBaseQueryLeftManager *>(window);
        left->dDate1->setDate(period.from);
        left->dDate2->setDate(period.to);
    };
}

int openDataset(QSqlDatabase db, const SelectBuilder &query)
{
    SharedDataset ds(QStringLiteral("bench"));
    ds.setDatabase(db);
    ds.setQuery(query);
    ds.open();
    return ds.recordCount();
}

struct Case
{
    QString name;
    Build build;
    const char *bareSqlite;
    const char *barePostgres;
    QVariantList bareValues;
    std::function<TfrmBaseQueryManager *()> window;
    std::function<void(TfrmBaseQueryManager *)> choose;
};

void registerCase(const Case &c)
{
    const QString name = c.name;
    const Build build = c.build;
    BenchSets::registerSized(name + QStringLiteral("Bare_SQLite"), [c](benchmark::State &state, Size size) {
        BenchSets::BareSqlite bare(BenchSets::sqliteFile(size));
        BenchSets::measure(state, c.name + QStringLiteral("/SQLite/") + BenchSets::sizeName(size), Side::Bare,
                           [&] { return bare.run(QString::fromUtf8(c.bareSqlite), c.bareValues); });
    });
    BenchSets::registerSized(name + QStringLiteral("_SQLite"), [name, build](benchmark::State &state, Size size) {
        {
            QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), BenchSets::sqliteFile(size));
            BenchSets::measure(state, name + QStringLiteral("/SQLite/") + BenchSets::sizeName(size), Side::Program,
                               [&] { return openDataset(db, build(SqlDialect::sqlite())); });
        }
        Connections::remove(QStringLiteral("bench"));
    });
    if (!BenchSets::postgresWanted())
        return;
    BenchSets::registerSized(name + QStringLiteral("Bare_PostgreSQL"), [c](benchmark::State &state, Size size) {
        if (!BenchSets::pgReady(state, size))
            return;
        BenchSets::BarePostgres bare(BenchSets::pgDatabase(size));
        BenchSets::measure(state, c.name + QStringLiteral("/PostgreSQL/") + BenchSets::sizeName(size), Side::Bare,
                           [&] { return bare.run(QString::fromUtf8(c.barePostgres), c.bareValues); });
    });
    BenchSets::registerSized(name + QStringLiteral("_PostgreSQL"), [name, build](benchmark::State &state, Size size) {
        if (!BenchSets::pgReady(state, size))
            return;
        {
            QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), BenchSets::pgLogin(),
                                                        BenchSets::pgDatabase(size));
            BenchSets::measure(state, name + QStringLiteral("/PostgreSQL/") + BenchSets::sizeName(size), Side::Program,
                               [&] { return openDataset(db, build(SqlDialect::postgresql())); });
        }
        Connections::remove(QStringLiteral("bench-pg"));
    });
}

void registerWithWindow(const Case &c)
{
    registerCase(c);
    WindowBench::registerWindow({c.name, c.window, c.choose});
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowBench::prepareApplication();
    const auto create = [](auto factory) { return std::function<TfrmBaseQueryManager *()>(factory); };
    registerWithWindow({QStringLiteral("ViewStock"), &viewStock, ViewStockBare, ViewStockBare, {},
                        create([] { return new TfrmViewStock; }), {}});
    registerWithWindow({QStringLiteral("InOutSum"), inOutSum(Month), InOutSumBareSqlite, InOutSumBarePostgres,
                        periodValues(Month), create([] { return new TfrmInOutSum; }), periodOf(Month)});
    registerWithWindow({QStringLiteral("InOutSumYear"), inOutSum(Year), InOutSumBareSqlite, InOutSumBarePostgres,
                        periodValues(Year), create([] { return new TfrmInOutSum; }), periodOf(Year)});
    registerWithWindow({QStringLiteral("InOutDetail"), inOutDetail(Month), InOutDetailBareSqlite,
                        InOutDetailBarePostgres, periodValues(Month), create([] { return new TfrmInOutDetail; }),
                        periodOf(Month)});
    registerWithWindow({QStringLiteral("InOutDetailYear"), inOutDetail(Year), InOutDetailBareSqlite,
                        InOutDetailBarePostgres, periodValues(Year), create([] { return new TfrmInOutDetail; }),
                        periodOf(Year)});
    int status = 0;
    if (WindowBench::runChild(argc, argv, &status))
        return status;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

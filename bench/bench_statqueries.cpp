// The statistics, bill-line and receivables windows for a month (June 2026)
// and a year (2026) on the generated sets, each beside the best hand-written
// statement for the same rows run through the engine's own C API. The
// program's side is what the window does: its statement built from the
// window's opening choices, the shared dataset opened and every row fetched.
// The "Window" side is the real window offscreen with those choices, from the
// click on its refresh button to the window painted with the rows and their
// footers; "WindowFirst" (large set) is the first such refresh of a window
// just opened in a fresh process, with its peak RSS (see windowbench.h);
// "Sort..." is a first title click on the year's stock-out lines just
// refreshed, every row sorted, beside a plain stable sort of the column's
// values ("Sort...Bare"); "SortNameAgain" is the click on the same title
// that turns the order round, and "SortNamePaint" the grid's paint after a
// click.
//
// Before the benchmarks run, the plans of the windows' statements on the
// large set are checked: the bills are found through the date
// indexes and their lines through the bill-number index. A plan without
// them is reported (on stderr and as a note in the results) and the
// benchmarks run all the same: a set of another shape may rightly be planned
// otherwise, and its figures say more than a refusal.
//
// The hand-written statements differ from the program's where the engine
// allows a cheaper form of the same result: on PostgreSQL the sums of the
// NUMERIC columns need no rounding and the day statistics group by the date
// before formatting it; on SQLite the REAL sums keep their rounding.
//
// Plans on the large set (184,433 bills, 922,363 stock lines; June 2026
// holds 3,105 stock-out bills with 15,379 lines, 2026 37,728 with 188,760):
// DaySale/MonthSale/YearSale, PartnerSum, HandlerSum, ProductSum
//   SQLite: SEARCH a USING INDEX ix_sxch_billtype_ddate (BillType=? AND
//   dDate>? AND dDate<?); SEARCH b USING INDEX sqlite_autoindex_SXCH_2_1
//   (BillCode=?); USE TEMP B-TREE FOR GROUP BY
//   PostgreSQL, month: GroupAggregate <- Incremental Sort (Presorted Key:
//   ddate) <- Nested Loop (Index Scan using ix_sxch_ddate, Filter billtype;
//   Index Only Scan using ix_sxch_2_billcode_lines, Heap Fetches: 0).
//   Year: Hash Join of a Parallel Seq Scan on sxch_2 with the year's bills
//   by ix_sxch_ddate. A fifth of all lines: forcing the nested loop over
//   the index gives the same time (about 0.35 s for the partner sum).
// OutLines/InLines: the same, and SEARCH c USING INDEX
//   sqlite_autoindex_ZlSpInfo_1 (SpCode=?); USE TEMP B-TREE FOR RIGHT PART
//   OF ORDER BY. PostgreSQL: Sort <- Hash Join (Seq Scan on zlspinfo) <-
//   Nested Loop as above.
// YsGetCount: SQLite SEARCH SXCH USING INDEX ix_sxch_ddate (dDate>? AND
//   dDate<?); USE TEMP B-TREE FOR RIGHT PART OF ORDER BY. PostgreSQL:
//   Incremental Sort <- Index Scan using ix_sxch_ddate (month 18 ms; with
//   only the (BillType, dDate) index a Parallel Seq Scan of every bill,
//   218 ms)
// YsSum: SQLite SEARCH SXCH USING INDEX ix_sxch_billtype_ddate; USE TEMP
//   B-TREE FOR GROUP BY. PostgreSQL: Sort <- HashAggregate <- Index Scan
//   using ix_sxch_ddate
#include <algorithm>
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QSqlQuery>
#include <QSqlRecord>

#include "benchsets.h"
#include "windowbench.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/shareddataset.h"
#include "queries/frmbilldetail.h"
#include "queries/frmgroupsum.h"
#include "queries/frmperiodsale.h"
#include "queries/frmysgetcount.h"
#include "queries/frmyssum.h"
#include "queries/statquery.h"
#include "queries/ysgetcount.h"
#include "queries/yssum.h"

using BenchSets::Engine;
using BenchSets::Size;
using BenchSets::Statement;
using namespace StatQueries;

namespace {

const DayRange Month{QDate(2026, 6, 1), QDate(2026, 6, 30)};
const DayRange Year{QDate(2026, 1, 1), QDate(2026, 12, 31)};

const SqlDialect &dialectOf(Engine engine)
{
    return engine == Engine::SQLite ? SqlDialect::sqlite() : SqlDialect::postgresql();
}

Filter opening(const DayRange &range, int billType, AuditFilter audit)
{
    Filter f;
    f.range = range;
    f.billType = billType;
    f.audit = audit;
    return f;
}

struct Window
{
    const char *name;
    // The window that runs the statement, opened with these choices.
    std::function<TfrmBaseQueryManager *()> create;
    // The statement as the window builds it, with the window's opening choices.
    std::function<SelectBuilder(const SqlDialect &, const DayRange &)> build;
    // The same rows written by hand for the engine; the period's bounds are
    // its two first values.
    std::function<QString(Engine)> bare;
};

// A sum as the engine needs it for the same result: SQLite's REAL sums are
// rounded to the four stored decimals as the program rounds them.
QString sum(Engine e, const char *column)
{
    return e == Engine::SQLite ? QStringLiteral("ROUND(SUM(%1), 4)").arg(QLatin1String(column))
                               : QStringLiteral("SUM(%1)").arg(QLatin1String(column));
}

QString audited(Engine e, const char *column = "a.IsSH")
{
    return QStringLiteral(" AND %1 = %2").arg(QLatin1String(column),
                                              e == Engine::SQLite ? QStringLiteral("1") : QStringLiteral("TRUE"));
}

// The bills of one kind in the period with their lines.
QString headersAndLines(int billType)
{
    return QStringLiteral(" FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode"
                          " WHERE a.BillType = %1 AND a.dDate >= ? AND a.dDate < ?")
        .arg(billType);
}

QString periodSaleBare(Engine e, Period period)
{
    const QString products = QStringLiteral("b.SpCode, b.SpName, b.SpKg, b.SpDW");
    QString shown;
    QString group;
    if (e == Engine::SQLite) {
        const int length = period == Period::Day ? 10 : period == Period::Month ? 7 : 4;
        shown = group = QStringLiteral("substr(a.dDate, 1, %1)").arg(length);
    } else if (period == Period::Day) {
        // Formatted once per group, ordered as the date.
        shown = QStringLiteral("to_char(a.dDate, 'YYYY-MM-DD')");
        group = QStringLiteral("a.dDate");
    } else {
        shown = group = QStringLiteral("to_char(a.dDate, '%1')")
                            .arg(period == Period::Month ? QStringLiteral("YYYY-MM") : QStringLiteral("YYYY"));
    }
    return QStringLiteral("SELECT %1, %2, %3, %4").arg(shown, products, sum(e, "b.SpMoney"), sum(e, "b.SpQty"))
        + headersAndLines(StockOut) + QStringLiteral(" GROUP BY %1, %2 ORDER BY %1, %2").arg(group, products);
}

QString lineBare(Engine e, int billType)
{
    return QStringLiteral("SELECT a.BillCode, a.dDate, a.InOutType, a.UnitCode, a.TheUnit, a.SXMan, a.DBillCode, "
                          "c.SpClass, a.IsSH, a.BillType, b.SpCode, b.SpName, b.SpKg, b.SpDW, b.SpQty, b.SpPrice, "
                          "b.SpMoney, b.SpNote FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode "
                          "JOIN ZlSpInfo c ON c.SpCode = b.SpCode "
                          "WHERE a.BillType = %1 AND a.dDate >= ? AND a.dDate < ?")
               .arg(billType)
        + audited(e) + QStringLiteral(" ORDER BY a.dDate, a.BillCode, b.SH");
}

QList<Window> windows()
{
    return {
        {"DaySale",
         [] { return new TfrmDaySale; },
         [](const SqlDialect &d, const DayRange &r) {
             return periodSale(d, Period::Day, opening(r, StockOut, AuditFilter::All));
         },
         [](Engine e) { return periodSaleBare(e, Period::Day); }},
        {"MonthSale",
         [] { return new TfrmMonthSale; },
         [](const SqlDialect &d, const DayRange &r) {
             return periodSale(d, Period::Month, opening(r, StockOut, AuditFilter::All));
         },
         [](Engine e) { return periodSaleBare(e, Period::Month); }},
        {"YearSale",
         [] { return new TfrmYearSale; },
         [](const SqlDialect &d, const DayRange &r) {
             return periodSale(d, Period::Year, opening(r, StockOut, AuditFilter::All));
         },
         [](Engine e) { return periodSaleBare(e, Period::Year); }},
        {"PartnerSum",
         [] { return new TfrmKhSum; },
         [](const SqlDialect &d, const DayRange &r) {
             return partnerSum(d, opening(r, StockOut, AuditFilter::Audited));
         },
         [](Engine e) {
             return QStringLiteral("SELECT a.UnitCode, a.TheUnit, a.InOutType, %1, %2")
                        .arg(sum(e, "b.SpQty"), sum(e, "b.SpMoney"))
                 + headersAndLines(StockOut) + audited(e)
                 + QStringLiteral(" GROUP BY a.UnitCode, a.TheUnit, a.InOutType"
                                  " ORDER BY a.UnitCode, a.TheUnit, a.InOutType");
         }},
        {"HandlerSum",
         [] { return new TfrmEmpSum; },
         [](const SqlDialect &d, const DayRange &r) { return handlerSum(d, opening(r, StockOut, AuditFilter::All)); },
         [](Engine e) {
             return QStringLiteral("SELECT a.SXMan, a.InOutType, %1, %2").arg(sum(e, "b.SpQty"), sum(e, "b.SpMoney"))
                 + headersAndLines(StockOut)
                 + QStringLiteral(" GROUP BY a.SXMan, a.InOutType ORDER BY a.SXMan, a.InOutType");
         }},
        {"ProductSum",
         [] { return new TfrmSpSum; },
         [](const SqlDialect &d, const DayRange &r) {
             return productSum(d, opening(r, StockOut, AuditFilter::Audited));
         },
         [](Engine e) {
             const QString products = QStringLiteral("b.SpCode, b.SpName, b.SpKg, b.SpDW");
             return QStringLiteral("SELECT %1, %2, %3").arg(products, sum(e, "b.SpQty"), sum(e, "b.SpMoney"))
                 + headersAndLines(StockOut) + audited(e)
                 + QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(products);
         }},
        {"OutLines",
         [] { return new TfrmSXCHDetail; },
         [](const SqlDialect &d, const DayRange &r) {
             return lineDetail(d, opening(r, StockOut, AuditFilter::Audited));
         },
         [](Engine e) { return lineBare(e, StockOut); }},
        {"InLines",
         [] { return new TfrmSXTHDETAIL; },
         [](const SqlDialect &d, const DayRange &r) {
             return lineDetail(d, opening(r, StockIn, AuditFilter::Audited));
         },
         [](Engine e) { return lineBare(e, StockIn); }},
        {"YsGetCount",
         [] { return new TfrmYsGetCount; },
         [](const SqlDialect &d, const DayRange &r) {
             YsGetCount::Filter f;
             f.period = r;
             return YsGetCount::query(d, f);
         },
         [](Engine e) {
             return QStringLiteral("SELECT *, COALESCE(YsMoney, 0) - COALESCE(GetedMoney, 0) AS NoGet FROM SXCH "
                                   "WHERE dDate >= ? AND dDate < ?")
                 + audited(e, "IsSH")
                 + QStringLiteral(" AND COALESCE(YsMoney, 0) <> COALESCE(GetedMoney, 0) ORDER BY dDate, BillCode");
         }},
        {"YsSum",
         [] { return new TfrmYsSum; },
         [](const SqlDialect &d, const DayRange &r) {
             return YsSum::query(d, YsSum::Dates::period(r.from, r.to));
         },
         [](Engine e) {
             return QStringLiteral("SELECT UnitCode, TheUnit, SUM(COALESCE(BillMoney, 0)), "
                                   "SUM(COALESCE(GetedMoney, 0)), "
                                   "SUM(COALESCE(BillMoney, 0)) - SUM(COALESCE(GetedMoney, 0)) FROM SXCH "
                                   "WHERE BillType = 1 AND dDate >= ? AND dDate < ?")
                 + audited(e, "IsSH") + QStringLiteral(" GROUP BY UnitCode, TheUnit ORDER BY UnitCode, TheUnit");
         }},
    };
}

// --- plans -------------------------------------------------------------------------

// The statement with its values written in, for PostgreSQL's EXPLAIN, which
// a prepared statement cannot carry. The values are the bench's own.
QString withLiterals(const SelectBuilder &query)
{
    QString sql = query.sql();
    for (const QVariant &v : query.values()) {
        QString text;
        if (v.typeId() == QMetaType::Bool)
            text = v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        else if (v.typeId() == QMetaType::Int)
            text = QString::number(v.toInt());
        else
            text = u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
        sql.replace(sql.indexOf(u'?'), 1, text);
    }
    return sql;
}

QString planOf(const QSqlDatabase &db, const SelectBuilder &query)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    QSqlQuery q(db);
    if (d.isSQLite()) {
        if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql()))
            throw DbError(QString(), q.lastError());
        for (const QVariant &v : query.values())
            q.addBindValue(v);
        Sql::exec(q);
    } else if (!q.exec(QStringLiteral("EXPLAIN ") + withLiterals(query))) {
        throw DbError(QString(), q.lastError());
    }
    QStringList lines;
    const int detail = d.isSQLite() ? q.record().indexOf(QStringLiteral("detail")) : 0;
    while (q.next())
        lines << q.value(detail).toString();
    return lines.join(u'\n');
}

struct PlanCase
{
    QString name;
    SelectBuilder query;
    QStringList needs; // index names the plan must mention ("a|b": either)
};

// Every window for a month and a year: the bills by a date index and,
// where the planner does not find a scan of the line table cheaper (a year
// on PostgreSQL, where it is), their lines by the bill-number index. A
// partner or product filter finds its rows by the code index.
QList<PlanCase> planCases(const QSqlDatabase &db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    const bool sqlite = d.isSQLite();
    // PostgreSQL may take the bills of one kind by the plain date index
    // and drop the other kind's: the same few pages, as the bills are
    // stored in date order.
    const QString dateIndex = sqlite ? QStringLiteral("ix_sxch_billtype_ddate")
                                     : QStringLiteral("ix_sxch_billtype_ddate|ix_sxch_ddate");
    const QString lineIndex = sqlite ? QStringLiteral("sqlite_autoindex_SXCH_2_1") : QStringLiteral("ix_sxch_2_billcode_lines");
    QList<PlanCase> cases;
    for (const Window &w : windows()) {
        const QLatin1String name(w.name);
        if (name == QLatin1String("YsGetCount") || name == QLatin1String("YsSum")) {
            const QString index = name == QLatin1String("YsSum") ? dateIndex : QStringLiteral("ix_sxch_ddate");
            cases.append({name + QStringLiteral(" month"), w.build(d, Month), {index}});
            continue;
        }
        cases.append({name + QStringLiteral(" month"), w.build(d, Month), {dateIndex, lineIndex}});
        QStringList yearNeeds{dateIndex};
        if (sqlite)
            yearNeeds << lineIndex;
        cases.append({name + QStringLiteral(" year"), w.build(d, Year), yearNeeds});
    }
    Filter partner = opening(Year, StockOut, AuditFilter::Audited);
    partner.unitCode = Sql::scalar(db, QStringLiteral("SELECT UnitCode FROM SXCH WHERE BillType = 1 LIMIT 1")).toString();
    cases.append({QStringLiteral("PartnerSum year, one partner"), partnerSum(d, partner),
                  {sqlite ? QStringLiteral("ix_sxch_unitcode") : QStringLiteral("ix_sxch_lower_unitcode")}});
    Filter product = opening(Year, StockOut, AuditFilter::Audited);
    product.spCode = Sql::scalar(db, QStringLiteral("SELECT SpCode FROM SXCH_2 LIMIT 1")).toString();
    cases.append({QStringLiteral("ProductSum year, one product"), productSum(d, product),
                  {sqlite ? QStringLiteral("ix_sxch_2_spcode") : QStringLiteral("ix_sxch_2_lower_spcode")}});
    return cases;
}

// "<engine> <case>: without <index>" for every plan that lacks an index it
// should use.
QStringList plansWithoutIndexes(const QSqlDatabase &db, const QString &engine)
{
    QStringList differing;
    for (const PlanCase &c : planCases(db)) {
        const QString plan = planOf(db, c.query);
        QStringList missing;
        for (const QString &index : c.needs) {
            const QStringList either = index.split(u'|');
            if (std::none_of(either.begin(), either.end(),
                             [&](const QString &name) { return plan.contains(name, Qt::CaseInsensitive); }))
                missing << index;
        }
        if (missing.isEmpty())
            continue;
        std::fprintf(stderr, "%s %s: NOT USED: %s\n%s\n\n", qPrintable(engine), qPrintable(c.name),
                     qPrintable(missing.join(u' ')), qPrintable(plan));
        differing << QStringLiteral("%1 %2: without %3").arg(engine, c.name, missing.join(QStringLiteral(", ")));
    }
    return differing;
}

// The plans on the large set of each engine, when it is chosen; on the
// smaller sets the planners rightly scan what is small anyway.
QStringList checkPlans()
{
    const Size size = Size::Large;
    if (!BenchSets::sizes().contains(size))
        return {};
    QStringList differing;
    const QString name = QStringLiteral("plans");
    for (const Engine engine : BenchSets::engines()) {
        if (engine == Engine::SQLite) {
            Connections::openSqlite(name, BenchSets::sqliteFile(size));
        } else {
            const QString error = BenchSets::pgPrepare(size);
            if (!error.isEmpty())
                throw DbError(error);
            Connections::openPostgres(name, BenchSets::pgLogin(), BenchSets::pgDatabase(size));
        }
        differing << plansWithoutIndexes(QSqlDatabase::database(name), BenchSets::engineName(engine));
        Connections::remove(name);
    }
    return differing;
}

void registerStatement(const Window &w, const char *periodName, const DayRange &range)
{
    BenchSets::registerCase(
        QLatin1String(w.name) + QLatin1String(periodName),
        [w, range](Engine e, Size) {
            return Statement{w.bare(e), {dialectOf(e).date(range.from), dialectOf(e).date(range.dayAfterTo())}};
        },
        [w, range](const QString &connection, Engine e, Size) -> std::function<int()> {
            auto ds = std::make_shared<SharedDataset>(QStringLiteral("bench"));
            ds->setDatabase(QSqlDatabase::database(connection));
            return [ds, w, range, e] {
                ds->close();
                ds->setQuery(w.build(dialectOf(e), range));
                ds->open();
                return ds->recordCount();
            };
        });
}

// The window with the period chosen.
WindowBench::WindowCase windowCase(const Window &w, const char *periodName, const DayRange &range)
{
    return {QLatin1String(w.name) + QLatin1String(periodName), w.create, [range](TfrmBaseQueryManager *window) {
                auto *left = static_cast<TfrmBaseQueryLeftManager *>(window);
                left->dDate1->setDate(range.from);
                left->dDate2->setDate(range.to);
            }};
}

void registerWindow(const Window &w, const char *periodName, const DayRange &range)
{
    registerStatement(w, periodName, range);
    WindowBench::registerWindow(windowCase(w, periodName, range));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowBench::prepareApplication();
    for (const Window &w : windows()) {
        registerWindow(w, "Month", Month);
        registerWindow(w, "Year", Year);
    }
    // A title click on the year's stock-out lines: an amount, the day, a name.
    for (const Window &w : windows()) {
        if (QLatin1String(w.name) != QLatin1String("OutLines"))
            continue;
        const WindowBench::WindowCase lines = windowCase(w, "Year", Year);
        WindowBench::registerSort(lines, QStringLiteral("SpMoney"), QStringLiteral("Amount"));
        WindowBench::registerSort(lines, QStringLiteral("dDate"), QStringLiteral("Day"));
        WindowBench::registerSort(lines, QStringLiteral("SpName"), QStringLiteral("Name"), true);
    }
    int status = 0;
    if (WindowBench::runChild(argc, argv, &status))
        return status;
    benchmark::Initialize(&argc, argv);
    // A failure here (no server, no set) comes again in the cases it concerns,
    // which are skipped with its reason.
    try {
        const QStringList differing = checkPlans();
        if (!differing.isEmpty()) {
            std::fprintf(stderr, "bench_statqueries: %d plans do not use the expected indexes\n",
                         int(differing.size()));
            benchmark::AddCustomContext("note_plans", (QStringLiteral("Plans without the expected indexes: ")
                                                       + differing.join(QStringLiteral("; ")) + u'.')
                                                          .toStdString());
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_statqueries: the plans were not checked: %s\n", qPrintable(e.message()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The statistics and bill-line windows on a generated account set of
// 1,000,000 lines, for a month and for a year, each beside the plainest SQL
// that gives the same answer, run bare on the same engine.
//
// Before the benchmarks run, the plan of every window's statement is checked:
// the bills are found through the index on SXCH (BillType, dDate) and their
// lines through the index on SXCH_2 (BillCode, ...); a plan without them ends
// the program with status 1.
//
//   bench_statqueries [benchmark options]
// Environment:
//   VANTREL_BENCH_SQLITE  the SQLite set (default /tmp/vantrel-bench/large.db),
//                         generated when missing
//   VANTREL_BENCH_PG      a PostgreSQL database name; generated when missing.
//                         PGHOST, PGPORT and PGUSER say where. Unset: SQLite only.
#include <cstdio>
#include <functional>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include "accountsetgenerator.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/shareddataset.h"
#include "queries/statquery.h"

using namespace StatQueries;

namespace {

// The generated bills cover 2024 to 2026.
const DayRange Month{QDate(2025, 6, 1), QDate(2025, 6, 30)};
const DayRange Year{QDate(2025, 1, 1), QDate(2025, 12, 31)};

struct Window
{
    const char *name;
    // The statement as the window builds it, with the window's opening choices.
    std::function<SelectBuilder(const SqlDialect &, const DayRange &)> build;
    // The same answer in the plainest SQL: no rounding, no order, exact
    // comparisons, the bound values written in.
    std::function<QString(const SqlDialect &, const DayRange &)> bare;
};

Filter opening(const DayRange &range, int billType, AuditFilter audit)
{
    Filter f;
    f.range = range;
    f.billType = billType;
    f.audit = audit;
    return f;
}

QString literal(const QDate &date)
{
    return u'\'' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}

// FROM and WHERE of the bare statements.
QString bareFrom(const SqlDialect &d, const DayRange &r, int billType, const char *audit = nullptr,
                 bool products = false)
{
    QString s = QStringLiteral(" FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode");
    if (products)
        s += QStringLiteral(" JOIN ZlSpInfo c ON c.SpCode = b.SpCode");
    s += QStringLiteral(" WHERE a.BillType = %1 AND a.dDate >= %2 AND a.dDate < %3")
             .arg(billType)
             .arg(literal(r.from), literal(r.dayAfterTo()));
    if (audit)
        s += QStringLiteral(" AND a.IsSH = ") + (d.isSQLite() ? QStringLiteral("1") : QStringLiteral("TRUE"));
    return s;
}

QString barePeriod(const SqlDialect &d, const DayRange &r, const QString &period)
{
    return QStringLiteral("SELECT %1, b.SpCode, b.SpName, b.SpKg, b.SpDW, SUM(b.SpMoney), SUM(b.SpQty)").arg(period)
        + bareFrom(d, r, StockOut) + QStringLiteral(" GROUP BY %1, b.SpCode, b.SpName, b.SpKg, b.SpDW").arg(period);
}

QList<Window> windows()
{
    const QString lineColumns = QStringLiteral(
        "SELECT a.BillCode, a.dDate, a.InOutType, a.UnitCode, a.TheUnit, a.SXMan, a.DBillCode, c.SpClass, a.IsSH, "
        "a.BillType, b.SpCode, b.SpName, b.SpKg, b.SpDW, b.SpQty, b.SpPrice, b.SpMoney, b.SpNote");
    return {
        {"day",
         [](const SqlDialect &d, const DayRange &r) {
             return periodSale(d, Period::Day, opening(r, StockOut, AuditFilter::All));
         },
         [](const SqlDialect &d, const DayRange &r) { return barePeriod(d, r, QStringLiteral("a.dDate")); }},
        {"month",
         [](const SqlDialect &d, const DayRange &r) {
             return periodSale(d, Period::Month, opening(r, StockOut, AuditFilter::All));
         },
         [](const SqlDialect &d, const DayRange &r) {
             return barePeriod(d, r, d.isSQLite() ? QStringLiteral("substr(a.dDate, 1, 7)")
                                                  : QStringLiteral("date_trunc('month', a.dDate)"));
         }},
        {"year",
         [](const SqlDialect &d, const DayRange &r) {
             return periodSale(d, Period::Year, opening(r, StockOut, AuditFilter::All));
         },
         [](const SqlDialect &d, const DayRange &r) {
             return barePeriod(d, r, d.isSQLite() ? QStringLiteral("substr(a.dDate, 1, 4)")
                                                  : QStringLiteral("date_trunc('year', a.dDate)"));
         }},
        {"partner",
         [](const SqlDialect &d, const DayRange &r) {
             return partnerSum(d, opening(r, StockOut, AuditFilter::Audited));
         },
         [](const SqlDialect &d, const DayRange &r) {
             return QStringLiteral("SELECT a.UnitCode, a.TheUnit, a.InOutType, SUM(b.SpQty), SUM(b.SpMoney)")
                 + bareFrom(d, r, StockOut, "audited") + QStringLiteral(" GROUP BY a.UnitCode, a.TheUnit, a.InOutType");
         }},
        {"handler",
         [](const SqlDialect &d, const DayRange &r) { return handlerSum(d, opening(r, StockOut, AuditFilter::All)); },
         [](const SqlDialect &d, const DayRange &r) {
             return QStringLiteral("SELECT a.SXMan, a.InOutType, SUM(b.SpQty), SUM(b.SpMoney)") + bareFrom(d, r, StockOut)
                 + QStringLiteral(" GROUP BY a.SXMan, a.InOutType");
         }},
        {"product",
         [](const SqlDialect &d, const DayRange &r) {
             return productSum(d, opening(r, StockOut, AuditFilter::Audited));
         },
         [](const SqlDialect &d, const DayRange &r) {
             return QStringLiteral("SELECT b.SpCode, b.SpName, b.SpKg, b.SpDW, SUM(b.SpQty), SUM(b.SpMoney)")
                 + bareFrom(d, r, StockOut, "audited") + QStringLiteral(" GROUP BY b.SpCode, b.SpName, b.SpKg, b.SpDW");
         }},
        {"outLines",
         [](const SqlDialect &d, const DayRange &r) {
             return lineDetail(d, opening(r, StockOut, AuditFilter::Audited));
         },
         [lineColumns](const SqlDialect &d, const DayRange &r) {
             return lineColumns + bareFrom(d, r, StockOut, "audited", true);
         }},
        {"inLines",
         [](const SqlDialect &d, const DayRange &r) {
             return lineDetail(d, opening(r, StockIn, AuditFilter::Audited));
         },
         [lineColumns](const SqlDialect &d, const DayRange &r) {
             return lineColumns + bareFrom(d, r, StockIn, "audited", true);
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
    QStringList needs; // index names the plan must mention
};

// Every window for a month and a year: the bills by the date index and,
// where the planner does not find a scan of the line table cheaper (a year
// on PostgreSQL, where it is), their lines by the bill-number index. A
// partner or product filter finds its rows by the code index.
QList<PlanCase> planCases(const QSqlDatabase &db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    const bool sqlite = d.isSQLite();
    const QString dateIndex = QStringLiteral("ix_sxch_billtype_ddate");
    const QString lineIndex = sqlite ? QStringLiteral("sqlite_autoindex_SXCH_2_1") : QStringLiteral("ix_sxch_2_billcode_lines");
    QList<PlanCase> cases;
    for (const Window &w : windows()) {
        cases.append({QStringLiteral("%1 month").arg(QLatin1String(w.name)), w.build(d, Month), {dateIndex, lineIndex}});
        QStringList yearNeeds{dateIndex};
        if (sqlite)
            yearNeeds << lineIndex;
        cases.append({QStringLiteral("%1 year").arg(QLatin1String(w.name)), w.build(d, Year), yearNeeds});
    }
    Filter partner = opening(Year, StockOut, AuditFilter::Audited);
    partner.unitCode = Sql::scalar(db, QStringLiteral("SELECT UnitCode FROM SXCH WHERE BillType = 1 LIMIT 1")).toString();
    cases.append({QStringLiteral("partner year, one partner"), partnerSum(d, partner),
                  {sqlite ? QStringLiteral("ix_sxch_unitcode") : QStringLiteral("ix_sxch_lower_unitcode")}});
    Filter product = opening(Year, StockOut, AuditFilter::Audited);
    product.spCode = Sql::scalar(db, QStringLiteral("SELECT SpCode FROM SXCH_2 LIMIT 1")).toString();
    cases.append({QStringLiteral("product year, one product"), productSum(d, product),
                  {sqlite ? QStringLiteral("ix_sxch_2_spcode") : QStringLiteral("ix_sxch_2_lower_spcode")}});
    return cases;
}

bool plansUseIndexes(const QSqlDatabase &db, const QString &engine)
{
    bool ok = true;
    for (const PlanCase &c : planCases(db)) {
        const QString plan = planOf(db, c.query);
        QStringList missing;
        for (const QString &index : c.needs) {
            if (!plan.contains(index, Qt::CaseInsensitive))
                missing << index;
        }
        std::fprintf(stderr, "%s %s: %s\n%s\n\n", qPrintable(engine), qPrintable(c.name),
                     missing.isEmpty() ? "indexes used" : qPrintable(QStringLiteral("NOT USED: ") + missing.join(u' ')),
                     qPrintable(plan));
        ok = ok && missing.isEmpty();
    }
    return ok;
}

// --- benchmarks ----------------------------------------------------------------------

void runWindow(benchmark::State &state, const QString &connection, const Window &w, const DayRange &range)
{
    const QSqlDatabase db = QSqlDatabase::database(connection);
    SharedDataset ds(QStringLiteral("bench"));
    ds.setDatabase(db);
    ds.setQuery(w.build(SqlDialect::forDriver(db.driverName()), range));
    int rows = 0;
    for (auto _ : state) {
        ds.close();
        ds.open();
        rows = ds.recordCount();
    }
    state.counters["rows"] = rows;
}

void runBare(benchmark::State &state, const QString &connection, const Window &w, const DayRange &range)
{
    const QSqlDatabase db = QSqlDatabase::database(connection);
    const QString sql = w.bare(SqlDialect::forDriver(db.driverName()), range);
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            state.SkipWithError(qPrintable(q.lastError().text()));
            return;
        }
        rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(0));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

void registerEngine(const QString &engine, const QString &connection)
{
    for (const Window &w : windows()) {
        for (const auto &[periodName, range] : {std::pair{"month", Month}, std::pair{"year", Year}}) {
            const std::string base = engine.toStdString() + '/' + w.name + '/' + periodName;
            benchmark::RegisterBenchmark((base + "/window").c_str(), [=](benchmark::State &s) {
                runWindow(s, connection, w, range);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/bare").c_str(), [=](benchmark::State &s) {
                runBare(s, connection, w, range);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

QString sqliteSet()
{
    const QString path = qEnvironmentVariable("VANTREL_BENCH_SQLITE", QStringLiteral("/tmp/vantrel-bench/large.db"));
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
        QDir().mkpath(QFileInfo(path).path());
        AccountSetGenerator::Options options;
        options.counts = AccountSetGenerator::countsFor(AccountSetGenerator::Size::Large);
        AccountSetGenerator::writeSqlite(path, QStringLiteral(VANTREL_BENCH_TEMPLATE), options);
    }
    return path;
}

bool openPostgresSet(const QString &connection)
{
    const QString name = qEnvironmentVariable("VANTREL_BENCH_PG");
    if (name.isEmpty())
        return false;
    Connections::ServerLogin login;
    login.host = qEnvironmentVariable("PGHOST");
    login.port = qEnvironmentVariable("PGPORT", QStringLiteral("5432")).toInt();
    login.user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    try {
        Connections::openPostgres(connection, login, name);
    } catch (const DbError &) {
        std::fprintf(stderr, "generating PostgreSQL database %s ...\n", qPrintable(name));
        AccountSetGenerator::Options options;
        options.counts = AccountSetGenerator::countsFor(AccountSetGenerator::Size::Large);
        AccountSetGenerator::writePostgres(login, name, QStringLiteral(VANTREL_BENCH_SQL_DIR), options);
        Connections::openPostgres(connection, login, name);
    }
    // As autovacuum does on a server in use after a bulk load.
    QSqlQuery analyze(QSqlDatabase::database(connection));
    if (!analyze.exec(QStringLiteral("VACUUM ANALYZE")))
        throw DbError(QString(), analyze.lastError());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bool plansOk = true;
    try {
        Connections::openSqlite(QStringLiteral("lite"), sqliteSet());
        plansOk = plansUseIndexes(QSqlDatabase::database(QStringLiteral("lite")), QStringLiteral("sqlite"));
        registerEngine(QStringLiteral("sqlite"), QStringLiteral("lite"));
        if (openPostgresSet(QStringLiteral("pg"))) {
            plansOk = plansUseIndexes(QSqlDatabase::database(QStringLiteral("pg")), QStringLiteral("postgresql"))
                      && plansOk;
            registerEngine(QStringLiteral("postgresql"), QStringLiteral("pg"));
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_statqueries: %s\n", qPrintable(e.message()));
        return 2;
    }
    if (!plansOk) {
        std::fprintf(stderr, "bench_statqueries: a plan does not use the indexes\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

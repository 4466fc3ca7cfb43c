// The stock and cost recounts on a large generated set (20,000 products,
// 1,000,000 lines), each beside the bare aggregate it writes, run through
// the engine's own C API on the same file or database.
//
// SQLite: the set is generated once into $VANTREL_BENCH_DIR (default
// /tmp/vantrel-bench). PostgreSQL runs too when PGHOST names a server
// (PGPORT, PGUSER as libpq reads them); the database vantrel_bench_large is
// generated there once and kept.
//
// Plans of the stock aggregate (the cost aggregate is its stock-in part):
// SQLite 3.40, EXPLAIN QUERY PLAN:
//   CO-ROUTINE t / COMPOUND QUERY
//     SEARCH h USING INDEX ix_sxch_billtype_ddate (BillType=?)   (stock-out)
//     SEARCH l USING INDEX sqlite_autoindex_SXCH_2_1 (BillCode=?)
//     UNION ALL: the same for stock-in; SCAN h (KCPD), SEARCH l (KCPD_2 key)
//   SCAN t; USE TEMP B-TREE FOR GROUP BY
// The headers drive the join; started from the lines' product index (what
// the planner may pick without the CROSS JOIN) it costs several times more.
// PostgreSQL 15, EXPLAIN ANALYZE: Finalize GroupAggregate over Gather Merge
// of Partial HashAggregate over a Parallel Append of Parallel Hash Joins
// (Seq Scan sxch_2 with the hashed audited sxch rows; kcpd_2 with kcpd),
// about 0.9 s.
//
// Measured here (shared machine, load 12 to 17; medians of 3 runs, every
// product's figures spoiled before each recount so all 20,000 are written):
//   SQLite      stock: bare 1397 ms, recount 1494 ms (1.07x)
//               cost:  bare  482 ms, recount  678 ms (1.41x)
//   PostgreSQL  stock: bare  978 ms, recount 1416 ms (1.45x)
//               cost:  bare  788 ms, recount 1307 ms (1.66x)
// The difference is the writing of the 20,000 product rows; a recount that
// finds the figures right writes nothing.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#ifdef VANTREL_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "accountsetgenerator.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "queries/stockrecount.h"

namespace {

QString benchDir()
{
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR", QStringLiteral("/tmp/vantrel-bench"));
    QDir().mkpath(dir);
    return dir;
}

QString largeSqliteSet()
{
    static const QString path = [] {
        const QString file = benchDir() + QStringLiteral("/large-1.db");
        if (!QFileInfo::exists(file)) {
            AccountSetGenerator::Options options;
            options.counts = AccountSetGenerator::countsFor(AccountSetGenerator::Size::Large);
            AccountSetGenerator::writeSqlite(file, QStringLiteral(VANTREL_BENCH_TEMPLATE), options);
        }
        return file;
    }();
    return path;
}

// Steps through every row of 'sql' as a caller that reads the figures would.
void bareSqlite(benchmark::State &state, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(largeSqliteSet().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    for (auto _ : state) {
        int rows = 0;
        double total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            total += sqlite3_column_double(stmt, 1);
            ++rows;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(total);
        state.counters["products"] = rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Every product's figures are spoiled before each run (not timed), so the
// recount writes all 20,000 rows: the worst case. A recount that finds the
// figures right writes nothing.
void programRecount(benchmark::State &state, QSqlDatabase db, int (*recount)(QSqlDatabase))
{
    for (auto _ : state) {
        try {
            state.PauseTiming();
            Sql::exec(db, QStringLiteral("UPDATE ZlSpInfo SET SpCount = SpCount + 1, SpCosQty = SpCosQty + 1"));
            state.ResumeTiming();
            state.counters["products"] = recount(db);
        } catch (const DbError &e) {
            state.SkipWithError(qPrintable(e.message()));
            break;
        }
    }
}

void BM_RecountStock_SQLite(benchmark::State &state)
{
    {
        QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), largeSqliteSet());
        programRecount(state, db, &StockRecount::recountStock);
    }
    Connections::remove(QStringLiteral("bench"));
}

void BM_StockAggregateBare_SQLite(benchmark::State &state)
{
    bareSqlite(state, StockRecount::stockAggregate());
}

void BM_RecountCost_SQLite(benchmark::State &state)
{
    {
        QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), largeSqliteSet());
        programRecount(state, db, &StockRecount::recountCost);
    }
    Connections::remove(QStringLiteral("bench"));
}

void BM_CostAggregateBare_SQLite(benchmark::State &state)
{
    bareSqlite(state, StockRecount::costAggregate());
}

BENCHMARK(BM_StockAggregateBare_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_RecountStock_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_CostAggregateBare_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_RecountCost_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);

#ifdef VANTREL_BENCH_LIBPQ
const QString PgBenchDb = QStringLiteral("vantrel_bench_large");

Connections::ServerLogin pgLogin()
{
    Connections::ServerLogin login;
    login.host = qEnvironmentVariable("PGHOST");
    login.port = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    login.user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    login.password = qEnvironmentVariable("PGPASSWORD");
    return login;
}

bool pgSetReady(benchmark::State &state)
{
    static int ready = -1;
    if (ready < 0) {
        ready = 0;
        if (qEnvironmentVariableIsEmpty("PGHOST")) {
            state.SkipWithError("PGHOST not set");
            return false;
        }
        try {
            AccountSetGenerator::Options options;
            options.counts = AccountSetGenerator::countsFor(AccountSetGenerator::Size::Large);
            AccountSetGenerator::writePostgres(pgLogin(), PgBenchDb, QStringLiteral(VANTREL_BENCH_SQL_DIR), options);
        } catch (const DbError &e) {
            // Already there from an earlier run, or no server.
            if (!e.message().contains(QStringLiteral("exists already"))) {
                state.SkipWithError(qPrintable(e.message()));
                return false;
            }
        }
        ready = 1;
    }
    if (ready == 0)
        state.SkipWithError("no PostgreSQL set");
    return ready == 1;
}

void barePostgres(benchmark::State &state, const QString &sql)
{
    if (!pgSetReady(state))
        return;
    PGconn *conn = PQconnectdb(QStringLiteral("dbname=%1").arg(PgBenchDb).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        return;
    }
    for (auto _ : state) {
        PGresult *res = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            state.SkipWithError(PQresultErrorMessage(res));
            PQclear(res);
            break;
        }
        state.counters["products"] = PQntuples(res);
        PQclear(res);
    }
    PQfinish(conn);
}

void pgRecount(benchmark::State &state, int (*recount)(QSqlDatabase))
{
    if (!pgSetReady(state))
        return;
    {
        QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), pgLogin(), PgBenchDb);
        programRecount(state, db, recount);
    }
    Connections::remove(QStringLiteral("bench-pg"));
}

void BM_StockAggregateBare_PostgreSQL(benchmark::State &state)
{
    barePostgres(state, StockRecount::stockAggregate());
}

void BM_RecountStock_PostgreSQL(benchmark::State &state)
{
    pgRecount(state, &StockRecount::recountStock);
}

void BM_CostAggregateBare_PostgreSQL(benchmark::State &state)
{
    barePostgres(state, StockRecount::costAggregate());
}

void BM_RecountCost_PostgreSQL(benchmark::State &state)
{
    pgRecount(state, &StockRecount::recountCost);
}

BENCHMARK(BM_StockAggregateBare_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_RecountStock_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_CostAggregateBare_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_RecountCost_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

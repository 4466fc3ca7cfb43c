// The stock and cost recounts at the three sizes on both back ends, each
// beside the bare aggregate of the figures it writes, written by hand and run
// through the engine's own C API on a set of the same content.
//
// The program's side runs on a writable copy (SQLite: a copy in a temporary
// folder; PostgreSQL: the databases named by $VANTREL_BENCH_PG_WRITABLE).
// Every product's figures are spoiled before each run (not timed), so the
// recount writes all of them: the worst case. A recount that finds the
// figures right writes nothing.
//
// The hand-written aggregates read the audited stock-out and stock-in lines
// in one pass over their headers (the sign from the bill type) and the
// stock-count lines in a second; the cost needs the stock-in lines alone.
// The program's own aggregate reads the two kinds in separate parts; on the
// large SQLite set the one-pass form was about 10% quicker.
//
// Plans on the large set (1,000,000 lines), stock aggregate:
// SQLite 3.40, EXPLAIN QUERY PLAN:
//   CO-ROUTINE t / COMPOUND QUERY
//     SCAN h (SXCH); SEARCH l USING INDEX sqlite_autoindex_SXCH_2_1 (BillCode=?)
//     UNION ALL: SCAN h (KCPD); SEARCH l USING INDEX sqlite_autoindex_KCPD_2_1 (BillCode=?)
//   SCAN t; USE TEMP B-TREE FOR GROUP BY
// The headers drive the join; started from the lines' product index (what
// the planner may pick without the CROSS JOIN) it costs several times more.
// PostgreSQL 15, EXPLAIN: Finalize GroupAggregate over Gather Merge of Sort
// over Partial HashAggregate over a Parallel Append of a Parallel Hash Join
// (Parallel Seq Scan sxch_2 with the Parallel Hash of the audited sxch rows)
// and a Hash Join of kcpd_2 with kcpd: every audited line is the work, so
// reading all of them is right. PostgreSQL plans no parallel query for a
// statement that writes, so the program fills a temporary table from the
// aggregate (CREATE TABLE AS plans the same parallel aggregate) and then
// updates the products from it; run inside the UPDATE the aggregate took
// 1.33 s serial against 0.79 s parallel on the large set.
// What remains above the bare figure is writing the spoiled rows (a new row
// version and entries in the three product indexes each; about 28 ms for
// the 1,910 products of the small set) and, at the small size, the start of
// the parallel workers. On SQLite the same holds: the aggregate is the bare
// statement's work, the rest is writing every product row and the commit.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "benchsets.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "queries/stockrecount.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

const char *const StockAggregateBare =
    "SELECT code, SUM(q) FROM ("
    "SELECT l.SpCode AS code, CASE WHEN h.BillType = 1 THEN -COALESCE(l.SpQty, 0) ELSE COALESCE(l.SpQty, 0) END AS q "
    "FROM SXCH h CROSS JOIN SXCH_2 l WHERE l.BillCode = h.BillCode AND h.IsSH = TRUE AND h.BillType IN (1, 2) "
    "UNION ALL "
    "SELECT l.SpCode, COALESCE(l.SpQty, 0) FROM KCPD h CROSS JOIN KCPD_2 l "
    "WHERE l.BillCode = h.BillCode AND h.IsSH = TRUE) t GROUP BY code";

const char *const CostAggregateBare =
    "SELECT l.SpCode, SUM(COALESCE(l.SpQty, 0)), SUM(COALESCE(l.SpMoney, 0)) "
    "FROM SXCH h CROSS JOIN SXCH_2 l WHERE l.BillCode = h.BillCode AND h.IsSH = TRUE AND h.BillType = 2 "
    "GROUP BY l.SpCode";

using Recount = int (*)(QSqlDatabase);

// Spoils every product's figures (untimed), then recounts.
qint64 spoiledThenRecounted(benchmark::State &state, QSqlDatabase db, Recount recount)
{
    state.PauseTiming();
    Sql::exec(db, QStringLiteral("UPDATE ZlSpInfo SET SpCount = SpCount + 1, SpCosQty = SpCosQty + 1"));
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    state.counters["products"] = recount(db);
    return timer.nsecsElapsed();
}

void registerCase(const QString &name, Recount recount, const char *bare)
{
    BenchSets::registerSized(name + QStringLiteral("Bare_SQLite"), [name, bare](benchmark::State &state, Size size) {
        BenchSets::BareSqlite b(BenchSets::sqliteFile(size));
        BenchSets::measure(state, name + QStringLiteral("/sqlite/") + BenchSets::sizeName(size), Side::Bare,
                           [&] { return b.run(QString::fromUtf8(bare), {}); });
    });
    BenchSets::registerSized(name + QStringLiteral("_SQLite"), [name, recount](benchmark::State &state, Size size) {
        QTemporaryDir dir;
        try {
            QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), BenchSets::sqliteCopy(size, dir.path()));
            BenchSets::measureOwnTime(state, name + QStringLiteral("/sqlite/") + BenchSets::sizeName(size),
                                      Side::Program, [&] { return spoiledThenRecounted(state, db, recount); });
        } catch (const DbError &e) {
            state.SkipWithError(qPrintable(e.message()));
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
        }
        Connections::remove(QStringLiteral("bench"));
    });
    if (!BenchSets::postgresWanted())
        return;
    BenchSets::registerSized(name + QStringLiteral("Bare_PostgreSQL"), [name, bare](benchmark::State &state, Size size) {
        // The writable set, whose pages the recount also reads.
        if (!BenchSets::pgWritableReady(state, size))
            return;
        BenchSets::BarePostgres b(BenchSets::pgWritableDatabase(size));
        BenchSets::measure(state, name + QStringLiteral("/pg/") + BenchSets::sizeName(size), Side::Bare,
                           [&] { return b.run(QString::fromUtf8(bare), {}); });
    });
    BenchSets::registerSized(name + QStringLiteral("_PostgreSQL"), [name, recount](benchmark::State &state, Size size) {
        if (!BenchSets::pgWritableReady(state, size))
            return;
        try {
            QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), BenchSets::pgLogin(),
                                                        BenchSets::pgWritableDatabase(size));
            BenchSets::measureOwnTime(state, name + QStringLiteral("/pg/") + BenchSets::sizeName(size), Side::Program,
                                      [&] { return spoiledThenRecounted(state, db, recount); });
        } catch (const DbError &e) {
            state.SkipWithError(qPrintable(e.message()));
        }
        Connections::remove(QStringLiteral("bench-pg"));
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerCase(QStringLiteral("RecountStock"), &StockRecount::recountStock, StockAggregateBare);
    registerCase(QStringLiteral("RecountCost"), &StockRecount::recountCost, CostAggregateBare);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

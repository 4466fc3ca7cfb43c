// The query windows' statements on the generated sets, each beside the same
// statement run through the engine's own C API: the stock view, the movement
// summary and the movement detail of one month (June 2026). The program's
// side is what a window does: the shared dataset opened and every row fetched.
//
// Plans on the large set (1,000,000 lines):
// ViewStock, SQLite EXPLAIN QUERY PLAN: SCAN ZlSpInfo; the class and unit
//   names by primary key. PostgreSQL: Seq Scan on zlspinfo with hashed
//   lookups. Both read every product, which is the result.
// InOutSum (one month), SQLite: the three kinds' headers by
//   ix_<kind>_ddate (DDate range), their lines by the bill code key, a temp
//   b-tree for the GROUP BY, the products by primary key.
//   PostgreSQL EXPLAIN ANALYZE: Bitmap Index Scan on the headers' date index,
//   Nested Loop into the lines' bill code index, HashAggregate.
// InOutDetail (one month): the same joins without the aggregate.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "benchsets.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/shareddataset.h"
#include "queries/inoutdetail.h"
#include "queries/inoutsum.h"
#include "queries/viewstock.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

const DayRange Month{QDate(2026, 6, 1), QDate(2026, 6, 30)};

using Build = SelectBuilder (*)(const SqlDialect &);

SelectBuilder viewStock(const SqlDialect &dialect)
{
    return ViewStock::query(dialect);
}

SelectBuilder inOutSum(const SqlDialect &dialect)
{
    InOutSum::Filter filter;
    filter.period = Month;
    return InOutSum::query(dialect, filter);
}

SelectBuilder inOutDetail(const SqlDialect &dialect)
{
    InOutDetail::Filter filter;
    filter.period = Month;
    return InOutDetail::query(dialect, filter);
}

int openDataset(QSqlDatabase db, const SelectBuilder &query)
{
    SharedDataset ds(QStringLiteral("bench"));
    ds.setDatabase(db);
    ds.setQuery(query);
    ds.open();
    return ds.recordCount();
}

void registerCase(const QString &name, Build build)
{
    BenchSets::registerSized(name + QStringLiteral("Bare_SQLite"), [name, build](benchmark::State &state, Size size) {
        const SelectBuilder q = build(SqlDialect::sqlite());
        BenchSets::BareSqlite bare(BenchSets::sqliteFile(size));
        BenchSets::measure(state, name + QStringLiteral("/sqlite/") + BenchSets::sizeName(size), Side::Bare,
                           [&] { return bare.run(q.sql(), q.values()); });
    });
    BenchSets::registerSized(name + QStringLiteral("_SQLite"), [name, build](benchmark::State &state, Size size) {
        {
            QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), BenchSets::sqliteFile(size));
            BenchSets::measure(state, name + QStringLiteral("/sqlite/") + BenchSets::sizeName(size), Side::Program,
                               [&] { return openDataset(db, build(SqlDialect::sqlite())); });
        }
        Connections::remove(QStringLiteral("bench"));
    });
    if (!BenchSets::postgresWanted())
        return;
    BenchSets::registerSized(name + QStringLiteral("Bare_PostgreSQL"),
                             [name, build](benchmark::State &state, Size size) {
                                 if (!BenchSets::pgReady(state, size))
                                     return;
                                 const SelectBuilder q = build(SqlDialect::postgresql());
                                 BenchSets::BarePostgres bare(BenchSets::pgDatabase(size));
                                 BenchSets::measure(state, name + QStringLiteral("/pg/") + BenchSets::sizeName(size),
                                                    Side::Bare, [&] { return bare.run(q.sql(), q.values()); });
                             });
    BenchSets::registerSized(name + QStringLiteral("_PostgreSQL"), [name, build](benchmark::State &state, Size size) {
        if (!BenchSets::pgReady(state, size))
            return;
        {
            QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), BenchSets::pgLogin(),
                                                        BenchSets::pgDatabase(size));
            BenchSets::measure(state, name + QStringLiteral("/pg/") + BenchSets::sizeName(size), Side::Program,
                               [&] { return openDataset(db, build(SqlDialect::postgresql())); });
        }
        Connections::remove(QStringLiteral("bench-pg"));
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerCase(QStringLiteral("ViewStock"), &viewStock);
    registerCase(QStringLiteral("InOutSum"), &inOutSum);
    registerCase(QStringLiteral("InOutDetail"), &inOutDetail);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

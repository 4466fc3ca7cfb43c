#include <atomic>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>

#include "common/money.h"
#include "data/billnumberdrawer.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/transaction.h"

// Saving stock-out bills (header and one line) under freshly drawn numbers
// on a server account set, by one and by many clients at once. The database
// comes from VANTREL_BENCH_PG_DB (an account set made from the schema
// scripts); host, port and user from libpq's PGHOST, PGPORT and PGUSER.
// Without it the benchmark is skipped.
namespace {

std::atomic<int> retries{0};
std::atomic<int> clientNumber{0};

QSqlDatabase clientConnection()
{
    thread_local QSqlDatabase db;
    if (!db.isValid()) {
        const Connections::ServerLogin login{qEnvironmentVariable("PGHOST"),
                                             qEnvironmentVariableIntValue("PGPORT"), qEnvironmentVariable("PGUSER"),
                                             QString()};
        db = Connections::openPostgres(QStringLiteral("bench-%1").arg(++clientNumber), login,
                                       qEnvironmentVariable("VANTREL_BENCH_PG_DB"));
    }
    return db;
}

} // namespace

static void BM_SaveBill(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("VANTREL_BENCH_PG_DB")) {
        state.SkipWithError("VANTREL_BENCH_PG_DB not set");
        return;
    }
    const QSqlDatabase db = clientConnection();
    const SqlDialect &d = SqlDialect::postgresql();
    const QDate day(2024, 1, 15);
    if (state.thread_index() == 0)
        retries = 0;
    for (auto _ : state) {
        Transaction tx(db);
        BillNumberDrawer drawer(db, QStringLiteral("SXCH"), QStringLiteral("BillCode"), QStringLiteral("CK."), day);
        int attempts = 0;
        drawer.insert([&](const QString &code) {
            if (++attempts > 1)
                ++retries;
            Sql::exec(db, QStringLiteral("INSERT INTO SXCH (BillCode, dDate, BillType) VALUES (?, ?, 1)"),
                      {code, d.date(day)});
            Sql::exec(db, QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty) VALUES (?, 1, 'S00001', ?)"),
                      {code, d.money(Money::fromInt(2))});
        });
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        state.counters["retries"] = retries.load();
        // The day's numbers start again for the next run.
        Sql::exec(db, QStringLiteral("DELETE FROM SXCH_2"));
        Sql::exec(db, QStringLiteral("DELETE FROM SXCH"));
    }
}
BENCHMARK(BM_SaveBill)->Threads(1)->Threads(4)->Threads(16)->Iterations(300)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the SQL drivers are plugins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

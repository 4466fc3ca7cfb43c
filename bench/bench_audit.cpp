// Auditing a 50-line bill must cost the same however much history the
// account set holds: the audit reads its own lines and moves its own
// products through the indexes, never scanning other bills.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "accountsetgenerator.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "documents/billservice.h"

namespace {

constexpr int BillLines = 50;

// An account set with 'historyLines' bill lines over three years and the
// same 2,000 products whatever the history, plus one unaudited 50-line
// stock-in bill.
struct AuditSet
{
    explicit AuditSet(int historyLines)
    {
        AccountSetGenerator::Options options;
        options.counts = {2000, 200, 30, historyLines};
        options.seed = 21;
        path = dir.filePath("history.db");
        AccountSetGenerator::writeSqlite(path, QStringLiteral(VANTREL_BENCH_TEMPLATE), options);
        connection = QStringLiteral("audit%1").arg(historyLines);
        db = Connections::openSqlite(connection, path);

        BillDocument doc(BillKind::StockIn);
        doc.header.date = QDate(2026, 12, 31);
        doc.header.handler = QStringLiteral("王五");
        doc.header.inOutType = QStringLiteral("采购入库");
        doc.header.unitCode = QStringLiteral("K00001");
        doc.header.unitName = QStringLiteral("东方贸易");
        QSqlQuery products = Sql::exec(db, QStringLiteral("SELECT SpCode, SpName FROM ZlSpInfo ORDER BY SpCode LIMIT ?"),
                                       {BillLines});
        while (products.next()) {
            BillLine line;
            line.sh = doc.nextLineNumber();
            line.spCode = products.value(0).toString();
            line.spName = products.value(1).toString();
            line.qty = Money::parse(QStringLiteral("3.5"));
            line.price = Money::parse(QStringLiteral("12.3456"));
            doc.lines.append(line);
        }
        BillService service(db, BillKind::StockIn, QStringLiteral("管理员"));
        const BillResult r = service.saveNew(doc);
        if (!r.ok())
            throw DbError(r.message);
        billCode = r.billCode;
    }
    ~AuditSet()
    {
        db = QSqlDatabase();
        Connections::remove(connection);
    }

    QTemporaryDir dir;
    QString path;
    QString connection;
    QSqlDatabase db;
    QString billCode;
};

void BM_AuditFiftyLines(benchmark::State &state)
{
    const int history = int(state.range(0));
    AuditSet set(history);
    BillService service(set.db, BillKind::StockIn, QStringLiteral("管理员"));
    for (auto _ : state) {
        if (!service.audit(set.billCode).ok())
            state.SkipWithError("audit failed");
        state.PauseTiming();
        if (!service.unaudit(set.billCode).ok())
            state.SkipWithError("un-audit failed");
        state.ResumeTiming();
    }
    state.counters["history_lines"] = history;
}
BENCHMARK(BM_AuditFiftyLines)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

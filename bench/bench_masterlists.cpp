#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "accountsetgenerator.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "masterdata/frmselectsp.h"
#include "masterdata/frmzlsp.h"
#include "masterdata/masterqueries.h"

// The product picker's pinyin search and the product list's refresh on an
// account set of 20,000 products, each beside the same statement run bare on
// the same connection: the difference is what the windows add (dataset,
// grid, footer, wait window).
namespace {

QTemporaryDir *folder = nullptr;
QString pinyinKey;

// Runs 'query' with its bound values and reads every column of every row.
void runBare(const SelectBuilder &query, benchmark::State &state)
{
    QSqlQuery q(dm->ADOCon());
    q.setForwardOnly(true);
    query.prepare(q);
    Sql::exec(q);
    int rows = 0;
    while (q.next()) {
        const QSqlRecord r = q.record();
        for (int c = 0; c < r.count(); ++c)
            benchmark::DoNotOptimize(r.value(c));
        ++rows;
    }
    state.counters["rows"] = rows;
}

SelectBuilder pickerQuery()
{
    SelectBuilder q(QStringLiteral("*"), QStringLiteral("ZlSpInfo"));
    q.orderBy(QStringLiteral("SpCode"));
    const WhereCondition active = MasterQueries::activeProducts();
    q.fixedWhere(active.sql, active.values);
    MasterQueries::productKeyword(dm->dialect(), pinyinKey).applyTo(q);
    return q;
}

void BM_PickerSearchPinyin(benchmark::State &state)
{
    TfrmSelectSp picker;
    const WhereCondition key = MasterQueries::productKeyword(dm->dialect(), pinyinKey);
    for (auto _ : state) {
        picker.RefreshRecord(key);
        // Everything the search found, as scrolling to the end does.
        state.counters["rows"] = picker.data()->recordCount();
    }
}
BENCHMARK(BM_PickerSearchPinyin)->Unit(benchmark::kMillisecond);

void BM_PickerSearchPinyinBare(benchmark::State &state)
{
    const SelectBuilder q = pickerQuery();
    for (auto _ : state)
        runBare(q, state);
}
BENCHMARK(BM_PickerSearchPinyinBare)->Unit(benchmark::kMillisecond);

void BM_ProductListRefresh(benchmark::State &state)
{
    TfrmZlSp list;
    for (auto _ : state) {
        list.RefreshRecord(WhereCondition());
        state.counters["rows"] = list.dataset()->recordCount();
    }
}
BENCHMARK(BM_ProductListRefresh)->Unit(benchmark::kMillisecond);

void BM_ProductListRefreshBare(benchmark::State &state)
{
    SelectBuilder q(QStringLiteral("*"), QStringLiteral("ZlSpInfo"));
    q.orderBy(QStringLiteral("SpCode")).limit(TfrmZlSp::RowLimit);
    for (auto _ : state)
        runBare(q, state);
}
BENCHMARK(BM_ProductListRefreshBare)->Unit(benchmark::kMillisecond);

bool prepareAccountSet()
{
    folder = new QTemporaryDir;
    const QString path = folder->filePath(QStringLiteral("bench.db"));
    AccountSetGenerator::Options options;
    options.counts = {20000, 500, 40, 20000};
    try {
        AccountSetGenerator::writeSqlite(path, QStringLiteral(VANTREL_GEN_TEMPLATE), options);
        Connections::openSqlite(QStringLiteral("bench"), path);
    } catch (const DbError &e) {
        qWarning("%s", qPrintable(e.message()));
        return false;
    }
    auto *module = new Tdm;
    module->useConnection(QStringLiteral("bench"));
    dm = module;
    // A key that many products share: the first two initials of a product
    // in the middle of the catalogue, typed in lower case.
    QSqlQuery q = Sql::exec(dm->ADOCon(), QStringLiteral("SELECT IMCode FROM ZlSpInfo WHERE SpCode = 'S10000'"));
    pinyinKey = q.next() ? q.value(0).toString().left(2).toLower() : QStringLiteral("hd");
    vars().FontSize = 10;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!prepareAccountSet())
        return 1;
    benchmark::AddCustomContext("pinyin key", pinyinKey.toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

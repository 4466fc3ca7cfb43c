#include <benchmark/benchmark.h>

#include <QStringList>

#include "common/money.h"

// Parsing and summing a column of amounts, as the footer sums and report
// totals do for every row.
static void BM_ParseAndSum(benchmark::State &state)
{
    QStringList texts;
    for (int i = 0; i < state.range(0); ++i)
        texts << QString::number(i) + QStringLiteral(".25");
    for (auto _ : state) {
        Money sum;
        for (const QString &t : texts)
            sum += *Money::parse(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndSum)->Arg(1000)->Arg(100000);

static void BM_Format(benchmark::State &state)
{
    const Money m = *Money::parse(QStringLiteral("123456.789"));
    for (auto _ : state)
        benchmark::DoNotOptimize(m.format(QStringLiteral("0.00")));
}
BENCHMARK(BM_Format);

BENCHMARK_MAIN();

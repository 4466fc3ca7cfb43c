#include <benchmark/benchmark.h>

#include <QStringList>

#include "common/pinyin.h"

// Short codes are made for every product, partner and employee name on save
// and for every row of a spreadsheet import.
static void BM_GetIMCode(benchmark::State &state)
{
    const QStringList names = {QStringLiteral("华南示例商贸有限公司"), QStringLiteral("不锈钢保温杯 500ml"),
                               QStringLiteral("张三"), QStringLiteral("A4复印纸（80克）"),
                               QStringLiteral("进口橄榄油礼盒装")};
    for (auto _ : state) {
        for (const QString &n : names)
            benchmark::DoNotOptimize(GetIMCode(n));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_GetIMCode);

BENCHMARK_MAIN();

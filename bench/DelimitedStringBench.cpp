// The local database builds one value list per answer row; a dictionary holds thousands.
#include <benchmark/benchmark.h>

#include "classDelimitedString.h"

static void QuotedValueListOfARow(benchmark::State& state)
{
    TDelimitedString row(',');
    for (int i = 0; i < state.range(0); ++i)
        row.Add("Значение \"" + std::to_string(i) + "\" поля");
    for (auto _ : state)
        benchmark::DoNotOptimize(row.QuotedValueList());
}
BENCHMARK(QuotedValueListOfARow)->Arg(8)->Arg(85);

static void SplitARecord(benchmark::State& state)
{
    const std::string record = "643,,101000,Москва,г,,,,,,,Тверская,ул,1,дом,2,корп,3,кв";
    for (auto _ : state)
        benchmark::DoNotOptimize(TDelimitedString::FromText(record, ',').Count());
}
BENCHMARK(SplitARecord);

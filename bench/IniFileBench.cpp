// A settings file may hold tens of thousands of keys in one section: reading it and
// looking every key up must stay far from the quadratic walk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "IniFiles.h"
#include "SysUtils.h"

static void ReadAnIniOfManyKeys(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pelorin-ini-bench-" + std::to_string(::getpid()) + ".ini")).string();
    std::string text = "[Big]\n";
    for (int i = 0; i < count; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    SaveFileBytes(path, text);
    for (auto _ : state) {
        TMemIniFile ini(path);
        size_t found = 0;
        for (int i = 0; i < count; i += 97)
            found += ini.ValueExists("big", "key" + std::to_string(i));
        benchmark::DoNotOptimize(found);
    }
    DeleteFile(path);
}
BENCHMARK(ReadAnIniOfManyKeys)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);

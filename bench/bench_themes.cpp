// What every themed view pays on each draw: a copy of a built palette, on
// one thread and on four at once.
#include "settings/ThemeId.h"

#include <benchmark/benchmark.h>

using namespace tavlo;

static void BM_ThemeColorsBuilt(benchmark::State& state)
{
    const ThemeId theme = ThemeId::tavlo;
    theme.colors();  // built before timing
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.colors());
}
BENCHMARK(BM_ThemeColorsBuilt)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();

// The lookup every visible text goes through, on a warm table: one thread,
// and four at once (they share the state's lock for the copy).
#include "settings/LocalizedText.h"

#include <QLocale>
#include <benchmark/benchmark.h>

using namespace tavlo;

static void BM_LocalizedTextWarm(benchmark::State& state)
{
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de")));
    if (!LangState::current().table)
        state.SkipWithError("German table not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(localizedText(QStringLiteral("language.name.de"), QStringLiteral("German")));
}
BENCHMARK(BM_LocalizedTextWarm)->Threads(1)->Threads(4)->UseRealTime();

static void BM_LocalizedTextMissingKey(benchmark::State& state)
{
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de")));
    for (auto _ : state)
        benchmark::DoNotOptimize(localizedText(QStringLiteral("no.such.key"), QStringLiteral("Fallback")));
}
BENCHMARK(BM_LocalizedTextMissingKey);

BENCHMARK_MAIN();

// Loading the compiled-in word sets: the whole folder, as the background
// preload does, and one large set, as the provider's constructor does on the
// GUI thread (twice at most). Run a release build:
//   build/bench/bench_text --benchmark_filter=LoadAllWordSets
#include "model/BundleCrypto.h"
#include "platform/ResourceLocator.h"
#include "text/WordListProvider.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

using namespace tavlo;

static void BM_LoadAllWordSets(benchmark::State& state)
{
    qsizetype sets = 0;
    for (auto _ : state) {
        const QList<WordSet> loaded = WordListProvider::loadAllWordSets();
        sets = loaded.size();
        benchmark::DoNotOptimize(loaded.constData());
    }
    if (sets == 0)
        state.SkipWithError("no word sets compiled in");
    state.counters["sets"] = static_cast<double>(sets);
}
BENCHMARK(BM_LoadAllWordSets)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_LoadWordSet(benchmark::State& state)
{
    qsizetype words = 0;
    for (auto _ : state) {
        const auto set = WordListProvider::loadWordSet(QStringLiteral("en_10k"));
        words = set ? set->words.size() : 0;
        benchmark::DoNotOptimize(set);
    }
    if (words == 0)
        state.SkipWithError("en_10k not compiled in");
    state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_LoadWordSet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.WordListProvider.info=false"));
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

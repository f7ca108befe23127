// Loading the compiled-in word sets: the whole folder, as the background
// preload does, and one large set, as the provider's constructor does on the
// GUI thread (twice at most). Learn text: a stage-9 word pool over the real
// sets (built on a cache miss) and one 40-word drill chunk (every refill);
// both run under the generator lock, which the GUI thread may wait on, as
// does the Smart Drill step of a practice chunk. Run a release build:
//   build-rel/bench/bench_text --benchmark_filter='LoadAllWordSets|BuildWordPool|DrillChunk|SmartDrill'
#include "keyboard/CharacterResolver.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "learn/LearnStateValues.h"
#include "learn/LearnTextGenerator.h"
#include "model/BundleCrypto.h"
#include "model/Curriculum.h"
#include "platform/ResourceLocator.h"
#include "text/WordListProvider.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

constexpr qint64 kStage = 9;

// English at stage 9: every letter open.
LearnStateValues stageNine()
{
    LearnStateValues learn;
    learn.unlocked = Curriculum::unlockedLetters(10, learn.language);
    learn.group = kStage;
    return learn;
}

std::unique_ptr<WordListProvider> allSets()
{
    auto provider = std::make_unique<WordListProvider>(QStringLiteral("none"));
    provider->setAllWordSets(WordListProvider::loadAllWordSets());
    return provider;
}

LearnGenerationContext stageNineContext(const LearnEngineState& state)
{
    LearnGenerationContext context;
    context.groupIndex = kStage;
    context.unlockedLetters = state.unlockedLetters();
    context.weakLetters = {QStringLiteral("k"), QStringLiteral("q")};
    context.watchLetters = {QStringLiteral("z")};
    return context;
}

}  // namespace

static void BM_BuildWordPool(benchmark::State& state)
{
    const auto provider = allSets();
    const LearnStateValues learn = stageNine();
    const QStringList groupLetters = Curriculum::groupLetters(kStage, learn.currentLanguage());
    const QSet<QString> group(groupLetters.begin(), groupLetters.end());
    qsizetype words = 0;
    for (auto _ : state) {
        const QStringList pool = LearnTextGenerator::buildWordPool(*provider, learn.currentLanguage(), kStage,
                                                                   learn.unlockedLetters(), group);
        words = pool.size();
        benchmark::DoNotOptimize(pool.constData());
    }
    state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_BuildWordPool)->Unit(benchmark::kMillisecond);

// generateDrillText on a cached pool: the matching words stand, so this is
// the weighting, the bags and 40 draws.
static void BM_DrillChunk(benchmark::State& state)
{
    const auto provider = allSets();
    LearnStateValues learn = stageNine();
    LearnTextGenerator generator(learn);
    const LearnGenerationContext context = stageNineContext(learn);
    const QStringList groupLetters = Curriculum::groupLetters(kStage, learn.currentLanguage());
    const QStringList pool =
        LearnTextGenerator::buildWordPool(*provider, learn.currentLanguage(), kStage, learn.unlockedLetters(),
                                          QSet<QString>(groupLetters.begin(), groupLetters.end()));
    generator.generateDrillText(pool, LearnTextGenerator::kWordsPerChunk, context);
    for (auto _ : state) {
        const QString chunk = generator.generateDrillText(pool, LearnTextGenerator::kWordsPerChunk, context);
        benchmark::DoNotOptimize(chunk.constData());
    }
    state.counters["pool"] = static_cast<double>(pool.size());
}
BENCHMARK(BM_DrillChunk)->Unit(benchmark::kMicrosecond);

// A whole refill as the typing engine asks for it: the pool from the cache,
// the layout's filter over it, the chunk, the filter over the text.
static void BM_DrillChunkThroughTheResolver(benchmark::State& state)
{
    const auto provider = allSets();
    LearnStateValues learn = stageNine();
    LearnTextGenerator generator(learn);
    const CharacterResolver resolver(LogicalKeyboardLayout::builtIn());
    const LearnGenerationContext context = stageNineContext(learn);
    generator.generateLearnText(*provider, learn.currentLanguage(), &resolver, context);
    for (auto _ : state) {
        const QString chunk = generator.generateLearnText(*provider, learn.currentLanguage(), &resolver, context);
        benchmark::DoNotOptimize(chunk.constData());
    }
}
BENCHMARK(BM_DrillChunkThroughTheResolver)->Unit(benchmark::kMicrosecond);

// Smart Drill on a practice chunk of 100 words from "en_10k" with two drill
// letters: the drill words stand cached, so this is the split, the places
// and 25 draws from the carried bag.
static void BM_SmartDrillChunk(benchmark::State& state)
{
    const auto provider = allSets();
    LearnStateValues learn = stageNine();
    LearnTextGenerator generator(learn);
    const QString setId = QStringLiteral("en_10k");
    const QSet<QString> letters{QStringLiteral("k"), QStringLiteral("q")};
    const QString chunk = provider->drawWords(setId, 100).join(QLatin1Char(' '));
    generator.drawPracticeDrillWords(chunk, *provider, setId, learn.language, letters);
    for (auto _ : state) {
        const QString drilled = generator.drawPracticeDrillWords(chunk, *provider, setId, learn.language, letters);
        benchmark::DoNotOptimize(drilled.constData());
    }
    state.counters["drillWords"] = static_cast<double>(generator.smartDrillCache()->words.size());
}
BENCHMARK(BM_SmartDrillChunk)->Unit(benchmark::kMicrosecond);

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
    QLoggingCategory::setFilterRules(
        QStringLiteral("com.tavlo.WordListProvider.info=false\ncom.tavlo.LearnEngine.debug=false"));
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

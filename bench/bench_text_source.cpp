// The text source of a session, through the session coordinator as the app
// builds it: a fresh practice text (the up to ten generator rounds that
// loading a text runs on the GUI thread, with numbers, punctuation,
// capitals and Smart Drill on two letters, on the real "en_1k" and "de_1k"
// sets through the layout's filter), one piece of learn text at stage 9,
// and one 500-character piece of a 5 MiB custom text (transliterated and
// cleaned for the layout). Run a release build:
//   BENCH=bench_text_source make bench
#include "LargeText.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextStore.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "learn/LearnEngine.h"
#include "model/BundleCrypto.h"
#include "platform/ResourceLocator.h"
#include "platform/UserDefaults.h"
#include "settings/SettingDeclarations.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavlo;

namespace {

// A coordinator set up over its own settings and library, with the given
// language, layout and word set, every extra on, and two letters that Smart
// Drill drills.
struct Rig {
    Rig(const QString& language, const QString& layoutId, const QString& wordSetId, bool learn = false)
    {
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, language, defaults);
        Setting::set(Setting::selectedLogicalLayoutId, layoutId, defaults);
        Setting::set(Setting::selectedWordSetId, wordSetId, defaults);
        if (learn)
            Setting::set(Setting::mode, QStringLiteral("learn"), defaults);
        for (const FlagSetting* extra : {&Setting::numbersEnabled, &Setting::punctuationEnabled,
                                         &Setting::capitalsEnabled, &Setting::smartDrillEnabled})
            Setting::set(*extra, true, defaults);
        coordinator = std::make_unique<SessionCoordinator>(
            AppViewModelServices{}, SessionCoordinatorServices{.defaults = &defaults, .customTexts = &texts});
        LearnEngine& engine = coordinator->learnEngine();
        for (const char* letter : {"k", "w"}) {
            engine.setPracticeEMAOverride(engine.trackKey(), QString::fromLatin1(letter),
                                          LetterMastery{.correct = 30, .total = 40, .recentAccuracy = 75});
        }
        coordinator->setup();
    }

    UserDefaults defaults;
    QTemporaryDir folder;
    CustomTextStore texts{folder.path()};
    std::unique_ptr<SessionCoordinator> coordinator;
};

void BM_FreshPracticeText(benchmark::State& state)
{
    const bool german = state.range(0) != 0;
    Rig rig(german ? QStringLiteral("de") : QStringLiteral("en"),
            german ? QStringLiteral("qwertz_de") : QStringLiteral("qwerty_en"),
            german ? QStringLiteral("de_1k") : QStringLiteral("en_1k"));
    for (auto _ : state)
        rig.coordinator->prepareFreshText();
    state.counters["chars"] = static_cast<double>(rig.coordinator->sessionViewModel().characters().size());
    state.SetLabel(german ? "de_1k" : "en_1k");
}
BENCHMARK(BM_FreshPracticeText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One piece of the learn course at stage 9 (the cascade's word pool is
// built by the first piece and kept).
void BM_LearnPiece(benchmark::State& state)
{
    Rig rig(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_1k"), true);
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    LanguageLearnProgress& track = progress.languageProgress[QStringLiteral("en|qwerty_en")];
    track.currentGroupIndex = 9;
    track.highestUnlockedGroup = 9;
    rig.coordinator->learnEngine().applyProfile(progress, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    const auto generator = rig.coordinator->makeTextGenerator();
    qint64 characters = 0;
    for (auto _ : state) {
        const QString piece = generator();
        characters += piece.size();
        benchmark::DoNotOptimize(piece);
    }
    state.counters["charsPerPiece"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LearnPiece)->Unit(benchmark::kMicrosecond);

void BM_CustomTextPiece(benchmark::State& state)
{
    Rig rig(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_1k"));
    const QString cleaned = CustomTextCleaner::clean(bench::largeText(), {});
    const CustomText text =
        rig.texts.commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Large"), cleaned));
    rig.coordinator->appViewModel()->setSelectedWordSetId(text.id);
    auto generator = rig.coordinator->makeTextGenerator();
    qint64 characters = 0;
    for (auto _ : state) {
        QString piece = generator();
        if (piece.isEmpty()) {
            state.PauseTiming();
            rig.coordinator->prepareFreshText();  // a new reader from the start
            generator = rig.coordinator->makeTextGenerator();
            state.ResumeTiming();
            piece = generator();
        }
        characters += piece.size();
        benchmark::DoNotOptimize(piece);
    }
    state.counters["charsPerPiece"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CustomTextPiece)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The learn engine reads and writes its progress under the home.
    QTemporaryDir home;
    qputenv("TAVLO_HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
    // Only the figures: the journal's and the loaders' lines would drown them.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.*=false"));
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

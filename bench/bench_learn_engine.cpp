// One learn keystroke on the GUI thread (tracker, letter and pair mastery,
// target count) over a profile whose tracks hold up to the most letters and
// pairs the store keeps. The session's snapshot shares the progress, so only
// the first keystroke of a session copies the current track's maps; the cost
// of the others should not grow with their size. Run a release build:
//   build-rel/bench/bench_learn_engine
#include "learn/LearnEngine.h"
#include "platform/Clock.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

// Tracks full of letters and pairs: `letters` entries and five pairs each
// (200 and 1,000: what the store keeps at most).
LearnProgress fullProgress(int letters)
{
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    for (const char* track : {"en|qwerty_en", "de|qwertz_de", "fr|azerty_fr"}) {
        LanguageLearnProgress& t = progress.languageProgress[QString::fromLatin1(track)];
        t.currentGroupIndex = 10;
        for (int i = 0; i < letters; ++i) {
            const QString letter(QChar(0x61 + i % 26));
            const QString key = i < 26 ? letter : letter + QString::number(i);
            t.letterStats.insert(key, LetterMastery{45, 50, 180, 92, 0, 0});
            for (int j = 0; j < 5; ++j)
                t.bigramStats.insert(key + QChar(0x61 + j), BigramMastery{18, 20, 210});
        }
    }
    return progress;
}

}  // namespace

// An engine on the full progress with the session open.
struct Typing {
    explicit Typing(int letters)
    {
        engine.applyProfile(fullProgress(letters), QStringLiteral("en"), QStringLiteral("qwerty_en"));
        for (const QChar c : QStringLiteral("the quick brown fox jumps over the lazy dog "))
            characters.append(QString(c));
        engine.startSession();
    }
    void key()
    {
        clock.advance(0.18);
        const QString& expected = characters.at(next);
        next = (next + 1) % characters.size();
        engine.recordKeystroke(expected, expected, true, characters.at(next));
    }

    UserDefaults defaults;
    ManualClock clock;
    LearnEngine engine{{&defaults, &clock, nullptr}};
    QStringList characters;
    qsizetype next = 0;
};

// Every key after the first of a session.
static void BM_RecordKeystroke(benchmark::State& state)
{
    Typing typing(int(state.range(0)));
    typing.key();
    for (auto _ : state)
        typing.key();
}
BENCHMARK(BM_RecordKeystroke)->Arg(26)->Arg(200)->Unit(benchmark::kMicrosecond);

// What a session pays once: the start's drill bookkeeping and the first
// key, which copies the maps it writes away from the snapshot.
static void BM_StartAndFirstKeystroke(benchmark::State& state)
{
    Typing typing(int(state.range(0)));
    for (auto _ : state) {
        typing.engine.startSession();
        typing.key();
    }
}
BENCHMARK(BM_StartAndFirstKeystroke)->Arg(26)->Arg(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("TAVLO_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.LearnEngine.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The journal and the flags write under the temporary home.
    SerialQueue::drainAll();
    return 0;
}

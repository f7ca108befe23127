// The keystroke path of the typing engine, typing through a short and a long
// text wrapped into lines of 60 characters. The cost per keystroke should not
// grow with the text: line-start lookups are binary searches and character
// states change in place.
#include "WordText.h"
#include "engine/TypingSessionViewModel.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

void BM_TypeThroughText(benchmark::State& state)
{
    const qsizetype length = state.range(0);
    ManualClock clock;
    ManualScheduler scheduler(clock);
    TypingSessionViewModel engine(scheduler);
    // Background refills never arrive, so the text stays at its length.
    engine.setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
    const QString text = bench::wordText(length);
    bool served = false;
    engine.prepareGenerator = [&] {
        return [&] {
            if (served)
                return QString();
            served = true;
            return text;
        };
    };
    QList<qint64> lineStarts;
    for (qint64 i = 0; i < length; i += 60)
        lineStarts.append(i);

    auto reload = [&] {
        served = false;
        engine.loadText();
        engine.setLineStartIndices(lineStarts);
        engine.start(0);
    };
    reload();
    const QString wrong = QStringLiteral("#");
    qint64 keystroke = 0;
    for (auto _ : state) {
        if (engine.currentIndex() >= engine.characters().size()) {
            state.PauseTiming();
            reload();
            state.ResumeTiming();
        }
        clock.advance(0.09);
        // One keystroke in 20 is wrong, so the error maps are exercised too.
        const bool miss = ++keystroke % 20 == 0;
        benchmark::DoNotOptimize(
            engine.typeCharacter(miss ? wrong : engine.characters().at(engine.currentIndex()).character));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["textLength"] = static_cast<double>(engine.characters().size());
}
BENCHMARK(BM_TypeThroughText)->Arg(1'000)->Arg(200'000);

}  // namespace

BENCHMARK_MAIN();

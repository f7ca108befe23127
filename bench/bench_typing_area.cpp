// One keystroke of the typing area on a 100,000-character text with a warm
// line cache: the engine's keystroke, the area's cell updates and the
// repaint they cause, offscreen. Also the whole area painted into an image
// per keystroke (the upper bound), and a cold wrap of the whole text (what a
// font change costs).
#include "WordText.h"
#include "app/FontManager.h"
#include "appmodel/AppViewModel.h"
#include "engine/TypingSessionViewModel.h"
#include "engine/views/TypingAreaView.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeManager.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

using namespace tavlo;

namespace {

constexpr qsizetype kLength = 100'000;

// The area at the main window's size over a session of the long text.
struct Rig {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    TypingSessionViewModel session{scheduler};
    AppViewModel settings{defaults};
    TypingAreaView area{&session, &settings, {.scheduler = &scheduler}};
    QString text = bench::wordText(kLength);
    QImage image{1150, 392, QImage::Format_ARGB32_Premultiplied};

    Rig()
    {
        session.setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
        settings.setSelectedFont(TypingFont::firaCode);
        settings.setWordEmphasis(true);
        area.resize(image.size());
        reload();
    }

    void reload()
    {
        session.prepareGenerator = [this, served = false]() mutable -> TypingSessionViewModel::TextGenerator {
            const bool first = !served;
            served = true;
            return [this, first] { return first ? text : QString(); };
        };
        session.loadText();
        session.start(0);
        paintAll();
        QCoreApplication::processEvents();  // the line starts go out
    }

    void keystroke()
    {
        if (session.currentIndex() + 10 >= session.characters().size())
            reload();
        clock.advance(0.09);
        session.typeCharacter(session.characters().at(session.currentIndex()).character);
    }

    void paintAll() { area.render(&image); }
};

void BM_KeystrokeRepaint(benchmark::State& state)
{
    Rig rig;
    rig.area.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        rig.keystroke();
        // The area's cell and cursor updates are painted here.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeystrokeRepaint);

void BM_KeystrokeFullPaint(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        rig.keystroke();
        rig.paintAll();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeystrokeFullPaint);

void BM_WrapWholeText(benchmark::State& state)
{
    Rig rig;
    const TypingAreaView::Metrics m = rig.area.metrics();
    double column = m.columnWidth;
    for (auto _ : state) {
        // A new column width each time: the cache never holds.
        column = column == m.columnWidth ? m.columnWidth + 1 : m.columnWidth;
        benchmark::DoNotOptimize(rig.area.layoutLines(column, m.charWidth).lengths.size());
    }
    state.counters["lines"] = static_cast<double>(rig.area.layoutLines(column, m.charWidth).lengths.size());
}
BENCHMARK(BM_WrapWholeText);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FontManager::registerBundledFonts();
    ThemeManager::shared();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The per-second results chart of an untimed hour (3,600 seconds) at
// 900 × 198, offscreen: drawn cold (the base drawing made afresh, as after
// a new result or a theme change), and one hover move over the cached base
// (the card's values, its placement and the marker's repaint).
#include "OffscreenWidgetsMain.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "settings/ThemeManager.h"
#include "window/results/ResultsChartView.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace tavlo;

namespace {

constexpr int kSeconds = 3600;

chart::ChartSeries hourOfTyping()
{
    chart::ChartSeries series;
    for (int s = 0; s < kSeconds; ++s) {
        series.wpm.append(55 + 6 * std::sin(s / 40.0));
        series.raw.append(58 + 14 * std::sin(s / 3.0));
        const qint64 errors = s % 7 == 0 ? 1 + s % 3 : 0;
        series.errors.append(errors);
        series.errorsByCharacter.append(errors ? CharacterCounts{{QStringLiteral("e"), errors}} : CharacterCounts{});
    }
    return series;
}

struct Rig {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    QWidget page;
    chart::ChartSeries series = hourOfTyping();
    ResultsChartView* chart =
        new ResultsChartView(series, SpeedUnit::wpm, &page, {.scheduler = &scheduler, .tooltipHost = &page});
    QImage image{900, 198, QImage::Format_ARGB32_Premultiplied};

    Rig()
    {
        page.resize(900, 300);
        chart->setGeometry(0, 80, 900, 198);
    }

    void draw()
    {
        image.fill(Qt::transparent);
        chart->render(&image);
    }

    double xOf(qsizetype i) const { return chart->chartGeometry().x(static_cast<double>(i)); }
};

void BM_ColdChart(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        rig.chart->setData(rig.series, SpeedUnit::wpm);
        rig.draw();
    }
}
BENCHMARK(BM_ColdChart)->Unit(benchmark::kMillisecond);

void BM_HoverMoveOverCachedBase(benchmark::State& state)
{
    Rig rig;
    rig.draw();
    rig.chart->pointerMoved(rig.xOf(1000));
    rig.scheduler.advance(0.25);
    qsizetype second = 1000;
    for (auto _ : state) {
        second = second == 1000 ? 1001 : 1000;
        rig.chart->pointerMoved(rig.xOf(second));
        rig.draw();
    }
}
BENCHMARK(BM_HoverMoveOverCachedBase)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavlo::bench::runWidgetBenchmarks(argc, argv);
}

// The results chart's typo marks stand inside its plot, clear of the speed
// axis on the left and the typo scale on the right, for a session as short
// as two seconds as for a long one, at the chart's widths on the results
// screen of both window sizes of the report.
#include "kit/KitTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/ResultsChartMath.h"
#include "window/results/ResultsChartView.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

bool nearColour(QColor a, QColor b, int tolerance = 30)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && a.alpha() > 200;
}

chart::ChartSeries typosAtBothEnds(int seconds)
{
    chart::ChartSeries series;
    for (int i = 0; i < seconds; ++i) {
        series.wpm << 30.0 + i % 7;
        series.raw << 32.0 + i % 5;
        series.errors << (i == 0 || i == seconds - 1 ? 1 : 0);
        series.errorsByCharacter << CharacterCounts{};
    }
    return series;
}

TEST(ChartPointsInsidePlot, TypoMarksOfTheFirstAndLastSecondStandClearOfTheResultsChartsAxes)
{
    test::pinKitLook();
    const QColor error = kit::colors().textError;
    for (const int seconds : {2, 5, 60}) {
        for (const int width : {900, 1100}) {
            SCOPED_TRACE(std::to_string(seconds) + " seconds, " + std::to_string(width) + " px");
            ResultsChartView chart(typosAtBothEnds(seconds), SpeedUnit::wpm);
            chart.resize(width, 198);
            const QImage image = test::renderAt(chart, 2);
            const chart::ChartGeometry g = chart.chartGeometry();
            double left = 1e9;
            double right = -1;
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (nearColour(image.pixelColor(x, y), error)) {
                        left = std::min(left, x / 2.0);
                        right = std::max(right, (x + 1) / 2.0);
                    }
                }
            }
            ASSERT_GE(right, 0) << "the crosses are drawn";
            EXPECT_GE(left - g.left, 4) << "first cross from " << left << ", speed axis at " << g.left;
            EXPECT_GE(g.left + g.plotWidth - right, 4)
                << "last cross to " << right << ", typo axis at " << g.left + g.plotWidth;
        }
    }
}

}  // namespace
}  // namespace tavlo

// The statistics' progress chart draws every session inside its plot, clear
// of the axes: a lone learn session in the middle, the first and last of a
// series a little in from the edges, at both window sizes of the report.
#include "StatsTabsTestSupport.h"

#include "kit/KitTestSupport.h"
#include "stats/views/LearnProgressTab.h"
#include "stats/views/ProfileChartScene.h"
#include "stats/views/ProfileChartView.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

using ChartLayer = ProfileChartItem::Layer;

struct LearnTabWithSessions : test::TabsFixture {
    explicit LearnTabWithSessions(int sessions)
    {
        for (int i = 0; i < sessions; ++i)
            save(test::learnAt(test::berlinTime(2025, 5, 1 + i % 20, 9 + i / 20), 1, 24 + (i * 7) % 13, 95));
        s.seal();
        load();
        model->learn().setLearnLanguageFilter(QStringLiteral("en"));
    }
};

TEST(ChartPointsInsidePlot, EveryLearnSessionStandsInsideTheProgressChartClearOfItsAxes)
{
    for (const int sessions : {1, 2, 12}) {
        for (const QSize size : {QSize(1150, 560), QSize(1600, 880)}) {
            SCOPED_TRACE(std::to_string(sessions) + " sessions at " + std::to_string(size.width()));
            test::pinKitLook();
            LearnTabWithSessions f(sessions);
            LearnProgressTab tab(*f.model, *f.s.store, f.onViewSession(), SpeedUnit::wpm);
            test::showAt(tab, size);
            auto* chart = tab.findChild<ProfileChartView*>();
            ASSERT_TRUE(chart);
            const ProfileChartScene scene = chart->scene();
            const QList<ProfileChartItem> grid = scene.itemsOf(ChartLayer::grid);
            ASSERT_FALSE(grid.isEmpty());
            // The grid lines span the plot: the speed axis stands at their
            // left end.
            const double plotLeft = grid.first().line.x1();
            const double plotRight = grid.first().line.x2();
            const QList<ProfileChartItem> dots = scene.itemsOf(ChartLayer::dot);
            ASSERT_EQ(dots.size(), sessions);
            for (const ProfileChartItem& dot : dots) {
                const double radius = dot.diameter / 2;
                EXPECT_GE(dot.point.x() - radius - plotLeft, 4)
                    << "dot at " << dot.point.x() << ", axis at " << plotLeft;
                EXPECT_GE(plotRight - dot.point.x() - radius, 4)
                    << "dot at " << dot.point.x() << ", plot to " << plotRight;
            }
            if (sessions == 1) {
                EXPECT_NEAR(dots.first().point.x(), (plotLeft + plotRight) / 2, 1) << "a lone session in the middle";
            }
        }
    }
}

}  // namespace
}  // namespace tavlo

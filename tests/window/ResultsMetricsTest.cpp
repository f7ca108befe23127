/*
 * Checks how the results screen's sizes are derived from the width and height of its area.
 * scaleFor picks a stepped scale between 1 and 1.3, and ResultsMetrics::of combines a scale handed
 * to it with the area to give whole pixel sizes. The scale passed in may lag behind the area, so
 * some values follow the argument and others the area itself.
 */
#include "window/results/ResultsMetrics.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(ResultsMetrics, ScaleInsetLiftAndWidthFollowTheArea)
{
    struct Case {
        double w, h;
        double scale;
        int m, t, l;
    };
    // At scale 1 the top insets fit (h − 620) / 2: 680 gives 30 and 900 gives 140, while 600 would
    // give −10 and takes the smallest, 20. The lift falls from 30 at height 700 to 0 at 900.
    const Case cases[] = {
        {1150, 680, 1, 900, 30, 30}, {1800, 1100, 1.3, 1170, 150, 0},
        {1400, 800, 1, 900, 90, 15}, {1400, 700, 1, 900, 40, 30},  // the lift's ends
        {1150, 900, 1, 900, 140, 0}, {1000, 600, 1, 900, 20, 30},  // no room: the smallest inset
    };
    for (const Case& c : cases) {
        const ResultsMetrics m = ResultsMetrics::of(c.w, c.h, ResultsMetrics::scaleFor(c.w, c.h));
        EXPECT_DOUBLE_EQ(m.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(m.contentWidth, c.m) << c.w << "x" << c.h;
        EXPECT_EQ(m.topInset, c.t) << c.w << "x" << c.h;
        EXPECT_EQ(m.lift, c.l) << c.w << "x" << c.h;
    }
}

TEST(ResultsMetrics, ScaleStepsByTwentiethsUpToTheCap)
{
    // f = H / 820 when the width has room.
    EXPECT_DOUBLE_EQ(ResultsMetrics::scaleFor(3000, 820 * 1.27), 1.25);
    // The scale goes to the nearest 0.05, so 1.27 drops to 1.25 and 1.28 rises to 1.3. Width
    // counts against 1200, and the smaller of the two ratios decides.
    EXPECT_DOUBLE_EQ(ResultsMetrics::scaleFor(3000, 820 * 1.28), 1.3);
    EXPECT_DOUBLE_EQ(ResultsMetrics::scaleFor(3000, 820 * 2), 1.3);
    EXPECT_DOUBLE_EQ(ResultsMetrics::scaleFor(1200 * 1.12, 2000), 1.1);
    EXPECT_DOUBLE_EQ(ResultsMetrics::scaleFor(1199, 2000), 1);
    EXPECT_DOUBLE_EQ(ResultsMetrics::scaleFor(0, 0), 1);
}

TEST(ResultsMetrics, NarrowWindowTakesTheWidthLessThePadding)
{
    const ResultsMetrics narrow = ResultsMetrics::of(800, 680, 1);
    EXPECT_EQ(narrow.contentWidth, 900);
    EXPECT_EQ(narrow.sideInset, 24);
    // 24 on both sides leaves 752. The content width itself stays at 900, so rows must use
    // rowWidth to fit.
    EXPECT_EQ(narrow.rowWidth, 800 - 48);
    EXPECT_EQ(ResultsMetrics::of(1150, 680, 1).rowWidth, 900);
}

TEST(ResultsMetrics, SizesComeFromTheStoredScaleInsetsFromTheCurrentOne)
{
    // Stored 1 while the area already asks for 1.3: m, t and l move at once.
    const ResultsMetrics m = ResultsMetrics::of(1800, 1100, 1);
    EXPECT_EQ(m.contentWidth, 1170);
    EXPECT_EQ(m.topInset, 150);
    EXPECT_EQ(m.starRowHeight, 32);
    const ResultsMetrics big = ResultsMetrics::of(1800, 1100, 1.3);
    EXPECT_EQ(big.starRowHeight, 42);    // 41.6
    EXPECT_EQ(big.figureValueFont, 73);  // 72.8
    EXPECT_EQ(big.sectionTracking, 2);   // 1.95
    EXPECT_EQ(big.captionTracking, 1);   // 1.3
    EXPECT_EQ(big.tilesHeight, 101);     // 101.4
    EXPECT_EQ(ResultsMetrics::of(1800, 1100, 1.25).bestValueWidth, 30);
    EXPECT_EQ(ResultsMetrics::scaled(2.5, 1), 3);  // halves away from zero
}

/*
 * Checks the arithmetic behind the results chart against tables of inputs and expected values:
 * axis ticks and scales, the left margin, plot geometry, labels, hover lookup and the tooltip.
 * Speeds go in as words per minute, and the unit factor of 5 is applied on the way out, before or
 * after truncation depending on the function. The margin tests replace the measuring function of
 * one shared cache, so a test that depends on a text width installs its own before asking for a
 * margin or a geometry.
 */
#include "kit/ResultsChartMath.h"
#include "window/ResultsTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::chart;

TEST(NiceTicks, CoverTheMaximumWithOneStepPastIt)
{
    struct Case {
        double x;
        std::vector<double> ticks;
    };
    // The first argument to niceTicks, 5, sets a rough step that is then moved to a round one:
    // 37.5 / 5 = 7.5 becomes 5, and 95 / 5 = 19 becomes 20. A maximum that is itself a multiple
    // ends the list (60, 100), otherwise one more tick covers it (101 goes to 120). Zero, negative
    // and NaN input leave the single tick 0.
    const Case cases[] = {
        {10, {0, 2, 4, 6, 8, 10}},
        {37.5, {0, 5, 10, 15, 20, 25, 30, 35, 40}},
        {60, {0, 10, 20, 30, 40, 50, 60}},
        {73, {0, 10, 20, 30, 40, 50, 60, 70, 80}},
        {95, {0, 20, 40, 60, 80, 100}},
        {100, {0, 20, 40, 60, 80, 100}},
        {101, {0, 20, 40, 60, 80, 100, 120}},
        {0, {0}},
        {-1, {0}},
        {std::numeric_limits<double>::quiet_NaN(), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The vectors compare with exact equality on doubles, so a tick may not carry rounding
        // residue.
        EXPECT_EQ(niceTicks(5, c.x), c.ticks);
    }
}

TEST(ResultsChartScales, TypoScaleTopStepAndTicks)
{
    struct Case {
        QList<qint64> errors;
        qint64 eTop;
        std::vector<qint64> ticks;
    };
    // The top is the largest count plus one but at least 2, so even a history without typos has a
    // usable axis. Ticks stop at or below the top: for {10} the top is 11 and the ticks end at 10,
    // as 15 would lie outside.
    const Case cases[] = {
        {{}, 2, {0, 1, 2}},           {{0, 0}, 2, {0, 1, 2}},    {{0, 1}, 2, {0, 1, 2}},
        {{4}, 5, {0, 1, 2, 3, 4, 5}}, {{5, 1}, 6, {0, 2, 4, 6}}, {{10}, 11, {0, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eTop);
        const TypoScale scale = typoScale(c.errors);
        EXPECT_EQ(scale.eTop, c.eTop);
        EXPECT_EQ(scale.ticks, c.ticks);
    }
    // Speeds below 10 keep a scale of 10; none at all a scale of 60; a
    // value that is not finite counts as 0.
    EXPECT_EQ(speedScale({3, 7}, {}).yMax, 10);
    EXPECT_EQ(speedScale({}, {}).yMax, 60);
    EXPECT_EQ(speedScale({std::numeric_limits<double>::infinity(), 30}, {}).yMax, 30);
}

TEST(LeftMargin, MeasuresThePeakTimesTheUnitNotTheTopTick)
{
    // The peak is sought in both histories, multiplied by the unit factor and cut to a whole
    // number. So 95 gives "95" although the ticks would run to 100, 73 becomes 365, and 99.9 from
    // the second history gives "99".
    EXPECT_EQ(leftMarginLabel({50, 95}, {80}, SpeedUnit::wpm), "95");
    EXPECT_EQ(leftMarginLabel({73}, {}, SpeedUnit::cpm), "365");
    // No data and low speeds fall back on the floors of the speed scale, 60 and 10.
    EXPECT_EQ(leftMarginLabel({}, {}, SpeedUnit::wpm), "60");
    EXPECT_EQ(leftMarginLabel({3}, {}, SpeedUnit::wpm), "10");
    EXPECT_EQ(leftMarginLabel({40}, {99.9}, SpeedUnit::wpm), "99");
}

TEST(LeftMargin, MeasuresOncePerLabelAndUnit)
{
    auto& cache = LeftMarginCache::shared();
    QStringList measured;
    // The stub records each label it is asked for, which shows both how often and with what text
    // the cache measures.
    cache.setMeasure([&measured](const QString& label) {
        measured << label;
        return 12.3;
    });
    // 12.3 is rounded up to 13 and 18 is added, giving 31.
    EXPECT_EQ(leftMargin({40, 95}, {}, SpeedUnit::wpm), std::ceil(12.3) + 18);
    // Other speeds but the same peak of 95, so the label is already known and the count stays at
    // 1.
    EXPECT_EQ(leftMargin({95, 20}, {90}, SpeedUnit::wpm), 31);
    EXPECT_EQ(cache.measureCount(), 1);
    // The other unit turns 95 into the new label "475", which has to be measured.
    EXPECT_EQ(leftMargin({95}, {}, SpeedUnit::cpm), 31);
    EXPECT_EQ(cache.measureCount(), 2);
    EXPECT_EQ(measured, QStringList({"95", "475"}));
    // The stub refers to the local list, so it must not stay in the shared cache after this test
    // ends.
    cache.setMeasure(nullptr);
}

TEST(ResultsChartGeometry, TwoSecondsSitEightInsideThePlot)
{
    // A fixed text width of 20 makes the left margin 20 + 18 = 38 whatever fonts are installed.
    // The lambda captures nothing, so it may outlive the test.
    LeftMarginCache::shared().setMeasure([](const QString&) { return 20.0; });
    const ChartGeometry g = ChartGeometry::make(800, 198, test::speeds({30, 40}), SpeedUnit::wpm);
    EXPECT_EQ(g.left, 38);
    EXPECT_EQ(g.plotWidth, 800 - 38 - 30);
    EXPECT_EQ(g.plotHeight, 198 - 26);
    // With two seconds the points lie at the two ends of the inset plot: 38 + 8 = 46 and 38 + 732
    // - 8 = 762.
    EXPECT_DOUBLE_EQ(g.x(0), g.left + 8);
    EXPECT_DOUBLE_EQ(g.x(1), g.left + g.plotWidth - 8);
    EXPECT_TRUE(g.drawable());
    // Speeds clamp into the plot; yE counts from the baseline.
    EXPECT_DOUBLE_EQ(g.y(1000), 6);
    EXPECT_DOUBLE_EQ(g.y(-5), g.baseline());
    // Without typos the typo scale tops out at 2, so one typo sits at half height: 6 + 172 / 2 =
    // 92.
    EXPECT_DOUBLE_EQ(g.yE(1), 6 + g.plotHeight / 2);
    // Drawing needs at least two seconds and a plot with positive width and height. The next two
    // cases land exactly on zero: 68 - 38 - 30 and 26 - 26.
    EXPECT_FALSE(ChartGeometry::make(800, 198, test::speeds({30}), SpeedUnit::wpm).drawable());
    EXPECT_FALSE(ChartGeometry::make(68, 198, test::speeds({30, 40}), SpeedUnit::wpm).drawable());
    EXPECT_FALSE(ChartGeometry::make(800, 26, test::speeds({30, 40}), SpeedUnit::wpm).drawable());
}

TEST(ResultsChartRules, SecondLabelsAndDots)
{
    struct Case {
        qsizetype n;
        std::vector<qsizetype> first;
        size_t count;
    };
    // Labels come every 5 seconds up to n = 60 and every 10 beyond it, so 60 gives 12 labels and
    // 61 only 6. Below 5 seconds there are none.
    const Case cases[] = {
        {2, {}, 0}, {4, {}, 0}, {5, {5}, 1}, {60, {5, 10, 15}, 12}, {61, {10, 20, 30}, 6}, {600, {10, 20, 30}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const auto labels = secondLabels(c.n);
        EXPECT_EQ(labels.size(), c.count);
        // Compares just the opening labels. It reads as many labels as `first` holds, so `first`
        // must not be longer than `count`.
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), labels.begin()));
    }
    EXPECT_EQ(secondLabels(600).back(), 600);
}

TEST(ResultsChartRules, SpokenSummary)
{
    EXPECT_EQ(chartSummary(test::speeds({}), SpeedUnit::wpm), "WPM chart, no data");
    EXPECT_EQ(chartSummary(test::speeds({42}), SpeedUnit::wpm), "WPM over time: average 42, peak 42, low 42, no typos");
    // The unit goes on before truncating: a mean of 45.9 reads 229.
    EXPECT_EQ(chartSummary(test::speeds({45.9, 45.9}, {0, 1}), SpeedUnit::cpm),
              "CPM over time: average 229, peak 229, low 229, 1 typo");
    // The mean 70 / 3 = 23.3 is truncated to 23, and the typos are summed over the seconds.
    EXPECT_EQ(chartSummary(test::speeds({10, 20, 40}, {1, 0, 2}), SpeedUnit::wpm),
              "WPM over time: average 23, peak 40, low 10, 3 typos");
    // NaN counts as a 0 that still takes part: the mean is 30 / 3 = 10 and the low is 0.
    EXPECT_EQ(chartSummary(test::speeds({10, std::nan(""), 20}), SpeedUnit::wpm),
              "WPM over time: average 10, peak 20, low 0, no typos");
}

TEST(ResultsChartHover, HoverIndexTable)
{
    // L = 40, W = 440: u = 440 − 40 − 30 − 16 = 354, so with n = 5 a second
    // every 88.5 from x = 48.
    struct Case {
        double x;
        double width;
        qsizetype n;
        std::optional<qsizetype> index;
    };
    // The position is (x - 48) / 88.5, rounded to the nearest second: 402 gives 354 / 88.5 = 4,
    // the last one. The pointer may stray up to half a step past either end before the result is
    // empty.
    const Case cases[] = {
        {100, 440, 1, std::nullopt},  // n < 2
        {100, 80, 5, std::nullopt},   // u ≤ 0
        {48, 440, 5, 0},
        {3.8, 440, 5, 0},              // just inside half a step left of second 0
        {3.75, 440, 5, std::nullopt},  // a = −0.5 rounds away from zero to −1
        {92.2, 440, 5, 0},
        {92.25, 440, 5, 1},  // a = 0.5 rounds away from zero
        {402, 440, 5, 4},
        {446.2, 440, 5, 4},
        {446.25, 440, 5, std::nullopt},  // a = 4.5 → 5, past the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(hoverIndex(c.x, c.width, 40, c.n), c.index);
    }
}

TEST(ResultsChartTooltip, CardValuesInBothUnits)
{
    const SessionResult result = test::loadResultFixture("session-60s.json");
    const ChartSeries series = ChartSeries::of(result);
    // The index counts from 0 and the second shown from 1, so index 11 is second 12.
    const TooltipValues wpm = tooltipValues(series, SpeedUnit::wpm, 11);
    EXPECT_EQ(wpm.second, 12);
    EXPECT_EQ(wpm.speed, 43);
    EXPECT_EQ(wpm.raw, 60);
    EXPECT_EQ(wpm.errors, 3);
    EXPECT_EQ(wpm.speedUnitLabel, "wpm");
    EXPECT_EQ(wpm.breakdown, (QList<MistypedKey>{{"e", 2}, {"r", 1}}));
    EXPECT_TRUE(wpm.showsTypoSection());
    const TooltipValues cpm = tooltipValues(series, SpeedUnit::cpm, 11);
    EXPECT_EQ(cpm.speed, 215);
    EXPECT_EQ(cpm.raw, 300);
    EXPECT_EQ(cpm.speedUnitLabel, "cpm");

    // Truncated before the factor; 0 outside a shorter history.
    ChartSeries shortRaw = test::speeds({50, 50, 50});
    shortRaw.raw = {83.9};
    // 83.9 is cut to 83 and then multiplied, giving 415. Multiplying first, as the spoken summary
    // does, would give 419.
    EXPECT_EQ(tooltipValues(shortRaw, SpeedUnit::cpm, 0).raw, 415);
    const TooltipValues past = tooltipValues(shortRaw, SpeedUnit::cpm, 2);
    EXPECT_EQ(past.raw, 0);
    EXPECT_EQ(past.speed, 250);
    shortRaw.errors.clear();
    shortRaw.errorsByCharacter.clear();
    EXPECT_EQ(tooltipValues(shortRaw, SpeedUnit::wpm, 1).errors, 0);
    EXPECT_FALSE(tooltipValues(shortRaw, SpeedUnit::wpm, 1).showsTypoSection());
}

TEST(ResultsChartTooltip, MistypedKeysOrderFilterAndCap)
{
    const QList<CharacterCounts> history = {
        {{"b", 2}, {"a", 2}, {"th", 5}, {"é", 1}, {"Z", 2}},
        {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}},
        {{"ab", 3}},
    };
    // Ties by code unit ("Z" before "a"), the two-letter key dropped.
    EXPECT_EQ(mistypedKeys(history, 0), (QList<MistypedKey>{{"Z", 2}, {"a", 2}, {"b", 2}, {"é", 1}}));
    // An index past the end or below zero yields an empty list.
    EXPECT_TRUE(mistypedKeys(history, 3).isEmpty());
    EXPECT_TRUE(mistypedKeys(history, -1).isEmpty());

    TooltipValues seven;
    seven.errors = 7;
    // The breakdown keeps all seven keys; the limit of six applies in chips(). The counts are
    // equal, so the order is alphabetical and "g" is the one left out.
    seven.breakdown = mistypedKeys(history, 1);
    EXPECT_EQ(seven.breakdown.size(), 7);
    ASSERT_EQ(seven.chips().size(), 6);
    EXPECT_EQ(seven.chips().back().letter, "f");

    // Only keys longer than one character: no typo section.
    TooltipValues longKeys;
    longKeys.errors = 3;
    // The error count is 3 but the breakdown is empty, so the count alone does not open the
    // section.
    longKeys.breakdown = mistypedKeys(history, 2);
    EXPECT_FALSE(longKeys.showsTypoSection());
}

TEST(ResultsChartTooltip, PlacementUsesTheWidthEstimates)
{
    struct Case {
        double markerX;
        bool chips;
        double centreX;
    };
    // The card is taken to be 160 wide with chips and 130 without, its centre half of that plus a
    // gap of 10 from the marker. It goes to the right while at least 200 or 170 remains there, and
    // flips to the left below that.
    const Case cases[] = {
        {601, true, 601 - 10 - 80},   // W − X = 199 < 200
        {600, true, 600 + 10 + 80},   // 200: right of the marker
        {631, false, 631 - 10 - 65},  // 169 < 170
        {630, false, 630 + 10 + 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markerX);
        const TooltipCentre centre = tooltipCentre(c.markerX, 800, c.chips);
        EXPECT_DOUBLE_EQ(centre.x, c.centreX);
        EXPECT_DOUBLE_EQ(centre.y, 14);
    }
}

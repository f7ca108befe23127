// The progress chart: its geometry, the scene of draw items it is painted
// from, and the painting itself.
#include "StatsTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/ResultsChartMath.h"
#include "settings/ThemeManager.h"
#include "stats/views/ProfileChartGeometry.h"
#include "stats/views/ProfileChartScene.h"
#include "stats/views/ProfileChartView.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Feeds synthetic series into the chart's stages, each checked against numbers worked out by hand.
// Helpers make a ProfileChartData, which ProfileChartGeometry turns into coordinates and
// ProfileChartScene into draw items; the last test renders ProfileChartView to an image and counts
// its scene builds. Almost every scene uses a fixed left margin of 30, so the expected positions
// don't depend on font measurement. The margin test alone goes through the shared LeftMarginCache,
// and it swaps the measuring function for its own duration. Colours come from kit::colors(), which
// the tests read again when they compare.
const QLocale kUsLocale{QLocale::English, QLocale::UnitedStates};

// A series of `n` points a day apart from 3 March 2025 (noon in Berlin),
// medians rising 40, 41, …, a band of ±5 and a range of 30…(50 + n).
ProfileChartData chartSeries(ProfileChartMode mode, int n, int minutesApart = 24 * 60)
{
    ProfileChartData data;
    data.mode = mode;
    for (int i = 0; i < n; ++i) {
        ProfileChartPoint p;
        // Steps are added in seconds, so after the clock change of 30 March 2025 a daily point
        // falls at 13:00 instead of noon. It still lands on its own calendar day, which the 30 and
        // 50 point series need.
        p.date = test::berlinTime(2025, 3, 3).addSecs(static_cast<qint64>(i) * minutesApart * 60);
        p.medianWpm = 40 + i;
        p.p25 = p.medianWpm - 5;
        p.p75 = p.medianWpm + 5;
        p.sessionCount = 1 + i % 3;
        p.avgAccuracy = 95;
        data.points << p;
        // One smoothed value goes in per point, so the two lists stay equally long. It climbs half
        // as fast as the median, which keeps the trend apart from the line through the points.
        data.emaValues << 40 + i * 0.5;
    }
    // The range leaves room around the band: with n = 20 the quartiles span 35 to 64 inside a
    // range of 30 to 70.
    data.wpmRange = {30, 50.0 + n};
    return data;
}

ProfileChartScene sceneOf(const std::optional<ProfileChartData>& data, QSizeF size = {600, 240},
                          SpeedUnit unit = SpeedUnit::wpm, double margin = 30)
{
    return ProfileChartScene::build(data, unit, size, margin, kit::colors(), test::mondayFirst(), kUsLocale);
}

// Turns label positions back into point indices, so that expectations can name points instead of
// pixels. `g` must be made for the same number of points as `data`, otherwise the positions belong
// to other indices.
QList<qsizetype> candidateIndices(const ProfileChartData& data, const ProfileChartGeometry& g)
{
    QList<qsizetype> indices;
    for (const auto& label : ProfileChartGeometry::dateLabelCandidates(data, g, test::mondayFirst())) {
        for (qsizetype i = 0; i < data.points.size(); ++i) {
            // Exact comparison of doubles: a label matches only if its x is the very value g.x
            // gives for that point. A label placed between points adds no index, and the list then
            // comes out shorter than expected.
            if (g.x(static_cast<double>(i)) == label.x)
                indices << i;
        }
    }
    return indices;
}

// Restores the axis font's measurement after a test swapped it.
struct MeasureStandIn {
    MeasureStandIn()
    {
        chart::LeftMarginCache::shared().clear();
        chart::LeftMarginCache::shared().setMeasure([](const QString& label) { return label.size() * 6.5; });
    }
    // Runs also when a failed ASSERT leaves the test early. The clear comes after the measure is
    // put back, so no width taken at 6.5 per character stays behind for a later test.
    ~MeasureStandIn()
    {
        chart::LeftMarginCache::shared().setMeasure(nullptr);
        chart::LeftMarginCache::shared().clear();
    }
};

// Pixels drawn in (about) the series colour.
int seriesPixels(const QImage& image)
{
    const QColor series = kit::colors().cursor;
    int count = 0;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor c = plain.pixelColor(x, y);
            // The alpha floor leaves out faint paint: something drawn at opacity 0.1 on a
            // transparent ground has an alpha near 26. The tolerance of 6 per channel absorbs the
            // rounding of colours stored premultiplied.
            if (c.alpha() >= 100 && std::abs(c.red() - series.red()) <= 6 && std::abs(c.green() - series.green()) <= 6
                && std::abs(c.blue() - series.blue()) <= 6)
                ++count;
        }
    }
    return count;
}

// True when every pixel is fully transparent, so it depends on the rendering starting from a
// transparent image. It stops at the first pixel with any alpha; an image without pixels counts as
// blank.
bool blank(const QImage& image)
{
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixelColor(x, y).alpha() != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

TEST(ProgressChartGeometry, TicksPositionsAndClip)
{
    // The 5 is a target, not a limit. A span of 65 asks for steps of 13, which become 10 and give
    // seven ticks; the upper bound of 85 is no multiple of 10 and gets none.
    EXPECT_EQ(ProfileChartGeometry::niceTicks(5, 20, 85), (std::vector<double>{20, 30, 40, 50, 60, 70, 80}));
    // Without a span to divide there is a single tick at the first bound, both for equal bounds
    // and, in the next line, for reversed ones.
    EXPECT_EQ(ProfileChartGeometry::niceTicks(5, 42, 42), std::vector<double>{42});
    EXPECT_EQ(ProfileChartGeometry::niceTicks(5, 50, 40), std::vector<double>{50});
    EXPECT_EQ(ProfileChartGeometry::niceTicks(5, 0, 3), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3}));
    // Ticks stay inside the range: a span of 104 gives steps of 20, so the first tick is 20, above
    // 13, and the last is 100, since 120 would pass 117.
    EXPECT_EQ(ProfileChartGeometry::niceTicks(5, 13, 117), (std::vector<double>{20, 40, 60, 80, 100}));

    const ProfileChartGeometry g = ProfileChartGeometry::make(600, 240, 30, 5, {20, 80});
    // The width loses the margin of 30 and another 18, the height loses 36. The plot therefore
    // runs from 34 to 586 across and from 10 to 214 down, and the positions below follow from
    // these edges.
    EXPECT_EQ(g.plotWidth(), 552);
    EXPECT_EQ(g.plotHeight(), 204);
    // The first and last points 8 in from the plot's edges; a lone one in its
    // middle.
    EXPECT_EQ(g.x(0), 34 + 8);
    EXPECT_EQ(g.x(4), 34 + 552 - 8);
    EXPECT_EQ(g.x(2), 34 + 276);
    EXPECT_EQ(ProfileChartGeometry::make(600, 240, 30, 1, {20, 80}).x(0), 34 + 276);
    EXPECT_EQ(g.y(80), 10);
    EXPECT_EQ(g.y(20), 10 + 204);
    // A range of no height can't be scaled, so any speed is placed at half the plot's height, 112
    // here, even 70 against a range of 50 to 50.
    EXPECT_EQ(ProfileChartGeometry::make(600, 240, 30, 5, {50, 50}).y(70), 10 + 102);
    // The clip is larger than the plot on all sides, by 6 above and below, 14 on the left and 10
    // on the right, which leaves room for dots and strokes at the edges.
    EXPECT_EQ(g.clip(), QRectF(20, 4, 576, 216));
    // Exactly zero is already too little: 48 − 30 − 18 leaves no width, and a height of 36 in the
    // next line leaves no plot height.
    EXPECT_FALSE(ProfileChartGeometry::make(48, 240, 30, 5, {20, 80}).drawable());
    EXPECT_FALSE(ProfileChartGeometry::make(600, 36, 30, 5, {20, 80}).drawable());
}

TEST(ProgressChartGeometry, MarginMeasuredOncePerLabel)
{
    MeasureStandIn standIn;
    chart::LeftMarginCache& cache = chart::LeftMarginCache::shared();
    ProfileChartData data = chartSeries(ProfileChartMode::raw, 3);
    data.wpmRange = {20, 87.9};
    EXPECT_EQ(ProfileChartGeometry::leftMarginLabel(data, SpeedUnit::wpm), QStringLiteral("87"));
    // Two characters at 6.5 make 13, and 18 is added. Asking again in the next line must be
    // answered from the cache, so the count stays at 1.
    EXPECT_EQ(ProfileChartGeometry::leftMargin(data, SpeedUnit::wpm), 13 + 18);
    EXPECT_EQ(ProfileChartGeometry::leftMargin(data, SpeedUnit::wpm), 13 + 18);
    EXPECT_EQ(cache.measureCount(), 1);
    // cpm measures the upper bound × 5, cut: 439.5 reads 439.
    EXPECT_EQ(ProfileChartGeometry::leftMarginLabel(data, SpeedUnit::cpm), QStringLiteral("439"));
    // Three characters make 19.5, which is rounded up to 20 before the 18 is added, giving 38.
    EXPECT_EQ(ProfileChartGeometry::leftMargin(data, SpeedUnit::cpm), std::ceil(19.5) + 18);
    EXPECT_EQ(cache.measureCount(), 2);
    // Without data the label is "100". It is as wide as "439" but still measured once itself,
    // because the cache goes by the label's text and not by its length.
    EXPECT_EQ(ProfileChartGeometry::leftMarginLabel(std::nullopt, SpeedUnit::wpm), QStringLiteral("100"));
    ProfileChartGeometry::leftMargin(std::nullopt, SpeedUnit::wpm);
    ProfileChartGeometry::leftMargin(std::nullopt, SpeedUnit::wpm);
    EXPECT_EQ(cache.measureCount(), 3);
}

TEST(ProgressChartGeometry, DateLabelCandidates)
{
    struct Case {
        int n;
        QList<qsizetype> expected;
    };
    // The first and last points never get a label, and the step grows with the count: 1 at 17
    // points, 3 at 30, 6 at 50. With 50 points the labels end at 43, because the next would be 49,
    // the last point.
    const Case daily[] = {
        {3, {1}},
        {17, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {30, {1, 4, 7, 10, 13, 16, 19, 22, 25, 28}},
        {50, {1, 7, 13, 19, 25, 31, 37, 43}},
    };
    for (const Case& c : daily) {
        SCOPED_TRACE(c.n);
        const ProfileChartData data = chartSeries(ProfileChartMode::daily, c.n);
        const auto g = ProfileChartGeometry::make(2000, 240, 30, c.n, data.wpmRange);
        EXPECT_EQ(candidateIndices(data, g), c.expected);
        for (const auto& label : ProfileChartGeometry::dateLabelCandidates(data, g, test::mondayFirst()))
            EXPECT_FALSE(label.timeOfDay);
    }

    // Raw sessions over three days (3, 2 and 4 of them): one label per day
    // in the middle of its run.
    ProfileChartData raw = chartSeries(ProfileChartMode::raw, 9, 60);
    const int days[] = {0, 0, 0, 1, 1, 2, 2, 2, 2};
    for (int i = 0; i < 9; ++i)
        raw.points[i].date = test::berlinTime(2025, 3, 3 + days[i], 8 + i);
    const auto rawGeometry = ProfileChartGeometry::make(600, 240, 30, 9, raw.wpmRange);
    // The runs are 0–2, 3–4 and 5–8. Where a run has an even length the earlier of its two middle
    // points is taken, so 3 and 6.
    EXPECT_EQ(candidateIndices(raw, rawGeometry), (QList<qsizetype>{1, 3, 6}));
    const auto rawLabels = ProfileChartGeometry::dateLabelCandidates(raw, rawGeometry, test::mondayFirst());
    QStringList texts;
    for (const auto& label : rawLabels)
        texts << ProfileChartGeometry::dateLabelText(label, test::mondayFirst(), kUsLocale);
    EXPECT_EQ(texts, (QStringList{"Mar 3", "Mar 4", "Mar 5"}));

    // Within one day: the interior points by their time.
    const ProfileChartData oneDay = chartSeries(ProfileChartMode::raw, 4, 7);
    const auto oneDayLabels = ProfileChartGeometry::dateLabelCandidates(
        oneDay, ProfileChartGeometry::make(600, 240, 30, 4, oneDay.wpmRange), test::mondayFirst());
    ASSERT_EQ(oneDayLabels.size(), 2);
    EXPECT_TRUE(oneDayLabels[0].timeOfDay);
    EXPECT_EQ(ProfileChartGeometry::dateLabelText(oneDayLabels[1], test::mondayFirst(), kUsLocale),
              QStringLiteral("12:14 PM"));
}

TEST(ProgressChartScene, NothingWithoutDataOrRoom)
{
    test::pinKitLook();
    const ProfileChartData data = chartSeries(ProfileChartMode::daily, 5);
    EXPECT_TRUE(sceneOf(std::nullopt).isEmpty());
    EXPECT_TRUE(sceneOf(ProfileChartData{}).isEmpty());
    EXPECT_TRUE(sceneOf(data, {30 + 18, 240}).isEmpty());
    EXPECT_TRUE(sceneOf(data, {600, 36}).isEmpty());
    // One pixel more each way than the two cases above gives a plot of 1 by 1, which is enough for
    // a scene. Together they pin the limit from both sides.
    EXPECT_FALSE(sceneOf(data, {30 + 19, 37}).isEmpty());
}

TEST(ProgressChartScene, LayersByPointCountAndMode)
{
    test::pinKitLook();
    using L = ProfileChartItem::Layer;
    struct Case {
        const char* name;
        ProfileChartMode mode;
        int n;
        // Expected item counts. The band is one path however many points it spans, while both
        // lines have one item per gap between neighbours, so n − 1, and the dots one per point.
        qsizetype band, trend, thin, dots;
        bool dates;
    };
    // The last two rows enclose the limit for the thin line: raw series have it up to 40 points
    // and lose it at 41, while trend and dots go on. Daily and weekly series have a band instead.
    const Case cases[] = {
        {"one point", ProfileChartMode::daily, 1, 0, 0, 0, 1, false},
        {"two daily points", ProfileChartMode::daily, 2, 1, 1, 0, 2, false},
        {"two raw points", ProfileChartMode::raw, 2, 0, 1, 1, 2, false},
        {"weekly", ProfileChartMode::weekly, 12, 1, 11, 0, 12, true},
        {"40 raw points", ProfileChartMode::raw, 40, 0, 39, 39, 40, true},
        {"41 raw points", ProfileChartMode::raw, 41, 0, 40, 0, 41, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfileChartScene scene = sceneOf(chartSeries(c.mode, c.n));
        EXPECT_EQ(scene.count(L::band), c.band);
        EXPECT_EQ(scene.count(L::trend), c.trend);
        EXPECT_EQ(scene.count(L::thinLine), c.thin);
        EXPECT_EQ(scene.count(L::dot), c.dots);
        EXPECT_EQ(scene.count(L::dateLabel) > 0, c.dates);
        EXPECT_GT(scene.count(L::grid), 0);
        EXPECT_EQ(scene.count(L::grid), scene.count(L::tickLabel));
    }
    // One point stands in the middle of the plot.
    const QList<ProfileChartItem> dot = sceneOf(chartSeries(ProfileChartMode::raw, 1)).itemsOf(L::dot);
    ASSERT_EQ(dot.size(), 1);
    EXPECT_EQ(dot[0].point.x(), 34 + 276);
    EXPECT_EQ(dot[0].diameter, 5);
    EXPECT_EQ(dot[0].opacity, 0.7);
    EXPECT_EQ(sceneOf(chartSeries(ProfileChartMode::daily, 3)).itemsOf(L::dot)[0].diameter, 4);
}

TEST(ProgressChartScene, OrderClipColoursAndTexts)
{
    test::pinKitLook();
    using L = ProfileChartItem::Layer;
    const ProfileChartData data = chartSeries(ProfileChartMode::daily, 20);
    const ProfileChartScene scene = sceneOf(data);
    const ProfileChartGeometry g = ProfileChartGeometry::make(600, 240, 30, 20, data.wpmRange);
    // The layers never step back, and only the plot's layers are clipped.
    for (qsizetype i = 1; i < scene.items.size(); ++i)
        EXPECT_LE(scene.items[i - 1].layer, scene.items[i].layer) << i;
    for (const ProfileChartItem& item : scene.items) {
        // Relies on the order of the Layer enum, where grid, tick labels and date labels come
        // before the band. A layer added to the enum must go on the proper side of it.
        const bool plotted = item.layer >= L::band;
        EXPECT_EQ(item.clip.has_value(), plotted);
        if (plotted) {
            EXPECT_EQ(*item.clip, g.clip());
        }
    }
    const ThemeColors colors = kit::colors();
    const ProfileChartItem grid = scene.itemsOf(L::grid).first();
    EXPECT_EQ(grid.color, colors.dashboardLabel);
    EXPECT_DOUBLE_EQ(grid.opacity, 0.9 * 0.25);
    EXPECT_EQ(grid.line.x1(), 34);
    EXPECT_EQ(grid.line.x2(), 34 + g.plotWidth());
    EXPECT_EQ(scene.itemsOf(L::band).first().opacity, 0.1);
    EXPECT_EQ(scene.itemsOf(L::trend).first().color, colors.cursor);
    EXPECT_EQ(scene.itemsOf(L::trend).first().penWidth, 2);

    // Tick labels: trailing edge at m − 4, × 5 in cpm.
    QStringList wpmTicks;
    for (const ProfileChartItem& t : scene.itemsOf(L::tickLabel)) {
        EXPECT_EQ(t.point.x(), 26);
        EXPECT_EQ(t.anchor, chart::Anchor::trailingMiddle);
        wpmTicks << t.text;
    }
    // The range here is 30 to 70, so a span of 40 gives steps of 10, and both ends of the range
    // get a tick.
    EXPECT_EQ(wpmTicks, (QStringList{"30", "40", "50", "60", "70"}));
    QStringList cpmTicks;
    for (const ProfileChartItem& t : sceneOf(data, {600, 240}, SpeedUnit::cpm).itemsOf(L::tickLabel))
        cpmTicks << t.text;
    EXPECT_EQ(cpmTicks, (QStringList{"150", "200", "250", "300", "350"}));

    // Date labels: top centre under the plot, each more than 50 right of the last drawn.
    const QList<ProfileChartItem> dates = scene.itemsOf(L::dateLabel);
    ASSERT_GE(dates.size(), 2);
    EXPECT_EQ(dates[0].text, QStringLiteral("Mar 4"));
    // 2 below the plot's lower edge, so 10 + 204 + 2 = 216.
    EXPECT_EQ(dates[0].point.y(), 10 + g.plotHeight() + 2);
    for (qsizetype i = 1; i < dates.size(); ++i)
        EXPECT_GT(dates[i].point.x() - dates[i - 1].point.x(), 50);

    // Candidates 35 apart (a plot of 120 less the two insets, in thirds):
    // only the first of the two is drawn.
    const ProfileChartData four = chartSeries(ProfileChartMode::daily, 4);
    const ProfileChartScene tight = sceneOf(four, {30 + 18 + 120, 240});
    const QList<ProfileChartItem> tightDates = tight.itemsOf(L::dateLabel);
    ASSERT_EQ(tightDates.size(), 1);
    // The first inner point is a third of 104 past the first point at 42. Thirds aren't exact in
    // binary, hence the comparison with a tolerance.
    EXPECT_DOUBLE_EQ(tightDates[0].point.x(), 34 + 8 + 104.0 / 3);
}

TEST(ProgressChartScene, BandFollowsUpperForwardAndLowerBack)
{
    test::pinKitLook();
    const ProfileChartData data = chartSeries(ProfileChartMode::weekly, 3);
    const ProfileChartGeometry g = ProfileChartGeometry::make(600, 240, 30, 3, data.wpmRange);
    const QPainterPath band = sceneOf(data).itemsOf(ProfileChartItem::Layer::band).first().path;
    // Move, two curves forward, a line down, two curves back: one subpath.
    ASSERT_EQ(band.elementCount(), 1 + 2 * 3 + 1 + 2 * 3 + 1);
    EXPECT_EQ(QPointF(band.elementAt(0)), QPointF(g.x(0), g.y(data.points[0].p75)));
    EXPECT_EQ(QPointF(band.elementAt(6)), QPointF(g.x(2), g.y(data.points[2].p75)));
    EXPECT_TRUE(band.elementAt(7).isLineTo());
    EXPECT_EQ(QPointF(band.elementAt(7)), QPointF(g.x(2), g.y(data.points[2].p25)));
    EXPECT_EQ(QPointF(band.elementAt(13)), QPointF(g.x(0), g.y(data.points[0].p25)));
    for (int i = 1; i < band.elementCount(); ++i)
        EXPECT_FALSE(band.elementAt(i).isMoveTo()) << i;
}

TEST(ProgressChartPaint, ModesDrawTinyStaysBlankAndTheSceneIsKept)
{
    test::pinKitLook();
    for (const ProfileChartMode mode : {ProfileChartMode::raw, ProfileChartMode::daily, ProfileChartMode::weekly}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ProfileChartView chart;
        chart.setCalendarSource(&test::mondayFirst);
        chart.setChartData(chartSeries(mode, 20));
        chart.resize(600, 240);
        EXPECT_GT(seriesPixels(test::renderAt(chart, 1)), 20);
    }

    ProfileChartView tiny;
    tiny.setChartData(chartSeries(ProfileChartMode::daily, 20));
    tiny.resize(40, 36);
    EXPECT_TRUE(blank(test::renderAt(tiny, 1)));

    ProfileChartView chart;
    chart.setChartData(chartSeries(ProfileChartMode::raw, 10));
    chart.resize(600, 240);
    test::renderAt(chart, 1);
    test::renderAt(chart, 1);
    // Two renderings with nothing changed share one scene. From here each change is followed by a
    // rendering of its own, so a step of exactly 1 shows that size, unit, theme and data each
    // cause one rebuild.
    EXPECT_EQ(chart.sceneBuilds(), 1);
    chart.resize(500, 240);
    test::renderAt(chart, 1);
    EXPECT_EQ(chart.sceneBuilds(), 2);
    chart.setSpeedUnit(SpeedUnit::cpm);
    test::renderAt(chart, 1);
    EXPECT_EQ(chart.sceneBuilds(), 3);
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    test::renderAt(chart, 1);
    EXPECT_EQ(chart.sceneBuilds(), 4);
    chart.setChartData(chartSeries(ProfileChartMode::raw, 11));
    test::renderAt(chart, 1);
    EXPECT_EQ(chart.sceneBuilds(), 5);
}

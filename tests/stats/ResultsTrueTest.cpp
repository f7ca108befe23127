// The learn statistics show only figures that were typed: a stage's speed
// beside the accuracy of the same session, and a smoothed speed line that
// never rises above the sessions it smooths.
#include "StatsTestSupport.h"

#include "kit/KitStyle.h"
#include "learn/LearnEngine.h"
#include "stats/LearnCourseRules.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/views/ProfileChartGeometry.h"
#include "stats/views/ProfileChartScene.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

SessionStore::StatsSession learnSession(int day, qint64 stage, qint64 wpm, double accuracy)
{
    SessionStore::StatsSession s;
    s.id = QUuid::createUuid();
    s.date = test::berlinTime(2025, 5, day);
    s.wpm = wpm;
    s.accuracy = accuracy;
    s.duration = 60;
    s.targetDuration = 60;
    s.language = QStringLiteral("en");
    s.layoutId = QStringLiteral("qwerty_en");
    s.wordSetId = QStringLiteral("learn");
    s.learnGroupIndex = stage;
    return s;
}

QString rowText(const CourseStageRowModel& row)
{
    return QStringLiteral("%1 · %2% · %3 stars").arg(row.bestWpm).arg(row.bestAcc).arg(row.stars);
}

}  // namespace

TEST(ResultsTrue, ACourseRowPairsTheFastestSessionsSpeedWithItsOwnAccuracy)
{
    struct Case {
        const char* name;
        QList<QPair<qint64, double>> sessions;  // speed, accuracy
        QString row;
    };
    const QList<Case> cases = {
        {"the most accurate session is slow", {{71, 97.6}, {11, 100}, {40, 99}}, "71 · 97.6% · 5 stars"},
        {"two at the top speed: the more accurate", {{71, 96}, {71, 98.5}, {30, 100}}, "71 · 98.5% · 5 stars"},
        {"one session", {{25, 93}}, "25 · 93% · 2 stars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<SessionStore::StatsSession> rows;
        for (qsizetype i = 0; i < c.sessions.size(); ++i)
            rows << learnSession(int(i) + 1, 3, c.sessions[i].first, c.sessions[i].second);
        const auto figures = LearnProgressTabViewModel::computeFigures(StatsSessionList(rows), std::nullopt,
                                                                       std::nullopt, std::nullopt, test::mondayFirst());
        const CourseStageRowModel row = courseStageRowModel(3, QStringLiteral("en"), 11, figures.stages, std::nullopt);
        EXPECT_EQ(rowText(row), c.row);
    }

    // The final test's row: the history's fastest attempt and its accuracy.
    const auto figures = LearnProgressTabViewModel::computeFigures(
        StatsSessionList({learnSession(1, 16, 45, 96), learnSession(2, 16, 31, 100)}), std::nullopt, std::nullopt,
        std::nullopt, test::mondayFirst());
    const FinalTestRowFigures test = finalTestRowFigures({}, figures.stages.value(16));
    EXPECT_EQ(test.wpm, 45);
    EXPECT_EQ(test.accuracy, 96);
}

TEST(ResultsTrue, TheSmoothedSpeedLinesNeverRiseAboveWhatTheySmooth)
{
    using Layer = ProfileChartItem::Layer;
    // Slow sessions, a best of 131 twice, then a fall: a curve that keeps
    // its slope through the top overshoots there.
    const QList<double> speeds = {60, 62, 61, 131, 131, 40, 38, 41, 35};
    QList<ChartEntry> entries;
    for (qsizetype i = 0; i < speeds.size(); ++i)
        entries << ChartEntry{test::berlinTime(2025, 5, 1).addSecs(i * 3600), speeds[i], 97};
    const std::optional<ProfileChartData> data = ProfileChartData::build(entries, entries.size(), test::mondayFirst());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->mode, ProfileChartMode::raw);
    const ProfileChartScene scene = ProfileChartScene::build(data, SpeedUnit::wpm, {600, 240}, 30, kit::colors(),
                                                             test::mondayFirst(), QLocale(QLocale::English));
    const ProfileChartGeometry g = ProfileChartGeometry::make(600, 240, 30, data->points.size(), data->wpmRange);

    // The thin line joins the sessions, the trend their moving average:
    // each stays between the lowest and the highest of what it joins.
    const auto [slowest, best] = std::minmax_element(speeds.cbegin(), speeds.cend());
    const auto [lowEma, highEma] = std::minmax_element(data->emaValues.cbegin(), data->emaValues.cend());
    struct Line {
        Layer layer;
        double high;
        double low;
    };
    for (const Line& line : {Line{Layer::thinLine, *best, *slowest}, Line{Layer::trend, *highEma, *lowEma}}) {
        SCOPED_TRACE(int(line.layer));
        const QList<ProfileChartItem> segments = scene.itemsOf(line.layer);
        ASSERT_EQ(segments.size(), speeds.size() - 1);
        for (const ProfileChartItem& segment : segments) {
            const QRectF bounds = segment.path.boundingRect();
            // Speed goes up the screen: a smaller y is a higher speed.
            EXPECT_GE(bounds.top(), g.y(line.high) - 1e-6) << "above " << line.high;
            EXPECT_LE(bounds.bottom(), g.y(line.low) + 1e-6) << "below " << line.low;
        }
    }
}

TEST(ResultsTrue, TheQuartileBandStaysWithinItsDaysQuartiles)
{
    using Layer = ProfileChartItem::Layer;
    // Days with a wide spread, then a jump: the band follows its quartiles
    // and never bulges past the highest and lowest of them.
    QList<ChartEntry> entries;
    const QList<QList<double>> days = {{40, 50, 60}, {42, 52, 58}, {100, 131, 120}, {45, 50, 55},
                                       {40, 44, 48}, {41, 46, 52}, {43, 47, 51}};
    for (qsizetype d = 0; d < days.size(); ++d) {
        for (qsizetype k = 0; k < days[d].size(); ++k)
            entries << ChartEntry{test::berlinTime(2025, 5, int(d) + 1, 9 + int(k)), days[d][k], 97};
    }
    // Past 100 sessions the points are days: the same days, many times.
    QList<ChartEntry> many;
    for (int copy = 0; copy < 5; ++copy)
        many << entries;
    const std::optional<ProfileChartData> data = ProfileChartData::build(many, 101, test::mondayFirst());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->mode, ProfileChartMode::daily);
    const ProfileChartScene scene = ProfileChartScene::build(data, SpeedUnit::wpm, {600, 240}, 30, kit::colors(),
                                                             test::mondayFirst(), QLocale(QLocale::English));
    const QList<ProfileChartItem> band = scene.itemsOf(Layer::band);
    ASSERT_EQ(band.size(), 1);

    const ProfileChartGeometry g = ProfileChartGeometry::make(600, 240, 30, data->points.size(), data->wpmRange);
    double highest = 0;
    double lowest = 1e9;
    for (const ProfileChartPoint& p : data->points) {
        highest = std::max(highest, p.p75);
        lowest = std::min(lowest, p.p25);
    }
    const QRectF bounds = band.first().path.boundingRect();
    EXPECT_GE(bounds.top(), g.y(highest) - 1e-6);
    EXPECT_LE(bounds.bottom(), g.y(lowest) + 1e-6);
}

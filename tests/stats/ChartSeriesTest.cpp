/*
 * Pins down how a list of dated sessions becomes a chart series: which grouping is chosen, where
 * buckets begin, and how the smoothed line and the speed axis are derived. The helpers in the
 * unnamed namespace make entries with known dates and speeds, and `built` turns them into chart
 * data, passing the list's own length as the session count. Tests then compare the resulting
 * points with figures worked out by hand. Calendars are passed in explicitly and dates are built
 * in Berlin time, so week starts and clock changes are fixed by the test. `build` takes entries in
 * the order given, so helpers that append out of date order sort before returning or building.
 */
#include "StatsTestSupport.h"

#include "stats/models/ProfileChartData.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// `count` entries spread round-robin over `days` consecutive days from
// 1 January 2025 (noon, then a minute later for each further round).
QList<ChartEntry> spread(int count, int days)
{
    // For 101 entries on 92 days, entry 92 has 92 / 92 = 1 and 92 % 92 = 0, so it lands on 1
    // January at 12:01. The quotient is used as the minute, so `count / days` has to stay below
    // 60, and `days` must not be 0.
    QList<ChartEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({berlinTime(2025, 1, 1, 12, i / days).addDays(i % days), 40.0 + i % 7, 95});
    // The loop jumps back to the first day at the start of each round, so with more than one round
    // the list is not in date order until this sort.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ChartEntry& a, const ChartEntry& b) { return a.date < b.date; });
    return entries;
}

// A missing result is recorded as a failure, but the caller still receives an empty chart instead
// of reading an empty optional. Callers that index into the points therefore assert their size or
// mode first.
ProfileChartData built(const QList<ChartEntry>& entries, const Calendar& calendar = mondayFirst())
{
    const auto data = ProfileChartData::build(entries, entries.size(), calendar);
    EXPECT_TRUE(data.has_value());
    return data.value_or(ProfileChartData{});
}

// Entries are one minute apart in the order of `values`, so they are already in date order. With
// the short lists used here each value becomes its own raw point.
QList<ChartEntry> speeds(const QList<double>& values)
{
    QList<ChartEntry> entries;
    for (qsizetype i = 0; i < values.size(); ++i)
        entries.append({berlinTime(2025, 5, 1, 8).addSecs(60 * i), values[i], 90});
    return entries;
}

// Lets the case table hold modes as text, so a mismatch prints a readable name. The switch has no
// default label; a value outside the three modes falls through to "?", which matches no expected
// name.
const char* modeName(ProfileChartMode mode)
{
    switch (mode) {
    case ProfileChartMode::raw:
        return "raw";
    case ProfileChartMode::daily:
        return "daily";
    case ProfileChartMode::weekly:
        return "weekly";
    }
    return "?";
}

}  // namespace

TEST(ChartSeries, ModeBySessionsAndDaysWithFallbacksAndWeights)
{
    struct Case {
        int sessions;
        int days;
        const char* mode;
        qsizetype points;
    };
    // The last row spans 120 days, 1 January to 30 April. Its Monday weeks start from 30 December
    // to 28 April, 119 days apart, which makes 17 + 1 = 18 points.
    const Case cases[] = {
        {100, 100, "raw", 100},   // up to 100 sessions: one point each, whatever the days
        {101, 92, "daily", 92},   // below 93 days: a point a day
        {101, 93, "weekly", 14},  // 1 January (Wednesday) to 3 April: 14 Monday weeks
        {101, 5, "raw", 101},     // daily with 5 days falls back to raw
        {101, 6, "daily", 6},    {250, 120, "weekly", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sessions << " sessions on " << c.days << " days");
        const ProfileChartData data = built(spread(c.sessions, c.days));
        EXPECT_STREQ(modeName(data.mode), c.mode);
        // `ProfileChartData::movingAverage` is run again on the finished points, so the stored
        // values must match the mode after any fallback: 101 sessions on 5 days end up raw and
        // need 0.3, not the daily 0.2.
        EXPECT_EQ(data.points.size(), c.points);
        // The final mode picks the smoothing weight.
        EXPECT_EQ(data.emaValues,
                  ProfileChartData::movingAverage(data.points, data.mode == ProfileChartMode::daily ? 0.2 : 0.3));
        // Summing the buckets shows that grouping neither drops a session nor counts one twice.
        qint64 counted = 0;
        for (const ProfileChartPoint& p : data.points)
            counted += p.sessionCount;
        EXPECT_EQ(counted, c.sessions);
    }
    // The session count passed in decides the first step, not the entries.
    EXPECT_EQ(ProfileChartData::build(spread(50, 10), 101, mondayFirst())->mode, ProfileChartMode::daily);
    EXPECT_FALSE(ProfileChartData::build({}, 0, mondayFirst()).has_value());
    EXPECT_FALSE(ProfileChartData::buildFromSource({}, mondayFirst()).has_value());
}

TEST(ChartSeries, SingleEntryPercentilesMovingAverageAndAxisRange)
{
    const ProfileChartData one = built(speeds({50}));
    ASSERT_EQ(one.points.size(), 1);
    const ProfileChartPoint p = one.points.first();
    EXPECT_EQ(one.mode, ProfileChartMode::raw);
    EXPECT_EQ(p, (ProfileChartPoint{berlinTime(2025, 5, 1, 8), 50, 50, 50, 1, 90}));
    EXPECT_EQ(one.emaValues, QList<double>{50});
    // One value has no spread, so the minimum padding of 5 applies on both sides: 50 - 5 and 50 +
    // 5.
    EXPECT_EQ(one.wpmRange, (ProfileChartData::Range{45, 55}));

    struct Percentiles {
        QList<double> ascending;
        double p25, median, p75;
    };
    // Values between two ranks are interpolated at position p * (n - 1). For four speeds and p =
    // 0.25 that is 0.75, giving 10 + 0.75 * 10 = 17.5. An empty list yields 0.
    const Percentiles percentiles[] = {
        {{10, 20, 30, 40}, 17.5, 25, 32.5},
        {{30, 50}, 35, 40, 45},
        {{}, 0, 0, 0},
        {{7}, 7, 7, 7},
    };
    for (const Percentiles& c : percentiles) {
        EXPECT_DOUBLE_EQ(ProfileChartData::percentile(c.ascending, 0.25), c.p25);
        EXPECT_DOUBLE_EQ(ProfileChartData::percentile(c.ascending, 0.5), c.median);
        EXPECT_DOUBLE_EQ(ProfileChartData::percentile(c.ascending, 0.75), c.p75);
    }

    const QList<ProfileChartPoint> medians{{{}, 40, 40, 40, 1, 0}, {{}, 60, 60, 60, 1, 0}};
    // The average starts at the first median, then mixes in each next one: 0.3 * 60 + 0.7 * 40 =
    // 46, and with weight 0.2 it is 12 + 32 = 44.
    EXPECT_EQ(ProfileChartData::movingAverage(medians, 0.3), (QList<double>{40, 46}));
    EXPECT_EQ(ProfileChartData::movingAverage(medians, 0.2), (QList<double>{40, 44}));
    EXPECT_TRUE(ProfileChartData::movingAverage({}, 0.3).isEmpty());
    EXPECT_EQ(built(speeds({40, 60})).emaValues, (QList<double>{40, 46}));

    struct Range {
        QList<double> speeds;
        double lower, upper;
    };
    // Worked through: 15 % of 100 is 15, giving 5 to 135. For 30 and 40 it is 1.5, so 5 is used
    // instead. For 3 and 8 the lower end would be -2 and is cut to 0.
    const Range ranges[] = {
        {{20, 120}, 5, 135},  // pad 15 % of the spread
        {{30, 40}, 25, 45},   // at least 5
        {{3, 8}, 0, 13},      // never below 0
    };
    for (const Range& r : ranges)
        EXPECT_EQ(built(speeds(r.speeds)).wpmRange, (ProfileChartData::Range{r.lower, r.upper})) << r.speeds.first();
}

TEST(ChartSeries, RawKeepsOrderWhileSourceIsSortedStably)
{
    const QDateTime early = berlinTime(2025, 5, 1, 8);
    const QDateTime late = berlinTime(2025, 5, 2, 8);
    // The later date is passed first and must stay first, because `build` does no sorting of its
    // own.
    const ProfileChartData raw = built({{late, 20, 90}, {early, 10, 80}});
    EXPECT_EQ(raw.points.first().date, late);

    // Equal dates keep their order; the integer speed becomes a double.
    const QList<ChartSourceEntry> source = {{late, 20, 90, 60}, {early, 10, 80, 30}, {late, 30, 70, 60}};
    const auto data = ProfileChartData::buildFromSource(source, mondayFirst());
    ASSERT_TRUE(data.has_value());
    QList<double> medians;
    for (const ProfileChartPoint& p : data->points)
        medians << p.medianWpm;
    // The early entry moves to the front, while the two late ones stay 20 before 30, as they were
    // in the source.
    EXPECT_EQ(medians, (QList<double>{10, 20, 30}));
    EXPECT_EQ(data->points.first().avgAccuracy, 80);
}

TEST(ChartSeries, WeeksFollowTheCalendarsFirstWeekday)
{
    const QDateTime sunday = berlinTime(2025, 3, 9, 18);
    const QDateTime monday = berlinTime(2025, 3, 10, 7);
    EXPECT_NE(ProfileChartData::weekStart(sunday, mondayFirst()), ProfileChartData::weekStart(monday, mondayFirst()));
    EXPECT_EQ(ProfileChartData::weekStart(sunday, sundayFirst()), ProfileChartData::weekStart(monday, sundayFirst()));
    EXPECT_EQ(ProfileChartData::weekStart(sunday, sundayFirst()), berlinTime(2025, 3, 9, 0));
    // The week of 30 March (a 23-hour Sunday) starts at Monday's midnight.
    EXPECT_EQ(ProfileChartData::weekStart(berlinTime(2025, 3, 30, 23, 30), mondayFirst()), berlinTime(2025, 3, 24, 0));

    // A weekly series (101 sessions on 93 days) with two extra sessions on
    // each of that Sunday and Monday: they share a bucket only when weeks
    // start on Sunday.
    QList<ChartEntry> entries = spread(97, 93);
    entries << ChartEntry{sunday, 50, 90} << ChartEntry{sunday.addSecs(60), 50, 90} << ChartEntry{monday, 50, 90}
            << ChartEntry{monday.addSecs(60), 50, 90};
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ChartEntry& a, const ChartEntry& b) { return a.date < b.date; });
    const auto countOfWeek = [](const ProfileChartData& data, const QDateTime& start) {
        for (const ProfileChartPoint& p : data.points) {
            if (p.date == start)
                return p.sessionCount;
        }
        // No bucket can hold -1 sessions, so a week that is absent from the series fails the count
        // comparison.
        return qint64(-1);
    };
    const ProfileChartData byMonday = built(entries, mondayFirst());
    ASSERT_EQ(byMonday.mode, ProfileChartMode::weekly);
    // Each full week in this span has one spread session a day, so 7 plus the two extra ones on
    // Sunday give 9. Starting weeks on Sunday puts both extra pairs into one bucket: 7 + 4 = 11.
    EXPECT_EQ(countOfWeek(byMonday, berlinTime(2025, 3, 3, 0)), 9);
    EXPECT_EQ(countOfWeek(byMonday, berlinTime(2025, 3, 10, 0)), 9);
    const ProfileChartData bySunday = built(entries, sundayFirst());
    ASSERT_EQ(bySunday.mode, ProfileChartMode::weekly);
    EXPECT_EQ(countOfWeek(bySunday, berlinTime(2025, 3, 9, 0)), 11);
    for (const ProfileChartPoint& p : bySunday.points)
        EXPECT_EQ(p.date.toTimeZone(berlin()).date().dayOfWeek(), Qt::Sunday);
}

TEST(ChartSeries, DailyBucketsAreCalendarDaysAcrossDaylightSaving)
{
    // 30 March 2025 lasts 23 hours in Berlin, 26 October 25 hours; sessions
    // just after midnight and just before the next one share a day.
    for (const QDate& change : {QDate(2025, 3, 30), QDate(2025, 10, 26)}) {
        SCOPED_TRACE(change.toString(Qt::ISODate).toStdString());
        QList<ChartEntry> entries;
        // Six days of 17 sessions, 102 in total, are the fewest days that stay daily; with five
        // the series would fall back to raw.
        for (int day = -2; day <= 3; ++day) {
            for (int i = 0; i < 17; ++i)
                entries.append({QDateTime(change.addDays(day), QTime(12, i), berlin()), 50, 90});
        }
        entries.append({QDateTime(change, QTime(0, 10), berlin()), 50, 90});
        // On the 25-hour day, 24 hours after midnight is 23:00 on the same date, so buckets of
        // fixed length would push this session into the next day.
        entries.append({QDateTime(change, QTime(23, 50), berlin()), 50, 90});
        std::stable_sort(entries.begin(), entries.end(),
                         [](const ChartEntry& a, const ChartEntry& b) { return a.date < b.date; });
        const ProfileChartData data = built(entries);
        ASSERT_EQ(data.mode, ProfileChartMode::daily);
        ASSERT_EQ(data.points.size(), 6);
        for (int i = 0; i < 6; ++i) {
            // Index 2 is the day of the clock change, with 17 + 2 = 19 sessions. The days after it
            // must still begin at local midnight, which catches an offset of an hour carried
            // forward.
            EXPECT_EQ(data.points[i].date, QDateTime(change.addDays(i - 2), QTime(0, 0), berlin()));
            EXPECT_EQ(data.points[i].sessionCount, i == 2 ? 19 : 17);
        }
    }
}

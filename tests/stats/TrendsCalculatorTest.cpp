#include "StatsTestSupport.h"

#include "stats/models/TrendsCalculator.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Ranges = TrendsCalculator::DateRanges;
using Label = TrendsCalculator::Label;

QDateTime midnight(int year, int month, int day)
{
    return berlinTime(year, month, day, 0);
}

// Active days as the all-history tab keeps them: each day's start.
SessionStore::DailyCounts activeOn(const QList<QDate>& days)
{
    SessionStore::DailyCounts activity;
    for (const QDate& day : days)
        activity.insert(day.startOfDay(berlin()), 2);
    return activity;
}

QList<QDate> consecutive(const QDate& first, int count)
{
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days << first.addDays(i);
    return days;
}

Ranges ranges(TrendsPeriod period, const QList<QDate>& days, const QDateTime& now = berlinTime(2025, 6, 1, 9))
{
    return TrendsCalculator::dateRanges(period, activeOn(days), now, mondayFirst());
}

// Sessions one minute apart at full accuracy, so each speed w up to 60
// scores round(0.75 × w + 55).
QList<SessionSummary> sessionsWithSpeeds(const QList<qint64>& speeds)
{
    QList<SessionSummary> sessions;
    for (qsizetype i = 0; i < speeds.size(); ++i)
        sessions << summaryAt(berlinTime(2025, 5, 1, 8).addSecs(60 * i), speeds[i]);
    return sessions;
}

}  // namespace

TEST(TrendsCalculator, WindowsOfActiveDays)
{
    EXPECT_EQ(ranges(TrendsPeriod::week, {}), Ranges{});
    EXPECT_EQ(ranges(TrendsPeriod::day, {}), Ranges{});

    // Five days: the current window only, from the first to the day after.
    Ranges five;
    five.curFrom = midnight(2025, 5, 1);
    five.curTo = midnight(2025, 5, 6);
    five.curSpan = 5;
    EXPECT_EQ(ranges(TrendsPeriod::week, consecutive(QDate(2025, 5, 1), 5)), five);

    // Eight days: the last seven, and the first day alone before them.
    Ranges eight;
    eight.curFrom = midnight(2025, 5, 2);
    eight.curTo = midnight(2025, 5, 9);
    eight.curSpan = 7;
    eight.prevFrom = midnight(2025, 5, 1);
    eight.prevTo = midnight(2025, 5, 2);
    eight.prevSpan = 1;
    EXPECT_EQ(ranges(TrendsPeriod::week, consecutive(QDate(2025, 5, 1), 8)), eight);

    // Seven active days over twelve calendar days, one of them the 23-hour
    // 30 March: the span counts calendar days.
    const QList<QDate> spreadOut = {QDate(2025, 3, 22), QDate(2025, 3, 24), QDate(2025, 3, 27), QDate(2025, 3, 29),
                                    QDate(2025, 3, 30), QDate(2025, 3, 31), QDate(2025, 4, 2)};
    const Ranges twelve = ranges(TrendsPeriod::week, spreadOut);
    EXPECT_EQ(twelve.curFrom, midnight(2025, 3, 22));
    EXPECT_EQ(twelve.curTo, midnight(2025, 4, 3));
    EXPECT_EQ(twelve.curSpan, 12);
    EXPECT_FALSE(twelve.prevFrom.has_value());
    EXPECT_EQ(ranges(TrendsPeriod::month, spreadOut), twelve);

    // The day period takes the latest active day (three days before now),
    // the active day before it, and averages over the last seven active
    // days and the up to seven before them.
    QList<QDate> days = consecutive(QDate(2025, 5, 1), 10);
    days << QDate(2025, 5, 29);
    Ranges day;
    day.curFrom = midnight(2025, 5, 29);
    day.curTo = midnight(2025, 5, 30);
    day.curSpan = 1;
    day.prevFrom = midnight(2025, 5, 10);
    day.prevTo = midnight(2025, 5, 11);
    day.prevSpan = 1;
    day.avgCurFrom = midnight(2025, 5, 5);
    day.avgCurTo = midnight(2025, 5, 30);
    day.avgCurSpan = 25;
    day.avgPrevFrom = midnight(2025, 5, 1);
    day.avgPrevTo = midnight(2025, 5, 5);
    day.avgPrevSpan = 4;
    EXPECT_EQ(ranges(TrendsPeriod::day, days, berlinTime(2025, 6, 1, 9)), day);
}

TEST(TrendsCalculator, YearWindowsAreCalendarYears)
{
    // 1 January after a leap year: today counts, last year is 365 anyway.
    const QDateTime newYear = berlinTime(2025, 1, 1, 10, 30);
    Ranges expected;
    expected.curFrom = midnight(2025, 1, 1);
    expected.curTo = newYear;
    expected.curSpan = 1;
    expected.prevFrom = midnight(2024, 1, 1);
    expected.prevTo = midnight(2025, 1, 1);
    expected.prevSpan = 365;
    // Active days play no part.
    EXPECT_EQ(ranges(TrendsPeriod::year, {QDate(2023, 5, 1)}, newYear), expected);

    // Late on 31 March, after the 23-hour day: 31 + 28 + 31 days.
    const Ranges march = ranges(TrendsPeriod::year, {}, berlinTime(2025, 3, 31, 23, 59));
    EXPECT_EQ(march.curSpan, 90);
    EXPECT_FALSE(march.avgCurFrom.has_value());
}

TEST(TrendsCalculator, ScoresMediansAndRanks)
{
    struct Score {
        qint64 wpm;
        double accuracy;
        qint64 score;
    };
    const Score scores[] = {
        {60, 100, 100}, {30, 90, 65},  {0, 100, 55},    {45, 95, 86},
        {50, 98, 91},   {120, 94, 95}, {120, 100, 100},  // speed above 60 adds nothing
        {60, 94.5, 96},                                  // below 95 the penalty applies (97 without)
        {-10, -5, 0},
    };
    for (const Score& s : scores)
        EXPECT_EQ(TrendsCalculator::sessionScore(summaryAt({}, s.wpm, s.accuracy)), s.score)
            << s.wpm << "/" << s.accuracy;

    EXPECT_EQ(TrendsCalculator::median({70, 81}), 75);
    EXPECT_EQ(TrendsCalculator::median({81, 3, 70}), 70);
    EXPECT_EQ(TrendsCalculator::median({-3, 0}), -1);  // toward zero, not down
    EXPECT_FALSE(TrendsCalculator::median({}).has_value());
    EXPECT_EQ(TrendsCalculator::skillScore(sessionsWithSpeeds({60, 0, 20})), 70);
    EXPECT_FALSE(TrendsCalculator::skillScore({}).has_value());

    const std::pair<qint64, const char*> ranks[] = {{100, "S"}, {90, "S"}, {89, "A"}, {80, "A"},  {79, "B"}, {70, "B"},
                                                    {69, "C"},  {60, "C"}, {59, "D"}, {101, "D"}, {-1, "D"}};
    for (const auto& [score, letter] : ranks)
        EXPECT_EQ(TrendsCalculator::rankLetter(score), QString::fromLatin1(letter)) << score;
}

TEST(TrendsCalculator, TrendOverTheNewestTenSessions)
{
    const auto trend = [](const QList<qint64>& speeds) {
        return TrendsCalculator::trendLabel(sessionsWithSpeeds(speeds));
    };
    EXPECT_FALSE(trend({60, 0}).has_value());
    EXPECT_EQ(trend({0, 20, 60}), (Label{QStringLiteral("Steady"), 0}));  // early and late are all three
    // Scores 55, 70, 85, 100: the halves overlap.
    EXPECT_EQ(trend({0, 20, 40, 60}), (Label{QStringLiteral("Growing"), 15}));
    // Medians 55 and 60, 55 and 59.
    EXPECT_EQ(trend({0, 0, 0, 7, 7, 7}), (Label{QStringLiteral("Growing"), 5}));
    EXPECT_EQ(trend({7, 7, 7, 0, 0, 0}), (Label{QStringLiteral("Dip"), -5}));
    EXPECT_EQ(trend({0, 0, 0, 5, 5, 5}), (Label{QStringLiteral("Steady"), 4}));

    // Twelve sessions handed over newest first: the two oldest (100 each)
    // would make the early half 100 if they counted.
    QList<SessionSummary> twelve = sessionsWithSpeeds({60, 60, 0, 0, 0, 20, 20, 20, 20, 60, 60, 60});
    std::reverse(twelve.begin(), twelve.end());
    EXPECT_EQ(TrendsCalculator::trendLabel(twelve), (Label{QStringLiteral("Growing"), 45}));
}

TEST(TrendsCalculator, ConsistencyAndTimePerDay)
{
    const auto consistency = [](const QList<qint64>& speeds) {
        return TrendsCalculator::consistencyLabel(sessionsWithSpeeds(speeds));
    };
    EXPECT_EQ(consistency({50, 50, 50}), (Label{QStringLiteral("Stable"), 0}));
    EXPECT_EQ(consistency({98, 100, 102}), (Label{QStringLiteral("Stable"), 2}));
    // Population deviation: 8.16 (a sample's would be 10).
    EXPECT_EQ(consistency({90, 100, 110}), (Label{QStringLiteral("Mixed"), 8}));
    EXPECT_EQ(consistency({80, 100, 120}), (Label{QStringLiteral("Shaky"), 16}));
    EXPECT_FALSE(consistency({50, 50}).has_value());
    EXPECT_FALSE(consistency({0, 0, 0}).has_value());

    const QList<SessionSummary> three = sessionsWithSpeeds({40, 40, 40});
    EXPECT_DOUBLE_EQ(TrendsCalculator::timePerDay(three, 2), 90);
    EXPECT_DOUBLE_EQ(TrendsCalculator::timePerDay(three, 0), 0);
    EXPECT_DOUBLE_EQ(TrendsCalculator::timePerDay({}, 3), 0);
}

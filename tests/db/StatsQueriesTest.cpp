/*
 * Runs the statistics queries of SessionStore on in-memory databases and compares them with totals
 * worked out from the fixture table or written by hand. Most tests start from the shared history
 * around kHistoryDay; the day, year and streak tests save sessions at chosen local times, because
 * days are local while the sessions are saved in UTC. Several tests then write unreadable values
 * straight into columns and read again, to show which rows drop out and which stay with empty
 * fields.
 */
#include "HistoryFixture.h"

#include <gtest/gtest.h>
#include <time.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Streaks = SessionStore::Streaks;
using DailyCounts = SessionStore::DailyCounts;

// Each day becomes the UTC instant of its local midnight, the key the daily counts use. A day
// given twice stays one entry.
DailyCounts countsOnDays(const QList<QDate>& days)
{
    DailyCounts counts;
    for (const QDate& day : days)
        counts.insert(day.startOfDay().toUTC(), 1);
    return counts;
}

// Saves one completed session at each local time, in a store of its own.
std::unique_ptr<StoreOnMemory> storeWithSessionsAt(const QList<QDateTime>& localTimes)
{
    auto s = std::make_unique<StoreOnMemory>();
    for (const QDateTime& local : localTimes)
        EXPECT_TRUE(s->store->saveSession(resultAt(local.toUTC())));
    return s;
}

}  // namespace

TEST(StatsQueries, TotalsOfCompletedSessions)
{
    HistoryFixture f;
    SessionStore::SummaryStats expected;
    SessionStore::LearnJourneyStats journey;
    double wpmSum = 0, accuracySum = 0, consistencySum = 0;
    // The expected totals are added up from the fixture table, apart from the SQL under test.
    // Labels starting with P are practice sessions and those with L are learn sessions; the other
    // rows must not count as completed.
    for (const FixtureSession& s : fixtureSessions()) {
        const bool learn = s.label[0] == 'L';
        if (s.label[0] != 'P' && !learn)
            continue;
        ++expected.totalSessions;
        expected.learnSessions += learn;
        expected.totalTime += s.duration;
        expected.bestWpm = std::max(expected.bestWpm, s.wpm);
        wpmSum += static_cast<double>(s.wpm);
        accuracySum += s.accuracy;
        consistencySum += s.consistency;
        if (learn) {
            ++journey.sessions;
            journey.totalTime += s.duration;
            // The expectation is ten characters per unit of speed, so the learn session with speed
            // 42 adds 420.
            journey.totalChars += 10 * s.wpm;
            journey.bestWpm = std::max(journey.bestWpm, s.wpm);
        }
    }
    expected.practiceSessions = expected.totalSessions - expected.learnSessions;
    const auto n = static_cast<double>(expected.totalSessions);
    expected.avgWpm = wpmSum / n;
    expected.avgAccuracy = accuracySum / n;
    expected.avgConsistency = consistencySum / n;
    // These pin the fixture itself: a changed table fails here, before a query is blamed for it.
    ASSERT_EQ(expected.totalSessions, 18);
    ASSERT_EQ(expected.learnSessions, 10);

    f.read([&](Connection& c) {
        const auto stats = f.store->fetchSummaryStats(c);
        EXPECT_EQ(stats.totalSessions, 18);
        EXPECT_EQ(stats.learnSessions, 10);
        EXPECT_EQ(stats.practiceSessions, 8);
        // Sums and averages of doubles depend on the order of adding, so these comparisons allow a
        // few units in the last place.
        EXPECT_DOUBLE_EQ(stats.totalTime, expected.totalTime);
        EXPECT_EQ(stats.bestWpm, 70);
        EXPECT_DOUBLE_EQ(stats.avgWpm, expected.avgWpm);
        EXPECT_DOUBLE_EQ(stats.avgAccuracy, expected.avgAccuracy);
        EXPECT_DOUBLE_EQ(stats.avgConsistency, expected.avgConsistency);

        EXPECT_EQ(f.store->fetchLearnJourneyStats(c), journey);
        // The best speed of all sessions is 70, a practice session's, so a journey query that
        // forgot to filter would not give 42.
        EXPECT_EQ(journey.bestWpm, 42);

        // Cancelled rows count among the rows with a speed; every profile's
        // rows count in the table's total.
        EXPECT_EQ(f.store->fetchDiagnosticCounts(c), (SessionStore::DiagnosticDBCount{"default", 22, 20, 25}));
        EXPECT_TRUE(f.store->hasAnyCompletedSession(c));
    });
}

TEST(StatsQueries, DailyCountsAreLocalMidnightsAndSkipUnreadableRows)
{
    HistoryFixture f;
    auto counts = f.read([&](Connection& c) { return f.store->fetchDailyCounts(c, std::nullopt); });
    // Eleven days with completed sessions, and D+2 whose zero-speed session
    // the write path counted.
    EXPECT_EQ(counts.size(), 12);
    EXPECT_EQ(counts.value(kHistoryDay.startOfDay()), 4);
    EXPECT_EQ(counts.value(kHistoryDay.addDays(-5).startOfDay()), 3);
    EXPECT_EQ(counts.value(kHistoryDay.addDays(2).startOfDay()), 1);
    EXPECT_EQ(f.read([&](Connection& c) { return f.store->fetchDailyCounts(c, 2023); }), DailyCounts{});

    // The counts come from the dailyStats table, not from the sessions, so the damage is done
    // there. One row loses its date and the other its number, for kHistoryDay and the day before,
    // which leaves 10 of the 12 days.
    f.db->write([](Connection& c) {
        c.execute(QStringLiteral("UPDATE dailyStats SET date = 'garbage' WHERE id = 'default:2024-03-02'"));
        c.execute(QStringLiteral("UPDATE dailyStats SET sessionCount = 'many' WHERE id = 'default:2024-03-01'"));
    });
    counts = f.read([&](Connection& c) { return f.store->fetchDailyCounts(c, std::nullopt); });
    EXPECT_EQ(counts.size(), 10);
    EXPECT_FALSE(counts.contains(kHistoryDay.startOfDay()));
    EXPECT_FALSE(counts.contains(kHistoryDay.addDays(-1).startOfDay()));
}

TEST(StatsQueries, AYearRunsFromLocalNewYearToLocalNewYear)
{
    // The sessions lie on both sides of each New Year, one minute apart. 2024 must include its
    // first midnight and exclude the next one, which leaves two days. A filter on the UTC year
    // would go wrong away from UTC: in Berlin, midnight on 1 January 2024 is still 23:00 on 31
    // December in UTC.
    const auto s =
        storeWithSessionsAt({QDateTime(QDate(2023, 12, 31), QTime(23, 59)), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                             QDateTime(QDate(2024, 12, 31), QTime(23, 59)), QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
    s->db->read([&](Connection& c) {
        EXPECT_EQ(s->store->fetchDailyCounts(c, 2024).keys(),
                  (QList<QDateTime>{QDate(2024, 1, 1).startOfDay(), QDate(2024, 12, 31).startOfDay()}));
        EXPECT_EQ(s->store->fetchDailyCounts(c, std::nullopt).size(), 4);
    });
}

TEST(StatsQueries, CurrentStreakEndsOnTheReferenceDay)
{
    {
        // The eleven days with completed sessions run without a gap up to D+1. Seen from D the
        // last of them lies ahead, which gives 10. D+2 has an entry in the daily counts, yet the
        // streak must not grow by it.
        HistoryFixture f;
        EXPECT_EQ(f.store->currentStreakDays(fixtureDay(1)), 11);
        EXPECT_EQ(f.store->currentStreakDays(fixtureDay(0, QTime(0, 0))), 10);
        EXPECT_EQ(f.store->currentStreakDays(fixtureDay(2)), 11) << "the unfinished sessions of D+2 add no day";
    }
    const QDate today(2024, 6, 10);
    auto at = [&](int offset, QTime time) { return QDateTime(today.addDays(offset), time); };
    struct Case {
        const char* name;
        QList<QDateTime> sessions;  // local
        qint64 expected;
    };
    // Only calendar days matter, not the hours between sessions: 00:00 today and 23:59 yesterday
    // are a minute apart and make 2. With a gap, today and yesterday count and the session three
    // days back does not.
    const Case cases[] = {
        {"today and yesterday", {at(0, QTime(0, 0)), at(-1, QTime(23, 59))}, 2},
        // As the statistics window counts it: the run holds until today ends.
        {"yesterday and the day before", {at(-1, QTime(12, 0)), at(-2, QTime(12, 0))}, 2},
        {"a day after today", {at(0, QTime(8, 0)), at(1, QTime(8, 0))}, 1},
        {"three on one day", {at(0, QTime(8, 0)), at(0, QTime(9, 0)), at(0, QTime(23, 59))}, 1},
        {"a gap", {at(0, QTime(8, 0)), at(-1, QTime(8, 0)), at(-3, QTime(8, 0))}, 2},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = storeWithSessionsAt(c.sessions);
        EXPECT_EQ(s->store->currentStreakDays(at(0, QTime(12, 0)).toUTC()), c.expected);
    }
}

TEST(StatsQueries, ComputeStreaksCountsCalendarDays)
{
    auto may = [](std::initializer_list<int> days) {
        QList<QDate> dates;
        for (int d : days)
            dates.append(QDate(2024, 5, d));
        return countsOnDays(dates);
    };
    struct Case {
        const char* name;
        DailyCounts counts;
        QDate today;
        Streaks expected;
    };
    // Expected values are the current run, then the longest. With days 1, 2, 3 and 5, the 5th is
    // yesterday on the 6th, so the current run is 1 and the longest is 3; on the 7th it is two
    // days back and the current run is 0. Days after today count for neither: 4, 5, 6 seen from
    // the 5th give 2 and 2.
    const Case cases[] = {
        {"run ended yesterday", may({1, 2, 3, 5}), QDate(2024, 5, 6), {1, 3}},
        {"run ended three days ago", may({1, 2, 3, 5}), QDate(2024, 5, 8), {0, 3}},
        {"run ended two days ago", may({1, 2, 3, 5}), QDate(2024, 5, 7), {0, 3}},
        {"one day, today", may({6}), QDate(2024, 5, 6), {1, 1}},
        {"a day after today", may({4, 5, 6}), QDate(2024, 5, 5), {2, 2}},
        {"only days after today", may({7, 8}), QDate(2024, 5, 5), {0, 0}},
        {"across a month", countsOnDays({QDate(2024, 4, 30), QDate(2024, 5, 1)}), QDate(2024, 5, 1), {2, 2}},
        {"no days", {}, QDate(2024, 5, 1), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionStore::computeStreaks(c.counts, c.today), c.expected);
    }
}

// A day of 23 hours still follows the day before.
TEST(StatsQueries, ComputeStreaksAcrossADaylightSavingChange)
{
    // TZ holds for the whole process, and tzset() makes the C library read it again before the
    // dates below are turned into instants.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QList<QDate> days = {QDate(2024, 3, 30), QDate(2024, 3, 31), QDate(2024, 4, 1)};
    ASSERT_EQ(days[0].startOfDay().secsTo(days[2].startOfDay()), 47 * 3600) << "the local zone must follow TZ";
    // 31 March has 23 hours, so the two midnights around it are 82,800 seconds apart. Dividing by
    // 86,400 would give 0 whole days and break the run.
    EXPECT_EQ(SessionStore::computeStreaks(countsOnDays(days), QDate(2024, 4, 1)), (Streaks{3, 3}));
}

TEST(StatsQueries, SessionPointsNewestFirstWithoutUnreadableRows)
{
    HistoryFixture f;
    auto points = f.store->fetchSessionPoints();
    ASSERT_EQ(points.size(), 18);
    EXPECT_EQ(points.front(), (SessionStore::SessionPoint{f.date("P5"), 65, 96, 30}));
    EXPECT_EQ(points.back().date, f.date("L10"));

    // SQLite keeps a text it cannot convert even in a numeric column, so the reader meets a wrong
    // type. Each damaged row is left out whole, and 18 points become 16.
    f.setColumn(QStringLiteral("P1"), QStringLiteral("accuracy"), QStringLiteral("high"));
    f.setColumn(QStringLiteral("P2"), QStringLiteral("date"), QStringLiteral("yesterday"));
    points = f.store->fetchSessionPoints();
    EXPECT_EQ(points.size(), 16);
    for (const auto& point : points)
        EXPECT_NE(point.date, f.date("P1"));
}

TEST(StatsQueries, StatsSessionsNewestFirstWithDamageContained)
{
    HistoryFixture f;
    auto sessions = f.store->fetchStatsSessions();
    EXPECT_EQ(f.labelsOf(sessions), "P5 P4 P3 P2 P1 P6 L6 L5 P7 P8 L3 L2 L9 L1 L4 L7 L8 L10");

    const SessionResult& p5 = f.results.value(QStringLiteral("P5"));
    EXPECT_EQ(sessions.front(),
              (SessionStore::StatsSession{p5.id, p5.date, 65, 96, 88, 30, 30, "en_200", "en", "qwerty_en", std::nullopt,
                                          2, p5.errorsByCharacter, p5.correctByCharacter, p5.drilledLetters}));
    EXPECT_EQ(sessions.at(16).learnGroupIndex, std::nullopt) << "L8";
    EXPECT_EQ(sessions.at(15).learnGroupIndex, 11) << "L7";
    // The last row, L10, stays in the list although its three payloads read as empty.
    const auto& damaged = sessions.back();
    EXPECT_TRUE(damaged.errorsByCharacter.isEmpty());
    EXPECT_TRUE(damaged.correctByCharacter.isEmpty());
    EXPECT_TRUE(damaged.drilledLetters.isEmpty());

    // An id that is no UUID is listed under a new one on every read; a row
    // with a mistyped required column is left out.
    f.setColumn(QStringLiteral("P3"), QStringLiteral("id"), QStringLiteral("legacy-id"));
    f.setColumn(QStringLiteral("P4"), QStringLiteral("incorrectChars"), QStringLiteral("several"));
    sessions = f.store->fetchStatsSessions();
    // The second read shows that the replacement id is made anew each time, so it cannot be used
    // to find the row again. P4 is gone, which moves P3 to index 1; its speed of 70 shows that its
    // other columns were kept.
    const auto again = f.store->fetchStatsSessions();
    EXPECT_EQ(f.labelsOf(sessions), "P5 ? P2 P1 P6 L6 L5 P7 P8 L3 L2 L9 L1 L4 L7 L8 L10");
    EXPECT_FALSE(sessions.at(1).id.isNull());
    EXPECT_NE(sessions.at(1).id, again.at(1).id);
    EXPECT_EQ(sessions.at(1).wpm, 70);
}

TEST(StatsQueries, RowListsHoldTheNewest50000)
{
    StoreOnMemory s;
    // Rows 0 to 50,000, one minute apart, row 0 the oldest.
    s.db->write([](Connection& c) {
        c.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)\n"
            "INSERT INTO sessions (id, date, duration, targetDuration, wpm, rawWpm, cpm, accuracy, consistency,\n"
            "  correctChars, incorrectChars, extraChars, missedChars, language, layoutId, wordSetId,\n"
            "  punctuation, numbers, capitals, profileId)\n"
            "SELECT printf('00000000-0000-4000-8000-%012d', i),\n"
            "  strftime('%Y-%m-%d %H:%M:%S.000', '2020-01-01', '+' || i || ' minutes'),\n"
            "  60, 60, 50, 55, 250, 95, 80, 250, 2, 0, 0, 'en', 'qwerty_en', 'en_1k', 0, 0, 0, 'default' FROM n"));
    });
    // The table has 50,001 rows and the limit is 50,000, so exactly row 0 must fall out and row 1,
    // at 00:01, is the oldest left. A query that took the first 50,000 by age would lose row
    // 50,000 instead.
    const QDateTime oldestKept = QDateTime(QDate(2020, 1, 1), QTime(0, 1), Qt::UTC);
    const auto points = s.store->fetchSessionPoints();
    ASSERT_EQ(points.size(), 50000);
    EXPECT_EQ(points.back().date, oldestKept);
    const auto sessions = s.store->fetchStatsSessions();
    ASSERT_EQ(sessions.size(), 50000);
    EXPECT_EQ(sessions.back().date, oldestKept);
    EXPECT_EQ(sessions.front().id, QUuid(QStringLiteral("00000000-0000-4000-8000-000000050000")));
}

TEST(StatsQueries, AProfileWithoutCompletedSessionsGivesZeros)
{
    HistoryFixture f;
    f.store->setProfileId(QStringLiteral("nobody"));
    f.read([&](Connection& c) {
        EXPECT_EQ(f.store->fetchDailyCounts(c, std::nullopt), DailyCounts{});
        EXPECT_EQ(f.store->totalTimeOnDay(c, fixtureDay(0)), 0.0);
        EXPECT_EQ(f.store->sessionCountOnDay(c, fixtureDay(0)), 0);
        EXPECT_FALSE(f.store->hasAnyCompletedSession(c));
        EXPECT_EQ(f.store->fetchSummaryStats(c), SessionStore::SummaryStats{});
        EXPECT_EQ(f.store->fetchLearnJourneyStats(c), SessionStore::LearnJourneyStats{});
        // The last number covers the rows of all profiles, so it stays 25 for a profile that has
        // none.
        EXPECT_EQ(f.store->fetchDiagnosticCounts(c), (SessionStore::DiagnosticDBCount{"nobody", 0, 0, 25}));
    });
    EXPECT_EQ(f.store->currentStreakDays(fixtureDay(0)), 0);
    EXPECT_EQ(SessionStore::computeStreaks({}), Streaks{});
    EXPECT_TRUE(f.store->fetchSessionPoints().isEmpty());
    EXPECT_TRUE(f.store->fetchStatsSessions().isEmpty());

    // A cancelled and a zero-speed session are rows, not completed sessions.
    f.db->write([&](Connection& c) { f.store->ensureProfileRow(c); });
    SessionResult cancelled = resultAt(fixtureDate(fixtureSessions().front()));
    cancelled.cancelled = true;
    ASSERT_TRUE(f.store->saveSession(cancelled));
    ASSERT_TRUE(f.store->saveSession(resultAt(fixtureDate(fixtureSessions().front()), 0)));
    // Both new rows belong to this profile and only the cancelled one has a speed, which gives 2
    // and 1, and the table grows from 25 to 27. Neither row may reach the summary.
    f.read([&](Connection& c) {
        EXPECT_FALSE(f.store->hasAnyCompletedSession(c));
        EXPECT_EQ(f.store->fetchSummaryStats(c), SessionStore::SummaryStats{});
        EXPECT_EQ(f.store->fetchDiagnosticCounts(c), (SessionStore::DiagnosticDBCount{"nobody", 2, 1, 27}));
    });
    EXPECT_EQ(f.store->currentStreakDays(fixtureDay(0)), 0);
}

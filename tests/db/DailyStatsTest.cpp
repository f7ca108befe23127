/*
 * Checks the per-day totals kept in dailyStats, one row per profile and local calendar day, along
 * three routes: the incremental update that saveSession makes, recomputeDailyStats for one day and
 * profile, and rebuildDailyStats for the table. The tests save sessions into an in-memory store,
 * read a row back by its key of profile and date, and compare it with known numbers. The routes
 * differ on a session at zero speed. Session times are built as local time and passed on in UTC,
 * so the Tokyo keys hold only while the process runs in that zone; the daylight saving test sets
 * its own.
 */
#include "DbTestSupport.h"

#include "db/SessionStore.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Equality is exact even for the doubles, which works because the sessions used here give whole
// averages, such as 60 and 40 giving 50. A case with an uneven average would need a tolerance.
struct Day {
    QString profileId;
    QString date;  // stored form
    qint64 sessionCount, learnCount, practiceCount;
    double totalDuration;
    qint64 bestWpm;
    double avgWpm, avgAccuracy;
    friend bool operator==(const Day&, const Day&) = default;
};

std::ostream& operator<<(std::ostream& out, const Day& d)
{
    return out << d.profileId.toStdString() << ' ' << d.date.toStdString() << " n=" << d.sessionCount
               << " learn=" << d.learnCount << " practice=" << d.practiceCount << " dur=" << d.totalDuration
               << " best=" << d.bestWpm << " avg=" << d.avgWpm << " acc=" << d.avgAccuracy;
}

// Looks the row up by its id, profile and ISO date joined by a colon. An absent row gives nullopt,
// which compares unequal to a Day; uses of -> or * count on the row being there.
std::optional<Day> day(StoreOnMemory& s, const QString& key)
{
    const auto row = s.db->read(
        [&](Connection& c) { return c.fetchOne(QStringLiteral("SELECT * FROM dailyStats WHERE id = ?"), {key}); });
    if (!row)
        return std::nullopt;
    return Day{row->text(QStringLiteral("profileId")),        row->text(QStringLiteral("date")),
               row->integer(QStringLiteral("sessionCount")),  row->integer(QStringLiteral("learnCount")),
               row->integer(QStringLiteral("practiceCount")), row->real(QStringLiteral("totalDuration")),
               row->integer(QStringLiteral("bestWpm")),       row->real(QStringLiteral("avgWpm")),
               row->real(QStringLiteral("avgAccuracy"))};
}

qint64 days(StoreOnMemory& s)
{
    return s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats"));
}

// 2024-03-02 in Tokyo (UTC+9): local midnight is 15:00 UTC the day before.
QDateTime tokyo(int hour, int minute)
{
    // Qt::LocalTime takes the process zone: 9:00 in Tokyo becomes 00:00 UTC on 2 March, and
    // earlier hours fall on 1 March in UTC.
    return QDateTime(QDate(2024, 3, 2), QTime(hour, minute), Qt::LocalTime).toUTC();
}
const QString kKey = QStringLiteral("default:2024-03-02");
const QString kMidnight = QStringLiteral("2024-03-01 15:00:00.000");

void recompute(StoreOnMemory& s, const QDateTime& date, const QString& profile = QStringLiteral("default"))
{
    s.db->write([&](Connection& c) { s.store->recomputeDailyStats(date, profile, c); });
}

void rebuild(StoreOnMemory& s)
{
    s.db->write([&](Connection& c) { s.store->rebuildDailyStats(c); });
}

}  // namespace

TEST(DailyStats, SessionsOfADayAddUpBySpeedAccuracyAndMode)
{
    StoreOnMemory s;
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(9, 0), 60, QStringLiteral("en_1k"), 95)));
    EXPECT_EQ(day(s, kKey), (Day{"default", kMidnight, 1, 0, 1, 60, 60, 60, 95}));

    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(10, 0), 40, QStringLiteral("en_1k"), 85)));
    EXPECT_EQ(day(s, kKey), (Day{"default", kMidnight, 2, 0, 2, 120, 60, 50, 90}));

    // Only the learn session goes to learnCount; the custom one counts as practice. Speeds 60, 40,
    // 70 and 30 add up to 200, an average of 50, and accuracies 95, 85, 96 and 84 to 360, an
    // average of 90.
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(11, 0), 70, QStringLiteral("learn"), 96)));
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(12, 0), 30, QStringLiteral("custom_0F1E"), 84)));
    const Day incremental = *day(s, kKey);
    EXPECT_EQ(incremental, (Day{"default", kMidnight, 4, 1, 3, 240, 70, 50, 90}));

    // The other two operations agree on the same sessions.
    recompute(s, tokyo(23, 59));
    EXPECT_EQ(day(s, kKey), incremental);
    rebuild(s);
    EXPECT_EQ(day(s, kKey), incremental);
    EXPECT_EQ(days(s), 1);
}

TEST(DailyStats, ACancelledSessionChangesNothing)
{
    StoreOnMemory s;
    SessionResult cancelled = resultAt(tokyo(9, 0), 80);
    cancelled.cancelled = true;
    ASSERT_TRUE(s.store->saveSession(cancelled));
    EXPECT_EQ(days(s), 0);

    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(10, 0), 40)));
    const auto before = day(s, kKey);
    // A fresh id makes this a second stored row. The three rows in sessions at the end show that
    // cancelled sessions are kept there and left out only of the totals.
    cancelled.id = QUuid::createUuid();
    ASSERT_TRUE(s.store->saveSession(cancelled));
    EXPECT_EQ(day(s, kKey), before);
    recompute(s, tokyo(10, 0));
    EXPECT_EQ(day(s, kKey), before);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 3);
}

TEST(DailyStats, ASessionAtZeroSpeedIsCountedByTheUpdateAndDroppedByRecomputeAndRebuild)
{
    StoreOnMemory s;
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(9, 0), 0)));
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(10, 0), 50)));
    // The update averages 0 and 50 to 25 over two sessions; the recompute leaves the zero out and
    // gets 50 over one. With nothing but a zero session, the rebuild leaves no row.
    EXPECT_EQ(day(s, kKey)->sessionCount, 2);
    EXPECT_EQ(day(s, kKey)->avgWpm, 25);

    recompute(s, tokyo(9, 0));
    EXPECT_EQ(day(s, kKey)->sessionCount, 1);
    EXPECT_EQ(day(s, kKey)->avgWpm, 50);

    StoreOnMemory other;
    ASSERT_TRUE(other.store->saveSession(resultAt(tokyo(9, 0), 0)));
    rebuild(other);
    EXPECT_EQ(days(other), 0);
}

TEST(DailyStats, TwoProfilesOnOneDayHaveARowEach)
{
    StoreOnMemory s;
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(9, 0), 60)));
    // Later saves go to the profile set here, so the 60 stays under default and the 30 lands under
    // anna.
    s.store->setProfileId(QStringLiteral("anna"));
    s.db->write([&](Connection& c) { s.store->ensureProfileRow(c); });
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(9, 30), 30)));

    EXPECT_EQ(day(s, kKey)->bestWpm, 60);
    const auto anna = day(s, QStringLiteral("anna:2024-03-02"));
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->profileId, QStringLiteral("anna"));
    EXPECT_EQ(anna->sessionCount, 1);
    EXPECT_EQ(anna->bestWpm, 30);

    // Each operation keeps to its profile.
    rebuild(s);
    recompute(s, tokyo(9, 0), QStringLiteral("anna"));
    EXPECT_EQ(day(s, kKey)->bestWpm, 60);
    EXPECT_EQ(day(s, QStringLiteral("anna:2024-03-02"))->bestWpm, 30);
}

TEST(DailyStats, ASaveAfterARebuildUpdatesTheRebuiltRow)
{
    StoreOnMemory s;
    s.store->batchInsertSessions({resultAt(tokyo(8, 0), 60), resultAt(tokyo(22, 0), 40)}, 500);
    EXPECT_EQ(day(s, kKey)->sessionCount, 2);

    // The save has to carry on from the totals the batch insert left: 60 and 40 over two sessions,
    // then 80, make 180 / 3 = 60.
    ASSERT_TRUE(s.store->saveSession(resultAt(tokyo(23, 0), 80)));
    EXPECT_EQ(day(s, kKey), (Day{"default", kMidnight, 3, 0, 3, 180, 80, 60, 95}));
    EXPECT_EQ(days(s), 1);
}

// The suite runs with TZ=Asia/Tokyo: 00:30 local is 15:30 UTC the day before.
TEST(DailyStats, ASessionJustAfterLocalMidnightEastOfUtcCountsUnderItsLocalDay)
{
    const QDateTime early = tokyo(0, 30);
    ASSERT_EQ(early.toLocalTime().offsetFromUtc(), 9 * 3600) << "test needs TZ=Asia/Tokyo";
    ASSERT_EQ(early.date(), QDate(2024, 3, 1));

    StoreOnMemory s;
    const SessionResult r = resultAt(early, 55);
    ASSERT_TRUE(s.store->saveSession(r));
    const Day expected{"default", kMidnight, 1, 0, 1, 60, 55, 55, 95};
    EXPECT_EQ(day(s, kKey), expected);

    // Emptying the table makes the row come from the stored sessions alone; otherwise the one
    // written by the save would satisfy the check.
    s.db->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM dailyStats")); });
    recompute(s, early);
    EXPECT_EQ(day(s, kKey), expected);

    s.db->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM dailyStats")); });
    rebuild(s);
    EXPECT_EQ(day(s, kKey), expected);
    EXPECT_EQ(days(s), 1);
}

// Days of 25 and 23 hours: the day ends at the next local midnight, not 24
// hours after the start.
TEST(DailyStats, DaysAcrossADaylightSavingChangeEndAtTheNextLocalMidnight)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    struct Case {
        const char* name;
        QDate day;
        QDateTime inside, outside;  // local
    };
    // Built after the switch to Berlin so that the local times follow its rules. On 27 October
    // 23:30 is 24.5 hours after midnight, which a fixed 24-hour day would miss; on 1 April 00:30
    // is 23.5 hours after the previous midnight, which it would wrongly include.
    const Case cases[] = {
        {"autumn, 25 hours", QDate(2024, 10, 27), QDateTime(QDate(2024, 10, 27), QTime(23, 30)),
         QDateTime(QDate(2024, 10, 28), QTime(0, 30))},
        {"spring, 23 hours", QDate(2024, 3, 31), QDateTime(QDate(2024, 3, 31), QTime(23, 30)),
         QDateTime(QDate(2024, 4, 1), QTime(0, 30))},
    };
    ASSERT_EQ(cases[0].inside.offsetFromUtc(), 3600) << "test needs the local zone to follow TZ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreOnMemory s;
        ASSERT_TRUE(s.store->saveSession(resultAt(c.inside.toUTC(), 60)));
        ASSERT_TRUE(s.store->saveSession(resultAt(c.outside.toUTC(), 20)));
        const QString key = QStringLiteral("default:") + c.day.toString(Qt::ISODate);
        recompute(s, QDateTime(c.day, QTime(12, 0)).toUTC());
        ASSERT_TRUE(day(s, key));
        EXPECT_EQ(day(s, key)->sessionCount, 1);
        EXPECT_EQ(day(s, key)->bestWpm, 60);
        EXPECT_EQ(day(s, key)->date, DatabaseDate::toStored(c.day.startOfDay()));
        rebuild(s);
        EXPECT_EQ(day(s, key)->sessionCount, 1);
        EXPECT_EQ(days(s), 2);
    }
}

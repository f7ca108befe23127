// The calendar the statistics models are given.
#include "StatsTestSupport.h"

#include "platform/CalendarDays.h"

#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace tavlo;
using namespace tavlo::test;

TEST(Calendar, DaysAreCalendarDaysInTheZone)
{
    const Calendar calendar = mondayFirst();
    // 30 March and 26 October 2025 last 23 and 25 hours in Berlin.
    for (const auto& [day, hours] : {std::pair{QDate(2025, 3, 30), 23}, std::pair{QDate(2025, 10, 26), 25}}) {
        const QDateTime start = calendar.startOfDay(day);
        EXPECT_EQ(start, QDateTime(day, QTime(0, 0), berlin()));
        EXPECT_EQ(start.secsTo(calendar.addDays(start, 1)), hours * 3600);
        EXPECT_EQ(calendar.startOfDay(QDateTime(day, QTime(23, 30), berlin())), start);
    }
    // Twenty minutes apart, two days; an instant is judged in the zone.
    EXPECT_EQ(calendar.daysBetween(berlinTime(2025, 3, 29, 23, 50), berlinTime(2025, 3, 30, 0, 10)), 1);
    EXPECT_EQ(calendar.daysBetween(berlinTime(2025, 3, 1), berlinTime(2025, 4, 1)), 31);
    EXPECT_FALSE(calendar.daysBetween(QDateTime(), berlinTime(2025, 3, 1)).has_value());
    const QDateTime newYearUtc(QDate(2024, 12, 31), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(calendar.year(newYearUtc), 2025);
    EXPECT_EQ(calendar.startOfYear(2025), berlinTime(2025, 1, 1, 0));

    // Weeks start on the latest first weekday on or before the day.
    EXPECT_EQ(mondayFirst().weekStartDay(QDate(2025, 3, 9)), QDate(2025, 3, 3));    // a Sunday
    EXPECT_EQ(mondayFirst().weekStartDay(QDate(2025, 3, 10)), QDate(2025, 3, 10));  // a Monday
    EXPECT_EQ(sundayFirst().weekStartDay(QDate(2025, 3, 9)), QDate(2025, 3, 9));
    EXPECT_EQ(sundayFirst().weekStartDay(QDate(2025, 3, 15)), QDate(2025, 3, 9));  // a Saturday

    // The system's calendar follows TZ (the suite's is Berlin).
    EXPECT_EQ(Calendar::current().startOfDay(QDate(2025, 3, 30)), calendar.startOfDay(QDate(2025, 3, 30)));
}

TEST(Calendar, ManyDaysAtOnceAreTheDaysOfEachInstant)
{
    // Zones whose offsets move in ways a cached offset could get wrong:
    // summer time, half-hour and 45-minute shifts, a day skipped (Apia,
    // 30 December 2011), a fall-back at midnight (Santiago), summer time
    // paused for a month (Casablanca), and the years past 2037 that the zone
    // file gives as a rule (Qt 6.4 names no transition after the last listed
    // one when asked at that very moment).
    const char* const zones[] = {"Europe/Berlin",     "Australia/Lord_Howe", "Pacific/Apia",   "America/Santiago",
                                 "Africa/Casablanca", "America/St_Johns",    "Asia/Kathmandu", "Etc/UTC"};
    QList<QDateTime> sweep;
    for (int year : {2011, 2037, 2038}) {
        const QDateTime start(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
        // An odd step, so the instants fall at every minute of the hour.
        for (qint64 step = 0; step < 365 * 24 * 60; step += 331)
            sweep.append(start.addSecs(step * 60));
    }
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        const Calendar calendar(QTimeZone(name), Qt::Monday);
        ASSERT_TRUE(calendar.timeZone().isValid());
        // Each transition of the zone, a second before and after it.
        QList<QDateTime> instants = sweep;
        const auto transitions = calendar.timeZone().transitions(QDateTime(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC),
                                                                 QDateTime(QDate(2041, 1, 1), QTime(0, 0), Qt::UTC));
        for (const QTimeZone::OffsetData& transition : transitions) {
            for (int seconds : {-1, 0, 1})
                instants.append(transition.atUtc.addSecs(seconds));
        }
        std::sort(instants.begin(), instants.end());
        QList<QDateTime> shuffled = instants;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        for (const QList<QDateTime>* order : {&instants, &shuffled}) {
            CalendarDays days(calendar);
            qsizetype wrong = 0;
            for (const QDateTime& instant : *order) {
                if (days(instant) != calendar.dayOf(instant) && ++wrong < 4)
                    ADD_FAILURE() << instant.toString(Qt::ISODate).toStdString();
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    // A fixed offset and an invalid instant.
    const Calendar fixed(QTimeZone(-5 * 3600), Qt::Monday);
    CalendarDays days(fixed);
    EXPECT_EQ(days(QDateTime(QDate(2025, 3, 1), QTime(3, 0), Qt::UTC)), QDate(2025, 2, 28));
    EXPECT_EQ(days(QDateTime()), QDate());
}

#include "StatsTestSupport.h"

#include "stats/models/TrendsStore.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// A trends store on held tasks, reading a guarded session store; "now" is
// 1 June 2025, 09:00 in Berlin unless a test moves it.
struct TrendsFixture {
    GuardedStore s;
    ManualClock now{static_cast<double>(berlinTime(2025, 6, 1, 9).toSecsSinceEpoch())};
    HeldTasks tasks;
    SessionStore::DailyCounts activity;
    std::unique_ptr<TrendsStore> trends = makeStore();

    std::unique_ptr<TrendsStore> makeStore()
    {
        TrendsStore::Dependencies d;
        d.runner = &tasks.runner;
        d.clock = &now;
        d.calendar = &mondayFirst;
        return std::make_unique<TrendsStore>(std::move(d));
    }

    // Saved through the write path and counted in the activity map.
    QUuid saveAt(const QDateTime& date, qint64 wpm = 60, double accuracy = 100, double duration = 60)
    {
        SessionResult r = resultAt(date.toUTC(), wpm, QStringLiteral("en_1k"), accuracy);
        r.duration = duration;
        s.save(r);
        activity[mondayFirst().startOfDay(date)] += 1;
        return r.id;
    }

    void reload(TrendsPeriod period)
    {
        trends->setPeriod(period);
        trends->reload(*s.store, activity);
    }
    // Runs the job on a worker and hands its result to the GUI thread.
    void complete(size_t job)
    {
        tasks.runOnWorker(job);
        HeldTasks::deliver();
    }
};

}  // namespace

TEST(TrendsStore, OnlyTheLatestReloadApplies)
{
    TrendsFixture f;
    const QUuid mayFirst = f.saveAt(berlinTime(2025, 5, 1, 10));
    const QUuid maySecond = f.saveAt(berlinTime(2025, 5, 2, 10));
    f.s.seal();
    QSignalSpy versions(f.trends.get(), &TrendsStore::versionChanged);
    QSignalSpy sessions(f.trends.get(), &TrendsStore::sessionsChanged);

    f.reload(TrendsPeriod::week);
    f.reload(TrendsPeriod::day);
    EXPECT_TRUE(f.trends->isReloading());
    EXPECT_EQ(f.trends->version(), 2);
    EXPECT_EQ(versions.count(), 2);
    ASSERT_EQ(f.tasks.size(), 2u);
    EXPECT_EQ(f.tasks.priority(0), TaskPriority::utility);
    EXPECT_TRUE(f.trends->sessions().isEmpty());  // nothing until a task returns

    // The second (day) finishes first and applies; the first (week) was
    // cancelled before its worker took it: it reads nothing and lands nothing.
    f.complete(1);
    EXPECT_EQ(idsOf(f.trends->sessions()), QList<QUuid>{maySecond});
    EXPECT_EQ(idsOf(f.trends->prevSessions()), QList<QUuid>{mayFirst});
    const int readsBefore = f.s.reads.load();
    f.complete(0);
    EXPECT_EQ(f.s.reads.load(), readsBefore);
    EXPECT_EQ(idsOf(f.trends->sessions()), QList<QUuid>{maySecond});
    EXPECT_EQ(f.trends->calendarSpan(), 1);
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_FALSE(f.trends->isReloading());
}

TEST(TrendsStore, DestroyedWhileItsReloadRunsAppliesNothing)
{
    TrendsFixture f;
    f.saveAt(berlinTime(2025, 5, 1, 10));
    f.s.seal();
    f.reload(TrendsPeriod::week);
    bool applied = false;
    QObject::connect(f.trends.get(), &TrendsStore::sessionsChanged, [&] { applied = true; });
    f.trends.reset();
    f.complete(0);
    EXPECT_EQ(f.s.reads.load(), 0);  // cancelled before its worker took it
    EXPECT_FALSE(applied);
}

TEST(TrendsStore, WindowsOfThePeriodAndTheirFigures)
{
    TrendsFixture f;
    // Two-minute sessions at 4 wpm on 1 to 7 May (score 54 each), then one
    // minute ones at 60 wpm: two on 20 May, one on 25 May.
    for (int day = 1; day <= 7; ++day)
        f.saveAt(berlinTime(2025, 5, day, 10), 4, 94, 120);
    f.saveAt(berlinTime(2025, 5, 20, 10), 60, 98);
    f.saveAt(berlinTime(2025, 5, 20, 11), 60, 100);
    f.saveAt(berlinTime(2025, 5, 25, 10), 60, 100);
    f.s.seal();
    const double recentTime = 5 * 120 + 3 * 60;

    // Week: the last seven active days (3 May to 25 May) and the two before.
    f.reload(TrendsPeriod::week);
    f.complete(0);
    EXPECT_EQ(f.trends->sessions().size(), 8);
    EXPECT_EQ(f.trends->prevSessions().size(), 2);
    EXPECT_EQ(f.trends->calendarSpan(), 23);
    EXPECT_EQ(f.trends->prevCalendarSpan(), 2);
    EXPECT_TRUE(f.trends->avgSessions().isEmpty());
    EXPECT_EQ(f.trends->activeDays(), 7);
    EXPECT_DOUBLE_EQ(f.trends->totalTime(), recentTime);
    EXPECT_DOUBLE_EQ(f.trends->prevTotalTime(), 240);
    EXPECT_DOUBLE_EQ(f.trends->avgTimePerDay(), recentTime / 7);
    EXPECT_DOUBLE_EQ(f.trends->prevAvgTimePerDay(), 120);
    EXPECT_EQ(f.trends->rankLetter(), QStringLiteral("D"));  // the median score is 54

    // Day: the last active day, the one before, and the averaging windows
    // over the last seven active days and the two before them.
    f.reload(TrendsPeriod::day);
    f.complete(1);
    EXPECT_EQ(f.trends->sessions().size(), 1);
    EXPECT_EQ(f.trends->prevSessions().size(), 2);
    EXPECT_EQ(f.trends->calendarSpan(), 1);
    EXPECT_EQ(f.trends->avgSessions().size(), 8);
    EXPECT_EQ(f.trends->avgPrevSessions().size(), 2);
    EXPECT_EQ(f.trends->avgCalendarSpan(), 23);
    EXPECT_EQ(f.trends->avgPrevCalendarSpan(), 2);
    EXPECT_EQ(f.trends->avgActiveDays(), 7);
    EXPECT_DOUBLE_EQ(f.trends->avgTimePerDay(), recentTime / 7);
    EXPECT_DOUBLE_EQ(f.trends->prevAvgTimePerDay(), 120);
    EXPECT_DOUBLE_EQ(*f.trends->avgTimePerDayDelta(), recentTime / 7 - 120);
    EXPECT_FALSE(f.trends->rankLetter().has_value());
    EXPECT_FALSE(f.trends->scoreDelta().has_value());

    // Week again: the averaging lists and spans empty out.
    f.reload(TrendsPeriod::week);
    f.complete(2);
    EXPECT_TRUE(f.trends->avgSessions().isEmpty());
    EXPECT_TRUE(f.trends->avgPrevSessions().isEmpty());
    EXPECT_EQ(f.trends->avgCalendarSpan(), 0);
    EXPECT_EQ(f.trends->avgPrevCalendarSpan(), 0);
    EXPECT_EQ(f.s.reads.load(), 2 + 4 + 2);
}

TEST(TrendsStore, YearWindowTakesNowWhenTheTaskRuns)
{
    TrendsFixture f;
    f.saveAt(berlinTime(2025, 3, 1, 10));
    f.saveAt(berlinTime(2025, 12, 31, 23, 30));
    const QUuid newYear = f.saveAt(berlinTime(2026, 1, 1, 8));
    f.saveAt(berlinTime(2026, 1, 1, 11));  // after the moment of the task
    f.s.seal();
    f.reload(TrendsPeriod::year);
    f.now.set(static_cast<double>(berlinTime(2026, 1, 1, 10).toSecsSinceEpoch()));
    f.complete(0);
    EXPECT_EQ(idsOf(f.trends->sessions()), QList<QUuid>{newYear});
    EXPECT_EQ(f.trends->prevSessions().size(), 2);
    EXPECT_EQ(f.trends->calendarSpan(), 1);
    EXPECT_EQ(f.trends->prevCalendarSpan(), 365);
}

TEST(TrendsStore, FiguresAtTheirEdges)
{
    TrendsFixture f;
    // 10 May: scores 58, 70, 85. 20 May twice and 21 May once: 100 each.
    // All one minute long.
    f.saveAt(berlinTime(2025, 5, 10, 8), 4);
    f.saveAt(berlinTime(2025, 5, 10, 9), 20);
    f.saveAt(berlinTime(2025, 5, 10, 10), 40);
    f.saveAt(berlinTime(2025, 5, 20, 8), 60);
    f.saveAt(berlinTime(2025, 5, 20, 9), 60);
    f.saveAt(berlinTime(2025, 5, 21, 8), 60);
    f.s.seal();

    EXPECT_DOUBLE_EQ(f.trends->avgTimePerDay(), 0);
    EXPECT_FALSE(f.trends->avgTimePerDayDelta().has_value());
    EXPECT_FALSE(f.trends->rankLetter().has_value());
    EXPECT_FALSE(f.trends->scoreDelta().has_value());

    struct Case {
        const char* name;
        TrendsPeriod period;
        QList<int> activeMayDays;
        int failingRead;  // of this reload, 0 for none
        qsizetype sessions, prevSessions;
        double avgTimePerDay;
        std::optional<double> delta;
        std::optional<QString> rank;
        std::optional<qint64> scoreDelta;
    };
    const QList<int> eightDays = {10, 11, 12, 13, 14, 15, 16, 20};
    const Case cases[] = {
        {"three 60 s sessions on two days", TrendsPeriod::week, {20, 21}, 0, 3, 0, 90, {}, QStringLiteral("S"), {}},
        {"two current sessions", TrendsPeriod::week, {20}, 0, 2, 0, 120, {}, {}, {}},
        {"three previous, one current", TrendsPeriod::day, {10, 21}, 0, 1, 3, 120, {}, {}, 30},
        {"two previous", TrendsPeriod::day, {20, 21}, 0, 1, 2, 90, {}, {}, {}},
        {"previous window read", TrendsPeriod::week, eightDays, 0, 2, 3, 120, -60.0, {}, 30},
        {"previous window failing", TrendsPeriod::week, eightDays, 2, 2, 0, 120, {}, {}, {}},
    };
    size_t job = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionStore::DailyCounts activity;
        for (int day : c.activeMayDays)
            activity.insert(mondayFirst().startOfDay(berlinTime(2025, 5, day)), 1);
        f.trends->setPeriod(c.period);
        f.trends->reload(*f.s.store, activity);
        f.s.failingRead = c.failingRead ? f.s.reads.load() + c.failingRead : 0;
        f.complete(job++);
        EXPECT_EQ(f.trends->sessions().size(), c.sessions);
        EXPECT_EQ(f.trends->prevSessions().size(), c.prevSessions);
        EXPECT_DOUBLE_EQ(f.trends->avgTimePerDay(), c.avgTimePerDay);
        EXPECT_EQ(f.trends->avgTimePerDayDelta(), c.delta);
        EXPECT_EQ(f.trends->rankLetter(), c.rank);
        EXPECT_EQ(f.trends->scoreDelta(), c.scoreDelta);
    }
}

TEST(TrendsStore, NotificationsOfStoredAndDerivedProperties)
{
    TrendsFixture f;
    f.saveAt(berlinTime(2025, 5, 10, 8));
    f.s.seal();
    TrendsStore& trends = *f.trends;
    QSignalSpy derived(&trends, &TrendsStore::derivedFiguresChanged);
    QSignalSpy period(&trends, &TrendsStore::periodChanged);
    QSignalSpy sessions(&trends, &TrendsStore::sessionsChanged);
    QSignalSpy averaging(&trends, &TrendsStore::avgSessionsChanged);
    QSignalSpy span(&trends, &TrendsStore::calendarSpanChanged);

    trends.setPeriod(TrendsPeriod::month);  // the initial value
    EXPECT_EQ(period.count(), 0);
    EXPECT_EQ(derived.count(), 0);
    trends.setPeriod(TrendsPeriod::week);
    EXPECT_EQ(period.count(), 1);
    EXPECT_EQ(derived.count(), 1);

    // Every apply assigns the four lists, each notifying even when equal;
    // an equal span stays quiet.
    for (size_t job = 0; job < 2; ++job) {
        trends.reload(*f.s.store, f.activity);
        f.complete(job);
    }
    EXPECT_EQ(sessions.count(), 2);
    EXPECT_EQ(averaging.count(), 2);
    EXPECT_EQ(derived.count(), 1 + 2 * 4);
    EXPECT_EQ(span.count(), 1);

    // The derived figures are declared, read-only, with that signal.
    const QMetaObject* meta = trends.metaObject();
    for (const char* name : {"activeDays", "avgActiveDays", "totalTime", "prevTotalTime", "avgTimePerDay",
                             "prevAvgTimePerDay", "avgTimePerDayDelta", "rankLetter", "scoreDelta"}) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        ASSERT_TRUE(property.isValid()) << name;
        EXPECT_FALSE(property.isWritable()) << name;
        EXPECT_EQ(property.notifySignal().name(), QByteArray("derivedFiguresChanged")) << name;
    }
    EXPECT_EQ(trends.property("activeDays").toLongLong(), 1);
}

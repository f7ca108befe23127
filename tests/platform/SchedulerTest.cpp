/*
 * Checks scheduling on a clock moved by hand, where seconds pass without waiting, and then on a
 * real Qt event loop. ManualScheduler runs due items inside advance, and ScheduledItem is a handle
 * that replaces or cancels its one pending callback.
 */
#include "platform/Scheduler.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tavlo;

TEST(Scheduler, RunsDueItemsInOrderAndMovesTheClock)
{
    ManualClock clock(100.0);
    ManualScheduler scheduler(clock);
    std::vector<std::pair<int, double>> ran;
    scheduler.scheduleAfter(2.0, [&] { ran.push_back({2, clock.now()}); });
    scheduler.scheduleAfter(1.0, [&] { ran.push_back({1, clock.now()}); });
    scheduler.scheduleAfter(1.0, [&] { ran.push_back({11, clock.now()}); });  // tie: later second
    // From 100.0 this reaches 101.5. The two items due at 101.0 must see the clock at 101.0, not
    // at the end of the advance, and the one due at 102.0 stays pending.
    scheduler.advance(1.5);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], std::make_pair(1, 101.0));
    EXPECT_EQ(ran[1], std::make_pair(11, 101.0));
    EXPECT_DOUBLE_EQ(clock.now(), 101.5);
    scheduler.advance(0.5);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[2], std::make_pair(2, 102.0));
}

TEST(Scheduler, CancelledItemNeverRuns)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int runs = 0;
    auto id = scheduler.scheduleAfter(1.0, [&] { ++runs; });
    scheduler.cancel(id);
    scheduler.cancel(id);  // twice is harmless
    scheduler.advance(10);
    EXPECT_EQ(runs, 0);

    ScheduledItem item(scheduler);
    item.schedule(1.0, [&] { ++runs; });
    item.cancel();
    EXPECT_FALSE(item.isPending());
    scheduler.advance(10);
    EXPECT_EQ(runs, 0);

    {
        ScheduledItem scoped(scheduler);
        scoped.schedule(1.0, [&] { ++runs; });
    }  // destroying the handle cancels
    scheduler.advance(10);
    EXPECT_EQ(runs, 0);
    // Cancelled items are gone from the scheduler, not just skipped when their time comes.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(Scheduler, RescheduledItemRunsOnceAtTheNewTime)
{
    ManualClock clock(0.0);
    ManualScheduler scheduler(clock);
    ScheduledItem item(scheduler);
    std::vector<double> times;
    item.schedule(0.5, [&] { times.push_back(clock.now()); });
    scheduler.advance(0.1);
    item.schedule(0.5, [&] { times.push_back(clock.now()); });
    // The clock is now at 0.55, past the first due time of 0.5 and short of the new one, 0.1 + 0.5
    // = 0.6, so a first callback left in place would show here.
    scheduler.advance(0.45);
    EXPECT_TRUE(times.empty());
    scheduler.advance(10);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_DOUBLE_EQ(times[0], 0.6);
    EXPECT_FALSE(item.isPending());
}

TEST(Scheduler, ChainOfOneSecondTicksRunsWithoutWaiting)
{
    // The shape of a session clock: each tick schedules the next through the
    // same handle until the time is up.
    ManualClock clock(0.0);
    ManualScheduler scheduler(clock);
    ScheduledItem tick(scheduler);
    std::vector<int> remaining;
    int left = 15;
    // The callback captures itself by reference and reschedules the handle that is running it, so
    // step must outlive the advance.
    std::function<void()> step = [&] {
        remaining.push_back(--left);
        if (left > 0)
            tick.schedule(1.0, step);
    };
    tick.schedule(1.0, step);
    // One advance also runs items scheduled while it is under way: ticks at 1 to 15, after which
    // the clock still goes on to 100.
    scheduler.advance(100);
    ASSERT_EQ(remaining.size(), 15u);
    EXPECT_EQ(remaining.front(), 14);
    EXPECT_EQ(remaining.back(), 0);
    EXPECT_DOUBLE_EQ(clock.now(), 100.0);
}

TEST(Scheduler, QtSchedulerRunsOnTheGuiThreadAndHonoursCancel)
{
    QtScheduler scheduler;
    QEventLoop loop;
    std::vector<int> ran;
    auto cancelled = scheduler.scheduleAfter(0, [&] { ran.push_back(0); });
    scheduler.cancel(cancelled);
    std::thread::id ranOn;
    // Scheduled from another thread; must still run on this (the GUI) thread.
    std::thread([&] {
        scheduler.scheduleAfter(0.001, [&] {
            ranOn = std::this_thread::get_id();
            ran.push_back(1);
            loop.quit();
        });
    }).join();
    // If the item never arrives, the loop ends here and the checks below fail instead of hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // guard, not a wait
    loop.exec();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

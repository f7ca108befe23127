/*
 * Follows a result from a worker back to the thread of its owner. Work runs on the pool or in a
 * held queue, its result is posted to the owner, and the handle can wait for it, collect it early,
 * cancel it or let it go. Delivery happens at most once, whichever path gets there first. Held
 * jobs fix the order of events where the pool would leave it to chance, and the last tests put
 * real threads under load.
 */
#include "platform/Background.h"
#include "support/LogCapture.h"
#include "support/PoolSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

using namespace tavlo;

namespace {

// Holds every job until the test runs it, on the test's own thread.
struct HeldJobs {
    std::vector<std::function<void()>> jobs;
    WorkRunner runner()
    {
        // The runner captures this object, so it must outlive every runner it hands out.
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runAll()
    {
        // Empties the list before running it: a job that queues another does not disturb the loop,
        // and a second call repeats nothing.
        for (auto& job : std::exchange(jobs, {}))
            job();
    }
};

}  // namespace

TEST(BackgroundTask, DeliversOnTheOwnersThreadAndWaitReturnsAfterDelivery)
{
    QObject owner;
    std::thread::id workedOn;
    std::thread::id doneOn;
    std::vector<int> delivered;
    // A move-only result reaches `done` whole.
    BackgroundTask task = startBackgroundTask(
        sharedPool(), &owner,
        [&] {
            workedOn = std::this_thread::get_id();
            return std::make_unique<int>(42);
        },
        [&](std::unique_ptr<int> value) {
            doneOn = std::this_thread::get_id();
            delivered.push_back(*value);
        });
    // The wait hands the result over itself, on the calling thread, without an event loop.
    task.wait();
    EXPECT_EQ(delivered, std::vector<int>{42});
    EXPECT_NE(workedOn, std::this_thread::get_id());
    EXPECT_EQ(doneOn, std::this_thread::get_id());
    QCoreApplication::processEvents();  // the posted delivery finds nothing left
    EXPECT_EQ(delivered, std::vector<int>{42});

    // A void work delivers once too.
    int voidDone = 0;
    BackgroundTask plain = startBackgroundTask(
        sharedPool(), &owner, [] {}, [&] { ++voidDone; });
    // Waiting on the pool, unlike waiting on the handle, only proves that the work ended; the
    // result stays posted until events are processed.
    sharedPool().waitForDone();
    EXPECT_EQ(voidDone, 0);  // not before the owner's thread looks
    QCoreApplication::processEvents();
    EXPECT_EQ(voidDone, 1);
}

TEST(BackgroundTask, OnlyALiveOwnerWithALiveHandleGetsTheResult)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing and get
        // what they act on as arguments.
        void (*interfere)(std::unique_ptr<QObject>& owner, BackgroundTask& task);
        bool delivered;
    };
    const Case cases[] = {
        {"nothing happens", [](auto&, auto&) {}, true},
        {"handle destroyed", [](auto&, BackgroundTask& task) { task = BackgroundTask(); }, false},
        {"handle cancelled", [](auto&, BackgroundTask& task) { task.cancel(); }, false},
        {"owner destroyed", [](std::unique_ptr<QObject>& owner, auto&) { owner.reset(); }, false},
        {"handle detached", [](auto&, BackgroundTask& task) { task.detach(); }, true},
        {"detached, then owner destroyed",
         [](std::unique_ptr<QObject>& owner, BackgroundTask& task) {
             task.detach();
             owner.reset();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice. This half interferes while the job is still held, the second one
        // after the work has ended but before its result is delivered.
        HeldJobs held;
        auto owner = std::make_unique<QObject>();
        int results = 0;
        BackgroundTask task = startBackgroundTask(
            held.runner(), owner.get(), [] { return 7; }, [&](int value) { results += value; });
        // Before the work ends and after it, before the owner's thread looks.
        c.interfere(owner, task);
        held.runAll();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(results, c.delivered ? 7 : 0);

        HeldJobs late;
        owner = std::make_unique<QObject>();
        results = 0;
        // Assigning over the old handle is harmless here, as the first half has already been
        // checked.
        task = startBackgroundTask(
            late.runner(), owner.get(), [] { return 7; }, [&](int value) { results += value; });
        late.runAll();
        c.interfere(owner, task);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(results, c.delivered ? 7 : 0);
    }
}

// The quit's hand-back, once the event loop has stopped.
TEST(BackgroundTask, DeliverIfEndedHandsBackAnEndedWorkOnceWithoutWaiting)
{
    QObject owner;
    HeldJobs held;
    int results = 0;
    BackgroundTask task = startBackgroundTask(
        held.runner(), &owner, [] { return 7; }, [&](int value) { results += value; });
    EXPECT_FALSE(task.deliverIfEnded());  // still to run: nothing waited for
    // The work has ended and its delivery is posted but not processed, which is the state the next
    // call collects from.
    held.runAll();
    EXPECT_TRUE(task.deliverIfEnded());
    EXPECT_EQ(results, 7);
    QCoreApplication::sendPostedEvents();  // the posted delivery finds nothing left
    EXPECT_EQ(results, 7);

    BackgroundTask cancelled = startBackgroundTask(
        held.runner(), &owner, [] { return 7; }, [&](int value) { results += value; });
    held.runAll();
    // Cancelled between the end of the work and its delivery: a result that exists is still
    // withheld, so the total stays at 7.
    cancelled.cancel();
    EXPECT_FALSE(cancelled.deliverIfEnded());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(results, 7);
}

TEST(BackgroundTask, ThrowingWorkDeliversNothingAndDoesNotBlockWait)
{
    QObject owner;
    bool done = false;
    BackgroundTask task = startBackgroundTask(
        sharedPool(), &owner, []() -> int { throw std::runtime_error("no"); }, [&](int) { done = true; });
    // Returns although there will never be a result, and the exception does not reach this thread.
    task.wait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
}

TEST(BackgroundTask, OwnerOffTheGuiThreadGetsNothingButTheWorkRuns)
{
    QThread thread;
    QObject owner;
    // The owner now belongs to a thread that is never started, so no event loop there could run a
    // delivery.
    owner.moveToThread(&thread);
    std::atomic<bool> worked{false};
    bool done = false;
    test::LogCapture log;
    BackgroundTask task = startBackgroundTask(
        sharedPool(), &owner, [&] { worked = true; }, [&] { done = true; });
    task.wait();
    QCoreApplication::processEvents();
    EXPECT_TRUE(worked);
    EXPECT_FALSE(done);
    // The dropped result leaves exactly one line in the log.
    EXPECT_EQ(log.lines(QStringLiteral("com.tavlo.Background")).size(), 1);
}

// The context is destroyed on its own thread while the worker hands the
// result back: the result must never reach it, and nothing may touch the
// destroyed object.
TEST(BackgroundHandBack, ContextDestroyedWhileItsWorkRunsNeverGetsDone)
{
    int done = 0;
    for (int round = 0; round < 2000; ++round) {
        auto* context = new QObject;
        // Holds the worker until count_down, so in even rounds the context is surely gone before
        // the work returns.
        std::latch release(1);
        runInBackgroundThen(
            context,
            [&release] {
                release.wait();
                return 1;
            },
            [&](int value) { done += value; });
        if (round % 2 == 0) {
            delete context;
            release.count_down();
        } else {
            // Races the worker's hand-back, landing at a different point of
            // it each round.
            release.count_down();
            // Volatile keeps the compiler from removing the empty loop. The delay grows with the
            // round, from 200 steps at round 1 to 12,600 at round 63, and then starts over.
            [[maybe_unused]] volatile int spin = 0;
            for (int i = 0; i < (round % 64) * 200; ++i)
                spin = i;
            delete context;
        }
        // The worker uses the latch of this round, so it must finish before the latch goes out of
        // scope. Processing events then flushes out any delivery wrongly left behind.
        sharedPool().waitForDone();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(done, 0);
}

TEST(PoolNestedWait, ParallelItemsRunFromJobsFillingASmallPool)
{
    std::vector<int> items(64);
    std::iota(items.begin(), items.end(), 1);
    for (const test::SmallPool& small : test::kSmallPools) {
        SCOPED_TRACE(testing::Message() << small.threads << " threads, " << small.jobs << " jobs");
        std::atomic<int> sum{0};
        std::atomic<int> nestedSum{0};
        // Each job occupies a pool thread while it waits for its items. Were the items queued on
        // that same full pool, none could start and the jobs would wait forever.
        EXPECT_TRUE(test::finishOnSmallPool(small.threads, small.jobs, [&] {
            forEachInParallel(items, [&](int item) {
                sum += item;
                // A level deeper, still on pools of their own.
                forEachInParallel(std::vector<int>{item, item}, [&](int inner) { nestedSum += inner; });
            });
        }));
        // The items 1 to 64 add up to 2080 for each job. Every item is added twice one level down,
        // which makes 4160.
        EXPECT_EQ(sum.load(), small.jobs * 64 * 65 / 2);
        EXPECT_EQ(nestedSum.load(), small.jobs * 64 * 65);
    }
}

/*
 * Checks that a SerialQueue runs its items one at a time and in order, whether they come from
 * async, sync or a delay, and that results of background work return to the GUI thread. The tests
 * fill plain local variables from queue items and read them after drain or sync has returned,
 * which is what makes the unlocked access sound. Delays use a hand-moved scheduler, so a delayed
 * item needs two steps to run: advance hands it to the queue, and drain waits for it.
 */
#include "platform/SerialQueue.h"
#include "platform/Background.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tavlo;

TEST(SerialQueue, KeepsOrderAcrossAThousandItemsFromSeveralThreads)
{
    SerialQueue queue(QStringLiteral("com.tavlo.test.order"));
    std::vector<int> seen;
    for (int i = 0; i < 1000; ++i)
        queue.async([&seen, i] { seen.push_back(i); });
    queue.drain();
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(seen[i], i);

    // Items from one producer stay in that producer's order, and never overlap.
    std::atomic<int> running{0};
    // Each item raises running on entry and lowers it on exit. fetch_add gives the value before
    // the addition, so anything but 0 means another item was still inside.
    std::atomic<bool> overlapped{false};
    std::vector<std::vector<int>> perProducer(4);
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 250; ++i)
                queue.async([&, p, i] {
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    // The vectors have no lock of their own; they rely on the queue never running
                    // two items at once.
                    perProducer[p].push_back(i);
                    running.fetch_sub(1);
                });
        });
    }
    // The producers must finish first, or the drain could return before their last items were
    // queued.
    for (auto& t : producers)
        t.join();
    queue.drain();
    EXPECT_FALSE(overlapped);
    for (const auto& items : perProducer) {
        ASSERT_EQ(items.size(), 250u);
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    }
}

TEST(SerialQueue, SyncFromInsideTheQueueRunsInline)
{
    SerialQueue queue(QStringLiteral("com.tavlo.test.inline"));
    bool innerRan = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // Waiting here for the queue's own thread would never end, as that thread is busy with the
        // outer item; so a nested sync has to run in place.
        queue.sync([&] { innerRan = true; });
    });
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, SyncPassesExceptionsAndTheQueueGoesOn)
{
    SerialQueue queue(QStringLiteral("com.tavlo.test.throw"));
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // An async item has no caller to receive its exception, so the queue must swallow it and still
    // run the next item.
    queue.async([] { throw std::runtime_error("ignored"); });
    int after = 0;
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

TEST(SerialQueue, DelayedItemsRunAfterTheDelayUnlessCancelled)
{
    ManualClock clock(0);
    ManualScheduler scheduler(clock);
    SerialQueue queue(QStringLiteral("com.tavlo.test.delay"));
    std::vector<int> ran;
    auto kept = queue.asyncAfter(scheduler, 0.5, [&] { ran.push_back(1); });
    auto dropped = queue.asyncAfter(scheduler, 0.5, [&] { ran.push_back(2); });
    dropped.cancel();
    scheduler.advance(0.4);
    queue.drain();
    EXPECT_TRUE(ran.empty());
    scheduler.advance(0.1);
    queue.drain();
    EXPECT_EQ(ran, std::vector<int>{1});

    // Cancelled after it was handed to the queue but before it started.
    std::promise<void> gate;
    // The lambda below captures the future by value and may be copied, which a shared future
    // allows and a plain one does not.
    auto gateFuture = gate.get_future().share();
    queue.async([gateFuture] { gateFuture.wait(); });
    auto late = queue.asyncAfter(scheduler, 0.1, [&] { ran.push_back(3); });
    scheduler.advance(0.1);  // now enqueued behind the gate
    // The gate item still blocks the queue, so the cancel surely lands before the late item can
    // start. Opening the gate first would make this a race.
    late.cancel();
    gate.set_value();
    queue.drain();
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(SerialQueue, NamedQueuesAreSharedPerLabel)
{
    auto& a = SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce"));
    auto& b = SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce"));
    auto& c = SerialQueue::named(QStringLiteral("com.tavlo.profile.load"));
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &c);
    EXPECT_EQ(c.label(), QStringLiteral("com.tavlo.profile.load"));
}

TEST(SerialQueue, BackgroundResultComesBackOnTheGuiThreadAndStaleOnesAreDropped)
{
    QObject context;
    GenerationGuard guard;
    QEventLoop loop;
    std::vector<int> accepted;
    // Both tokens are drawn before any work starts, so the first is already out of date whichever
    // result arrives first.
    const auto stale = guard.next();
    const auto fresh = guard.next();
    std::thread::id doneOn;
    for (auto token : {stale, fresh}) {
        runInBackgroundThen(
            &context, [token] { return static_cast<int>(token); },
            [&, token](int value) {
                doneOn = std::this_thread::get_id();
                if (guard.isCurrent(token))
                    accepted.push_back(value);
                // The loop ends on the fresh result alone; the stale one may come before it or
                // still be on its way.
                if (token == fresh)
                    loop.quit();
            });
    }
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // Let the other result finish too, so no pool thread outlives the app.
    QThreadPool::globalInstance()->waitForDone();
    // A stale result that finished late may still wait as an event. Delivering it now gives the
    // guard the chance to turn it down before the locals it refers to are gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(accepted, std::vector<int>{static_cast<int>(fresh)});
    EXPECT_EQ(doneOn, std::this_thread::get_id());
}

TEST(DrainAllQueues, RunsWhatIsQueuedOnEveryNamedQueueInCreationOrder)
{
    // The order of these two lines sets the creation order the test depends on.
    auto& first = SerialQueue::named(QStringLiteral("com.tavlo.test.first"));
    auto& second = SerialQueue::named(QStringLiteral("com.tavlo.test.second"));
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> firstRan{false};
    std::atomic<bool> handedOnRan{false};
    // Held on the first queue, then handing work to the second: drained in
    // creation order, the second queue's drain comes after it.
    first.async([&, opened] {
        opened.wait();
        firstRan = true;
        second.async([&] { handedOnRan = true; });
    });
    // The gate is opened from another thread because drainAll blocks this one while the first
    // queue waits.
    std::thread opener([&] { gate.set_value(); });
    SerialQueue::drainAll();
    opener.join();
    EXPECT_TRUE(firstRan);
    EXPECT_TRUE(handedOnRan);
}

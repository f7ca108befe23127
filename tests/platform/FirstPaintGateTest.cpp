// Work queued at the back of the shared pool waits for the first paint of a
// window, or for the fallback when nothing paints; other work never waits.
#include "platform/FirstPaintGate.h"
#include "platform/Background.h"
#include "support/WorkClock.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tavlo;

namespace {

constexpr int kNeverMilliseconds = 600'000;

// Counts the jobs that have run; each job adds its own bit.
struct Ran {
    std::atomic<int> bits{0};
    std::function<void()> job(int bit)
    {
        return [this, bit] { bits.fetch_or(1 << bit); };
    }
    bool has(int bit) const { return (bits.load() & (1 << bit)) != 0; }
};

// The gate left open, whatever a test did.
struct GateGuard {
    ~GateGuard()
    {
        FirstPaintGate::open();
        sharedPool().waitForDone();
    }
};

}  // namespace

TEST(FirstPaintGate, BackWorkWaitsForTheFirstPaintWhileOtherWorkRunsAtOnce)
{
    GateGuard guard;
    QThreadPool ownPool;
    Ran ran;
    FirstPaintGate::close(kNeverMilliseconds);
    onPool(sharedPool(), QueueOrder::back)(ran.job(0));
    std::thread([&] { onPool(sharedPool(), QueueOrder::back)(ran.job(1)); }).join();
    onPool(sharedPool(), QueueOrder::normal)(ran.job(2));
    onPool(sharedPool(), QueueOrder::front)(ran.job(3));
    onPool(ownPool, QueueOrder::back)(ran.job(4));
    ownPool.waitForDone();
    sharedPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.has(2) && ran.has(3) && ran.has(4));
    EXPECT_FALSE(ran.has(0) || ran.has(1)) << "back work ran before any paint";
    EXPECT_TRUE(FirstPaintGate::isClosed());

    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::busyBoundMs(std::chrono::seconds(5))));
    ASSERT_TRUE(test::waitUntil([] { return !FirstPaintGate::isClosed(); }, std::chrono::seconds(10)));
    sharedPool().waitForDone();
    EXPECT_TRUE(ran.has(0) && ran.has(1));
    // Open, the gate holds nothing more.
    onPool(sharedPool(), QueueOrder::back)(ran.job(5));
    sharedPool().waitForDone();
    EXPECT_TRUE(ran.has(5));
}

TEST(FirstPaintGate, WithNothingPaintedTheFallbackLetsTheWorkGo)
{
    GateGuard guard;
    Ran ran;
    FirstPaintGate::close(kNeverMilliseconds);
    // A later closing supersedes the first: its own fallback decides.
    FirstPaintGate::close(50);
    onPool(sharedPool(), QueueOrder::back)(ran.job(0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.has(0));
    ASSERT_TRUE(test::waitUntil([] { return !FirstPaintGate::isClosed(); }, std::chrono::seconds(10)));
    sharedPool().waitForDone();
    EXPECT_TRUE(ran.has(0));
}

TEST(FirstPaintGate, WaitingForHeldWorkLetsItRunRatherThanHang)
{
    GateGuard guard;
    QObject owner;
    bool delivered = false;
    FirstPaintGate::close(kNeverMilliseconds);
    BackgroundTask task = startBackgroundTask(
        sharedPool(), &owner, [] { return 7; }, [&](int value) { delivered = value == 7; }, QueueOrder::back);
    task.wait();
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(FirstPaintGate::isClosed());
}

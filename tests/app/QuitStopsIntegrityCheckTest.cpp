// A quit while the weekly integrity check reads a big database on the
// database queue: the quit stops it instead of waiting for its end.
#include "AppTestSupport.h"
#include "db/DatabaseQueue.h"
#include "platform/UserDefaults.h"
#include "support/IntegrityProbe.h"
#include "support/WorkClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace tavlo;
using namespace tavlo::test;

namespace {

constexpr int kRows = 20'000;

TEST(QuitStopsIntegrityCheck, QuittingStopsACheckRunningOnTheDatabaseQueue)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    IntegrityProbe probe;
    probe.fill(folder.filePath(QStringLiteral("tavlo.db")), kRows);
    UserDefaults defaults;
    ManualClock clock{1'700'000'000.0};
    DatabaseHealth health{defaults};
    DatabaseManager manager({.folder = folder.path(),
                             .temporaryFolder = folder.filePath(QStringLiteral("tmp")),
                             .defaults = &defaults,
                             .clock = &clock,
                             .executor = onPool(DatabaseQueue::pool(), QueueOrder::back),
                             .opener = probe.opener(),
                             .moveFile = {},
                             .health = &health});
    DatabaseQueue::pool().waitForDone();  // the compaction

    // The check holds at its first row until the quit asks it to stop, so the
    // quit finds it running, and no scheduling of the machine lets it read on
    // before the request. A quit that never asks (or asks only after waiting
    // for the queue) lets it go on after a bound, to read every row.
    std::mutex mutex;
    std::condition_variable stopAsked;
    bool asked = false;

    FakeStartup fake;
    TavloAppServices services = fake.services();
    services.stopDatabaseChecks = [&] {
        manager.stopIntegrityCheck();
        {
            std::lock_guard lock(mutex);
            asked = true;
        }
        stopAsked.notify_all();
    };
    TavloApp app(services);

    probe.arm(1, [&] {
        std::unique_lock lock(mutex);
        stopAsked.wait_for(lock, std::chrono::milliseconds(test::busyBoundMs(std::chrono::seconds(10))),
                           [&] { return asked; });
    });
    manager.scheduleWeeklyIntegrityCheck();
    probe.waitForCalls(1);
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    // The quit waited for the database queue; the check ended near where it was.
    const int read = probe.calls();
    EXPECT_LT(read, kRows / 2);
    EXPECT_FALSE(defaults.contains(QStringLiteral("tavlo.db.lastFullCheckAt")));
    DatabaseQueue::pool().waitForDone();
    EXPECT_EQ(probe.calls(), read);
}

}  // namespace

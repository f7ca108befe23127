// The weekly integrity check reads the whole database; a quit while it runs
// stops it at once, and a later launch runs it again.
#include "DbTestSupport.h"
#include "support/IntegrityProbe.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

constexpr int kRows = 20'000;

TEST(QuitStopsIntegrityCheck, AStopEndsTheCheckWhereItIsAndALaterLaunchRunsItAgain)
{
    struct Case {
        const char* name;
        int stopAtRow;  // 0: before the queued check starts
    };
    const Case cases[] = {{"queued", 0}, {"running", 100}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DbFixture f;
        IntegrityProbe probe;
        probe.fill(f.dbPath(), kRows);
        DeferredExecutor background;
        DatabaseManager::Dependencies dependencies = f.dependencies(background.executor());
        dependencies.opener = probe.opener();
        {
            DatabaseManager manager(dependencies);
            background.tasks.clear();  // the compaction
            f.diagnostics.clear();
            probe.arm(k.stopAtRow, [&manager] { manager.stopIntegrityCheck(); });
            manager.scheduleWeeklyIntegrityCheck();
            ASSERT_EQ(background.tasks.size(), 1u);
            if (k.stopAtRow == 0)
                manager.stopIntegrityCheck();
            background.runAll();
            QCoreApplication::sendPostedEvents();
            // It read on to its next progress poll at most, not through the table.
            EXPECT_GE(probe.calls(), k.stopAtRow);
            EXPECT_LT(probe.calls(), k.stopAtRow + 1000);
            // Neither a pass nor an incident.
            EXPECT_FALSE(f.defaults.contains(QStringLiteral("tavlo.db.lastFullCheckAt")));
            EXPECT_FALSE(f.health.pendingIncident());
            EXPECT_EQ(f.dbEvents(QStringLiteral("integrity")), 0);

            // Stopped for the rest of the process: no check reads again.
            probe.disarm();
            manager.scheduleWeeklyIntegrityCheck();
            background.runAll();
            EXPECT_EQ(probe.calls(), 0);
        }

        // The next launch checks every row and records the pass.
        DatabaseManager later(dependencies);
        background.tasks.clear();
        probe.disarm();
        later.scheduleWeeklyIntegrityCheck();
        background.runAll();
        EXPECT_EQ(probe.calls(), kRows);
        EXPECT_EQ(f.defaults.date(QStringLiteral("tavlo.db.lastFullCheckAt")), f.clock.nowDate());
        EXPECT_EQ(f.dbEvents(QStringLiteral("integrity")), 1);
    }
}

}  // namespace

// A session finished after a restore, before the relaunch, is not kept, as
// the relaunch alert says; it raises no "empty database" incident. A real
// failure still does.
#include "DbTestSupport.h"

#include "db/Connection.h"
#include "db/DatabasePool.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

void turnEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(RestorePendingRelaunch, ASessionAfterARestoreRaisesNoIncident)
{
    StoreOnMemory s;
    s.db->suspendWrites(QStringLiteral("The history database was replaced by a restore."));
    SessionResult first = SessionResult::sample();
    first.id = QUuid::createUuid();
    EXPECT_FALSE(s.store->saveSession(first));
    turnEvents();
    EXPECT_EQ(s.health.pendingIncident(), std::nullopt);

    // With writes going again, a save that fails for a real reason is shown.
    s.db->resumeWrites();
    s.db->write([](Connection& c) {
        c.execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON sessions BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    SessionResult second = SessionResult::sample();
    second.id = QUuid::createUuid();
    EXPECT_FALSE(s.store->saveSession(second));
    turnEvents();
    ASSERT_TRUE(s.health.pendingIncident());
    EXPECT_TRUE(s.health.pendingIncident()->reason.startsWith(QStringLiteral("A session could not be saved: ")));
}

}  // namespace
}  // namespace tavlo::test

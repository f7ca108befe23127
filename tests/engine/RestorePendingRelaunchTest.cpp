// After a restore, until the relaunch, no session is kept: a custom text's
// reading position does not move with one either.
#include "CoordinatorFixture.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using RestorePendingRelaunch = CoordinatorFixture;

TEST_F(RestorePendingRelaunch, TheReadingPositionStaysWhileNoSessionIsKept)
{
    auto pool = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
    make([pool](SessionCoordinatorServices& services) {
        services.dbProvider = [pool]() -> std::shared_ptr<DatabaseWriter> { return pool; };
    });
    const QString id = addText(1, 200, 120, QStringLiteral("resume"));
    ASSERT_TRUE(coordinator->customTextReader(id));
    runSessionOn(QString(QStringLiteral("a ")).repeated(600));
    type(QString(QStringLiteral("a ")).repeated(10));
    coordinator->storeReadingPosition();
    deliverQueued();
    ASSERT_EQ(store().entry(id)->cursorIndex, 130);
    hooks.calls.clear();

    // What a restore does to the pool the app still holds.
    pool->suspendWrites(QStringLiteral("The history database was replaced by a restore."));
    type(QString(QStringLiteral("a ")).repeated(35));
    coordinator->storeReadingPosition();
    deliverQueued();
    EXPECT_EQ(store().entry(id)->cursorIndex, 130);
    EXPECT_TRUE(hooks.calls.isEmpty());
}

}  // namespace

// The coordinator's part of deleting a profile: its history, in one
// transaction that either deletes everything or reports that it did not.
#include "LifecycleFixture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The constructor stores two sessions under a second profile, 'other', and ids keeps their ids, so
// a test can compare what the deletion reports with what was saved.
class ProfileDeleteFailure : public LifecycleFixture {
protected:
    ProfileDeleteFailure()
    {
        makeLifecycle();
        database->write([](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO profiles (id, displayName, sortOrder, createdAt) "
                                     "VALUES ('other', 'Other', 1, '2024-01-01 00:00:00.000')"));
        });
        for (int i = 0; i < 2; ++i) {
            SessionResult r = resultAt(QDateTime(QDate(2024, 3, 1), QTime(9, i), Qt::UTC));
            EXPECT_TRUE(coordinator->sessionStore().saveSession(r, QStringLiteral("other")));
            ids.append(r.id);
        }
    }
    ProfileCoordinator::ProfileDataDeletion deleteOther()
    {
        return static_cast<ProfileCoordinator&>(*coordinator).deleteProfileData(QStringLiteral("other"));
    }

    QList<QUuid> ids;
};

}  // namespace

TEST_F(ProfileDeleteFailure, AFailedHistoryTransactionIsReportedAndDeletesNothing)
{
    // Stands in for a failing disk: SQLite fires the trigger once for each row about to go, so it
    // needs the two seeded sessions to fire at all. RAISE(ABORT) turns the DELETE into an error.
    database->write([](Connection& c) {
        c.execute(QStringLiteral("CREATE TEMP TRIGGER full BEFORE DELETE ON sessions "
                                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    });
    const ProfileCoordinator::ProfileDataDeletion failed = deleteOther();
    EXPECT_TRUE(failed.failed);
    // A failure names no sessions, so a caller cannot take rows that are still stored for deleted
    // ones.
    EXPECT_TRUE(failed.sessionIds.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'other'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 0);

    // With the fault gone the same call deletes the history and says which.
    database->write([](Connection& c) { c.execute(QStringLiteral("DROP TRIGGER full")); });
    const ProfileCoordinator::ProfileDataDeletion done = deleteOther();
    EXPECT_FALSE(done.failed);
    // Compared as sets, because the order of the reported ids is not part of what is checked.
    EXPECT_EQ(QSet<QUuid>(done.sessionIds.begin(), done.sessionIds.end()), QSet<QUuid>(ids.begin(), ids.end()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'other'")), 0);
    // One tombstone for each deleted session; after the failed attempt there were none, so both
    // come from this call.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 2);
}

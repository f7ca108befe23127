/*
 * Checks the write side of SessionStore: single saves, batches, deletion of one session or of a
 * whole profile, and the state left behind when a write fails. A test builds sessions with
 * resultAt, calls the store, then reads the tables back with SQL and compares rows, day totals and
 * the dirty flag. Cloud requests and incidents arrive through the Qt event loop, so a test runs
 * deliverGuiWork before expecting them and clears requests left by its own setup. The commit
 * counter is shared by the tests and has to be zeroed just before the call being measured.
 */
#include "DbTestSupport.h"

#include "db/DatabaseError.h"
#include "db/DatabaseHealth.h"
#include "db/SessionStore.h"
#include "model/Profile.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <SQLiteCpp/Database.h>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;
using Kind = RecordingCloudSync::Kind;

namespace {

// The C callback below is given no object, so the count lives at file level. It is atomic so that
// commits from different threads would add up correctly. Commits made by fixture setup or by
// another test would distort it unless it is reset first.
std::atomic<int> commits{0};

int countCommit(void*)
{
    ++commits;
    // Zero lets the commit go ahead; SQLite turns the commit into a rollback for any other value.
    return 0;
}

// Counts committed write transactions (read transactions do not fire the hook).
void countCommits(Connection& c)
{
    sqlite3_commit_hook(c.database().getHandle(), countCommit, nullptr);
}

// At 01:00 UTC the Tokyo date equals the UTC date and stays equal for another 14 hours, so adding
// minutes keeps a session on 2 March, while adding 86400 seconds moves it by exactly one day.
const QDateTime kWriteMorning(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC);  // 10:00 in Tokyo
// Day rows are keyed by profile id, a colon and the local date, so a total filed under the wrong
// profile or day shows up as a missing key.
const QString kWriteDay = QStringLiteral("default:2024-03-02");

// Runs the calls that a write has queued for the GUI thread. Until then the cloud recorder and the
// health object show nothing of that write, which the tests use to prove that the work was
// deferred.
void deliverGuiWork()
{
    QCoreApplication::processEvents();
}

QStringList texts(StoreOnMemory& s, const QString& sql)
{
    return s.db->read([&](Connection& c) { return c.fetchTexts(sql); });
}

// MAX over no rows is NULL and COALESCE turns that into 0, so a day without a row reads as 0
// sessions.
qint64 sessionsOfDay(StoreOnMemory& s, const QString& key)
{
    return s.count(QStringLiteral("SELECT COALESCE(MAX(sessionCount), 0) FROM dailyStats WHERE id = ?"), {key});
}

// Gives a session the columns of one already uploaded, writing straight to the table so that no
// store logic runs. The 5 serves as a sync time that is not NULL.
void link(StoreOnMemory& s, const QUuid& id)
{
    s.db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE sessions SET cloudkit_record_id = ?, synced_at = 5 WHERE id = ?"),
                  {DatabaseUuid::toStored(id), id});
    });
}

// Sessions refer to profiles through a foreign key, so a new profile needs this row before
// saveSession can succeed under it.
void addWriteProfile(StoreOnMemory& s, const QString& profile)
{
    s.db->write([&](Connection& c) { s.store->ensureProfileRow(c, profile); });
}

}  // namespace

// Chunks of 500 split 1201 sessions into 500, 500 and 201, which is three transactions. One for
// the profile row before them and one for the day totals after them make the 5 commits expected
// below. Because the rebuild stands apart from the chunks, the totals are worked out once for the
// whole batch.
TEST(SessionWrite, ABatchRunsOneTransactionForTheProfileOnePerChunkAndOneForTheRebuild)
{
    StoreOnMemory s(countCommits);
    QList<SessionResult> results;
    // The expression i % 3 moves a session by 0, 1 or 2 whole days of 86400 seconds, so three day
    // rows must hold all 1201 sessions between them.
    for (int i = 0; i < 1201; ++i)
        results.append(resultAt(kWriteMorning.addSecs(3600 * (i % 3) * 24), 40 + i % 50));
    s.store->setStatsDirty(false);
    commits = 0;
    s.count(QStringLiteral("SELECT COUNT(*) FROM sessions"));
    ASSERT_EQ(commits, 0) << "a read counted as a write";

    s.store->batchInsertSessions(results, 500);
    EXPECT_EQ(commits, 5);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'default'")), 1201);
    EXPECT_EQ(s.count(QStringLiteral("SELECT SUM(sessionCount) FROM dailyStats")), 1201);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats")), 3);
    EXPECT_TRUE(s.store->isStatsDirty());

    // An empty list still writes the profile row and rebuilds.
    commits = 0;
    s.store->setStatsDirty(false);
    s.store->batchInsertSessions({}, 500);
    EXPECT_EQ(commits, 2);
    EXPECT_TRUE(s.store->isStatsDirty());

    // Unlike saveSession, a batch asks for no cloud uploads. The event loop has to run first, or
    // the list would be empty in any case.
    deliverGuiWork();
    EXPECT_TRUE(s.cloud.requests.empty());
}

// Five sessions in chunks of two make the chunks 0-1, 2-3 and 4. The NaN sits in session 2, so the
// profile row and the first chunk have been committed when encoding fails in the second: 2 commits
// and 2 sessions. The remaining chunk and the rebuild are skipped, so dailyStats is still empty
// and the dirty flag still down although rows were added.
TEST(SessionWrite, ABatchCreatesItsProfileRowAndStopsAtAnEncodingFailureKeepingEarlierChunks)
{
    StoreOnMemory s(countCommits);
    s.store->setProfileId(QStringLiteral("anna"));
    s.store->setStatsDirty(false);
    QList<SessionResult> results;
    for (int i = 0; i < 5; ++i)
        results.append(resultAt(kWriteMorning.addSecs(i * 60)));
    results[2].wpmHistory[0] = std::numeric_limits<double>::quiet_NaN();
    commits = 0;

    EXPECT_THROW(s.store->batchInsertSessions(results, 2), SessionStore::EncodingError);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(texts(s, QStringLiteral("SELECT displayName FROM profiles WHERE id = 'anna'")), QStringList{"anna"});
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'anna'")), 2);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats")), 0);
    EXPECT_FALSE(s.store->isStatsDirty());

    // The profile "default" is named for the user; an existing row stays.
    s.db->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM profiles WHERE id = 'default'")); });
    s.store->setProfileId(QStringLiteral("default"));
    s.store->batchInsertSessions({}, 500);
    s.store->setProfileId(QStringLiteral("anna"));
    s.store->batchInsertSessions({}, 500);
    EXPECT_EQ(texts(s, QStringLiteral("SELECT displayName FROM profiles ORDER BY id")),
              (QStringList{"anna", Profile::defaultDisplayName()}));
}

// Rows are matched by session id, so the second run writes over the first instead of adding to it.
// The session deleted in between stays away although the list still carries it: 3 results leave 2
// rows and a day count of 2.
TEST(SessionWrite, ARetriedBatchReplacesItsRowsAndLeavesOutDeletedSessions)
{
    StoreOnMemory s;
    const QList<SessionResult> results = {resultAt(kWriteMorning, 30), resultAt(kWriteMorning.addSecs(60), 40),
                                          resultAt(kWriteMorning.addSecs(120), 50)};
    s.store->batchInsertSessions(results, 2);
    s.store->deleteSession(results[1].id);
    s.store->batchInsertSessions(results, 2);

    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 2);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {results[1].id}), 0);
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 2);
}

// Sessions of 60 and 40 share one day. Removing the 60 must lower bestWpm to 40, which merely
// taking one off the count could not do, so the day is worked out again from the sessions left.
// Removing the 40 must take the day's row away altogether.
TEST(SessionWrite, DeletingASessionTombstonesItAndQueuesACloudDeletionLinkedOrNot)
{
    StoreOnMemory s;
    const SessionResult uploaded = resultAt(kWriteMorning, 60);
    const SessionResult local = resultAt(kWriteMorning.addSecs(600), 40);
    ASSERT_TRUE(s.store->saveSession(uploaded));
    ASSERT_TRUE(s.store->saveSession(local));
    link(s, uploaded.id);
    deliverGuiWork();
    // The two saves queued requests of their own. They are delivered and cleared here so that the
    // final comparison sees deletions alone.
    s.cloud.requests.clear();
    s.store->setStatsDirty(false);

    s.store->deleteSession(uploaded.id);
    EXPECT_TRUE(s.store->isStatsDirty());
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT bestWpm FROM dailyStats WHERE id = ?"), {kWriteDay}), 40);
    const double firstDeletion = s.clock.now();
    // Moving the clock gives the two tombstones different times, so ORDER BY deleted_at has one
    // possible order and times[0] is the uploaded session.
    s.clock.advance(30);
    s.store->deleteSession(local.id);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats")), 0) << "the day's last session";
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);

    const auto times = s.db->read([](Connection& c) {
        return c.fetchAll(QStringLiteral("SELECT id, deleted_at FROM session_tombstones ORDER BY deleted_at"));
    });
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].uuid(QStringLiteral("id")), uploaded.id);
    EXPECT_EQ(times[0].real(QStringLiteral("deleted_at")), firstDeletion);
    EXPECT_EQ(times[1].real(QStringLiteral("deleted_at")), firstDeletion + 30);
    // The folder may hold a session whose link was never written.
    EXPECT_EQ(s.store->pendingCloudDeletionIds(), (QList<QUuid>{uploaded.id, local.id}));

    EXPECT_TRUE(s.cloud.requests.empty()) << "sent before the event loop ran";
    deliverGuiWork();
    const std::vector<RecordingCloudSync::Request> expected = {{Kind::remove, uploaded.id, true},
                                                               {Kind::remove, local.id, true}};
    EXPECT_EQ(s.cloud.requests, expected);
}

// The store works as default while the first id belongs to anna. Her row and day must stay, and no
// cloud deletion may go out, because the session still exists. An id found under no profile is
// handled differently: the request is sent, but no tombstone or pending row is written.
TEST(SessionWrite, DeletingAnIdThatIsNotThisProfilesChangesNothingAndQueuesOnlyForAnUnknownId)
{
    StoreOnMemory s;
    addWriteProfile(s, QStringLiteral("anna"));
    s.store->setProfileId(QStringLiteral("anna"));
    const SessionResult annas = resultAt(kWriteMorning);
    ASSERT_TRUE(s.store->saveSession(annas));
    link(s, annas.id);
    s.store->setProfileId(QStringLiteral("default"));
    deliverGuiWork();
    s.cloud.requests.clear();

    s.store->setStatsDirty(false);
    s.store->deleteSession(annas.id);
    // The flag goes up although no row was removed, so a raised flag does not prove that the data
    // changed.
    EXPECT_TRUE(s.store->isStatsDirty());
    const QUuid unknown = QUuid::createUuid();
    s.store->deleteSession(unknown);

    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("anna:2024-03-02")), 1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM pending_cloud_deletions")), 0);
    deliverGuiWork();
    const std::vector<RecordingCloudSync::Request> expected = {{Kind::remove, unknown, true}};
    EXPECT_EQ(s.cloud.requests, expected);
}

// Without the tombstone table the deletion fails inside its transaction, and the session and its
// day must still be there afterwards. The call does not throw, so the log is where the failure
// shows. The dirty flag and the cloud queue live outside the database and no rollback covers them,
// so they may be touched only after success.
TEST(SessionWrite, AFailedDeleteIsLoggedAndLeavesEverythingAsItWas)
{
    StoreOnMemory s;
    const SessionResult r = resultAt(kWriteMorning);
    ASSERT_TRUE(s.store->saveSession(r));
    deliverGuiWork();
    s.cloud.requests.clear();
    s.db->write([](Connection& c) { c.execute(QStringLiteral("DROP TABLE session_tombstones")); });
    s.store->setStatsDirty(false);

    LogCapture log;
    s.store->deleteSession(r.id);
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.SessionStore.Write"),
                             QStringLiteral("Failed to delete session: <private>")));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 1);
    EXPECT_FALSE(s.store->isStatsDirty());
    deliverGuiWork();
    EXPECT_TRUE(s.cloud.requests.empty());
}

// Anna has a linked session, an unlinked one and one whose stored id is no UUID. All three rows
// go, but only the two readable ids can be returned, tombstoned and queued. The session of default
// on the same date must survive, which shows that the deletion goes by profile.
TEST(SessionWrite, DeletingAProfilesDataTombstonesItsSessionsAndClearsItsDays)
{
    StoreOnMemory s;
    addWriteProfile(s, QStringLiteral("anna"));
    addWriteProfile(s, QStringLiteral("ben"));
    s.store->setProfileId(QStringLiteral("anna"));
    const SessionResult uploaded = resultAt(kWriteMorning);
    const SessionResult local = resultAt(kWriteMorning.addDays(1));
    const SessionResult unreadable = resultAt(kWriteMorning.addDays(2));
    ASSERT_TRUE(s.store->saveSession(uploaded));
    ASSERT_TRUE(s.store->saveSession(local));
    ASSERT_TRUE(s.store->saveSession(unreadable));
    link(s, uploaded.id);
    s.store->setProfileId(QStringLiteral("default"));
    ASSERT_TRUE(s.store->saveSession(resultAt(kWriteMorning)));
    s.db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE sessions SET id = 'abc', cloudkit_record_id = 'r' WHERE id = ?"),
                  {unreadable.id});
        // 15:00 UTC on 29 February is midnight of 1 March in Tokyo, which matches the day in the
        // key. No session belongs to this row, so it can be found only by its profileId.
        c.execute(QStringLiteral("INSERT INTO dailyStats (id, profileId, date) VALUES ('ben:2024-03-01', 'ben', "
                                 "'2024-02-29 15:00:00.000')"));
    });

    // A profile without sessions: nothing to tombstone, its days go.
    s.store->setStatsDirty(false);
    EXPECT_TRUE(s.store->deleteProfileData(QStringLiteral("ben")).isEmpty());
    EXPECT_TRUE(s.store->isStatsDirty());
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats WHERE profileId = 'ben'")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 0);

    const QList<QUuid> deleted = s.store->deleteProfileData(QStringLiteral("anna"));
    // The order of the ids is left open, so sets are compared. The size check that follows catches
    // an id returned twice, which a set would hide.
    EXPECT_EQ(QSet<QUuid>(deleted.begin(), deleted.end()), (QSet<QUuid>{uploaded.id, local.id}));
    EXPECT_EQ(deleted.size(), 2);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'anna'")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats WHERE profileId = 'anna'")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 2);
    const QList<QUuid> pending = s.store->pendingCloudDeletionIds();
    EXPECT_EQ(QSet<QUuid>(pending.begin(), pending.end()), (QSet<QUuid>{uploaded.id, local.id}));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'default'")), 1);
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 1);
}

// Unlike deleteSession, this call logs and then throws, so its caller learns that the data is
// still there. The tombstones, the pending deletions and the removal of rows share one
// transaction: when one table is missing, none of the other changes may remain.
TEST(SessionWrite, AFailedProfileDeletionThrowsAndChangesNothing)
{
    StoreOnMemory s;
    ASSERT_TRUE(s.store->saveSession(resultAt(kWriteMorning)));
    s.db->write([](Connection& c) { c.execute(QStringLiteral("DROP TABLE pending_cloud_deletions")); });
    s.db->write([](Connection& c) { c.execute(QStringLiteral("UPDATE sessions SET cloudkit_record_id = 'r'")); });
    s.store->setStatsDirty(false);

    LogCapture log;
    EXPECT_THROW(s.store->deleteProfileData(QStringLiteral("default")), DatabaseError);
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.SessionStore.Write"),
                             QStringLiteral("deleteProfileData failed: <private>")));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 0);
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 1);
    EXPECT_FALSE(s.store->isStatsDirty());
}

// With no profiles row the insert breaks a foreign key, SQLite code 19. The failure is reported
// twice: as a warning in the log at once, and as an incident that is absent until the event loop
// runs. A later failure is logged again but must leave the first incident as it was.
TEST(SessionWrite, AFailedSaveReturnsFalseChangesNothingAndRaisesTheIncidentOnce)
{
    StoreOnMemory s;
    s.store->setProfileId(QStringLiteral("ghost"));  // no profiles row
    s.store->setStatsDirty(false);
    LogCapture log;

    EXPECT_FALSE(s.store->saveSession(resultAt(kWriteMorning)));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM dailyStats")), 0);
    EXPECT_FALSE(s.store->isStatsDirty());
    const auto lines = log.lines(QStringLiteral("com.tavlo.SessionStore.Write"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().type, QtWarningMsg);
    EXPECT_EQ(lines.first().message, QStringLiteral("Failed to save session: <private>"));
    EXPECT_FALSE(s.health.pendingIncident()) << "raised off the GUI thread";

    deliverGuiWork();
    EXPECT_TRUE(s.cloud.requests.empty());
    ASSERT_TRUE(s.health.pendingIncident());
    const DatabaseHealth::Incident incident = *s.health.pendingIncident();
    EXPECT_TRUE(
        incident.reason.startsWith(QStringLiteral("A session could not be saved: SQLite error 19: FOREIGN KEY")))
        << incident.reason.toStdString();
    EXPECT_EQ(incident.occurredAt, s.clock.nowDate());
    EXPECT_TRUE(incident.quarantinedPath.isEmpty());

    SessionResult unencodable = resultAt(kWriteMorning);
    // The store is still on ghost, so this save has two reasons to fail. The encode message shows
    // that encoding is tried before the row meets the foreign key.
    unencodable.bigramAvgMs[QStringLiteral("ab")] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(s.store->saveSession(unencodable));
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.SessionStore.Write"),
                             QStringLiteral("Failed to encode session: <private>")));
    deliverGuiWork();
    EXPECT_EQ(s.health.pendingIncident(), incident) << "once per run";
}

// The profile argument governs both the sessions row and the day total. If only one followed it, a
// session would be counted under a profile that does not own it.
TEST(SessionWrite, ASaveForANamedProfileFilesTheRowAndItsDayUnderIt)
{
    StoreOnMemory s;
    s.db->write([&](Connection& c) { s.store->ensureProfileRow(c, QStringLiteral("anna")); });
    const SessionResult result = resultAt(kWriteMorning);

    // The store has moved on to "default"; the session was typed under "anna".
    ASSERT_TRUE(s.store->saveSession(result, QStringLiteral("anna")));
    EXPECT_EQ(texts(s, QStringLiteral("SELECT profileId FROM sessions")), QStringList{QStringLiteral("anna")});
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("anna:2024-03-02")), 1);
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 0);

    // A profile without a row fails like the store's own would.
    EXPECT_FALSE(s.store->saveSession(resultAt(kWriteMorning), QStringLiteral("ghost")));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);
}

// A failure in the transaction and one in the encoding must end in the same merged incident. The
// time and quarantined path stay those of the earlier incident, and the new reason follows the old
// one after a line break, so the first report is not lost.
TEST(SessionWrite, ASaveFailureJoinsAnIncidentAlreadyPending)
{
    struct Case {
        const char* name;
        // The lambdas below capture nothing and so convert to this plain pointer. Each spoils
        // either the store or the result just before the save.
        void (*fail)(StoreOnMemory&, SessionResult&);
        const char* line;
    };
    const Case cases[] = {
        {"transaction", [](StoreOnMemory& s, SessionResult&) { s.store->setProfileId(QStringLiteral("ghost")); },
         "A session could not be saved: SQLite error 19"},
        {"encoding",
         [](StoreOnMemory&, SessionResult& r) { r.wpmHistory[0] = std::numeric_limits<double>::quiet_NaN(); },
         "A session could not be saved: Invalid number at 'wpmHistory[0]'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreOnMemory s;
        const DatabaseHealth::Incident earlier{QDateTime(QDate(2024, 1, 5), QTime(8, 0), Qt::UTC),
                                               QStringLiteral("open failed: disk I/O error"),
                                               QStringLiteral("/data/tavlo.db.quarantined")};
        s.health.setPendingIncident(earlier);
        SessionResult r = resultAt(kWriteMorning);
        c.fail(s, r);
        EXPECT_FALSE(s.store->saveSession(r));
        deliverGuiWork();
        const DatabaseHealth::Incident joined = *s.health.pendingIncident();
        EXPECT_EQ(joined.occurredAt, earlier.occurredAt);
        EXPECT_EQ(joined.quarantinedPath, earlier.quarantinedPath);
        EXPECT_TRUE(joined.reason.startsWith(earlier.reason + QLatin1Char('\n') + QString::fromUtf8(c.line)))
            << joined.reason.toStdString();
    }
}

// Saving an id again replaces its row, and the new row has NULL in both cloud columns, so it no
// longer counts as uploaded. The day is worked out afresh instead of being raised by one: three
// saves of two sessions give 2.
TEST(SessionWrite, ASessionSavedTwiceIsCountedOnceAndLosesItsCloudLink)
{
    StoreOnMemory s;
    SessionResult r = resultAt(kWriteMorning, 60);
    ASSERT_TRUE(s.store->saveSession(resultAt(kWriteMorning.addSecs(60), 40)));
    ASSERT_TRUE(s.store->saveSession(r));
    link(s, r.id);
    ASSERT_TRUE(s.store->saveSession(r));

    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 2);
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 2);
    EXPECT_EQ(
        s.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE cloudkit_record_id IS NULL AND synced_at IS NULL")),
        2);

    // Saved again on another day: it leaves the old one.
    r.date = kWriteMorning.addDays(1);
    // Both days have to be worked out again. Otherwise 2 March would keep a count of 2 and a best
    // of 60 for a session now filed under 3 March.
    ASSERT_TRUE(s.store->saveSession(r));
    EXPECT_EQ(sessionsOfDay(s, kWriteDay), 1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT bestWpm FROM dailyStats WHERE id = ?"), {kWriteDay}), 40);
    EXPECT_EQ(sessionsOfDay(s, QStringLiteral("default:2024-03-03")), 1);
}

// The save runs on a worker thread to show that the request does not reach the cloud object from
// there. After join() the plain bool can be read without a lock. The list is still empty at that
// point and fills when this thread runs its events.
TEST(SessionWrite, CloudSavesArriveOnTheGuiThreadAfterTheCommit)
{
    StoreOnMemory s;
    s.store->setStatsDirty(false);
    const SessionResult r = resultAt(kWriteMorning);
    bool saved = false;
    std::thread worker([&] { saved = s.store->saveSession(r); });
    worker.join();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(s.store->isStatsDirty());
    EXPECT_TRUE(s.cloud.requests.empty());

    deliverGuiWork();
    const std::vector<RecordingCloudSync::Request> expected = {{Kind::save, r.id, true}};
    EXPECT_EQ(s.cloud.requests, expected);

    // A store gone before the event loop runs sends nothing.
    ASSERT_TRUE(s.store->saveSession(resultAt(kWriteMorning)));
    // The call queued by the last save must be dropped along with the store, so the list keeps its
    // single earlier entry.
    s.store.reset();
    deliverGuiWork();
    EXPECT_EQ(s.cloud.requests, expected);
}

// The initial upload at the end of a boot: what it queues and counts, its
// pass, its failures, its stall watchdog and a store that comes late.
#include "SessionSyncSupport.h"

#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "db/ForwardingWriter.h"
#include "model/UuidText.h"
#include "support/LogCapture.h"

#include <SQLiteCpp/Database.h>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace tavlo::test {
namespace {

using cloud::PendingRecordZoneChange;
using cloud::SyncStatus;
using BackfillCloud = cloud::InMemoryCloud;

// Captured log lines are looked up under this category, so it must match the service's own name
// for it exactly.
const QString kBackfillCategory = QStringLiteral("com.tavlo.CloudSyncService");
// Sessions are dated backwards from this moment, so a smaller offset means a newer session.
const QDateTime kBackfillMorning = QDateTime::fromSecsSinceEpoch(1'699'990'000, Qt::UTC);

// One machine with a history: sessions are added before the boot, the store
// is attached unless a test says otherwise, and every status is recorded.
struct BackfillRig {
    explicit BackfillRig(std::function<void(Connection&)> prepare = {}) : history(std::move(prepare))
    {
        // Connected before the boot, so that enabling is the first status recorded.
        QObject::connect(machine.service.get(), &CloudSyncService::statusChanged, machine.service.get(),
                         [this] { statuses.push_back(machine.service->status()); });
    }

    // No read of the history outlives it.
    ~BackfillRig() { waitForHistoryWork(); }

    // A session `minutesAgo` before the morning, saved for `profile`.
    SessionResult save(int minutesAgo, const QString& profile = QStringLiteral("default"))
    {
        const SessionResult r = resultAt(kBackfillMorning.addSecs(-60 * minutesAgo));
        // The profile's row has to exist before a session is saved for it; a name such as "second"
        // has none until now.
        history.db->write([&](Connection& c) { history.store->ensureProfileRow(c, profile); });
        EXPECT_TRUE(history.store->saveSession(r, profile));
        return r;
    }

    // Boots with the store attached and waits until the backfill has decided.
    void bootToEnd(bool attach = true)
    {
        // Tests that attach a store of their own pass false, so that it is not replaced by the
        // rig's.
        if (attach)
            machine.service->setSessionStoreRef(history.store.get());
        await(machine.service->enable());
        // The future of enable() can finish before the backfill has chosen a status. Both
        // disabled, the state before the boot, and enabling therefore count as undecided.
        SyncServiceMachine::turnUntil([this] {
            return service().status() != SyncStatus::enabling() && service().status() != SyncStatus::disabled();
        });
        // Reads of the history still under way land here, so that counters checked next are
        // settled.
        drainHistoryWork();
    }

    CloudSyncService& service() { return *machine.service; }
    // Needs a running engine: syncEngine() is null after a switch-off, so tests look at the status
    // or at hasSyncEngine() first.
    QList<PendingRecordZoneChange> pending() { return service().syncEngine()->state().pendingRecordZoneChanges(); }
    PendingRecordZoneChange saveOf(const QUuid& id)
    {
        // The record is named by the stored form of the id, the same text that markSynced is
        // given, so the result can be compared directly with what the engine holds.
        return PendingRecordZoneChange::saveRecord({DatabaseUuid::toStored(id), service().zoneID()});
    }
    PendingRecordZoneChange deleteOf(const QUuid& id)
    {
        return PendingRecordZoneChange::deleteRecord({DatabaseUuid::toStored(id), service().zoneID()});
    }
    void counters(qint64 total, qint64 pending, qint64 unsynced)
    {
        EXPECT_EQ(service().totalInitialUploads(), total);
        EXPECT_EQ(service().pendingInitialUploads(), pending);
        EXPECT_EQ(service().unsyncedCount(), unsynced);
        // The set of names and the pending counter describe the same uploads and must agree in
        // size.
        EXPECT_EQ(service().initialUploadIds().size(), pending);
    }

    // Declared before the machine and so destroyed after it, because the service is given a plain
    // pointer to this store.
    StoreOnMemory history;
    SyncServiceMachine machine;
    std::vector<SyncStatus> statuses;
};

TEST(SessionSyncBackfill, NothingToDoRunsOnePassAndEndsIdle)
{
    BackfillRig rig;
    const SessionResult linked = rig.save(5);
    // A session with a record name counts as sent, which leaves the backfill nothing to upload.
    rig.history.store->markSynced({{linked.id, DatabaseUuid::toStored(linked.id)}}, 10.0);
    LogCapture log;
    rig.bootToEnd();

    EXPECT_EQ(rig.machine.calls(BackfillCloud::Operation::fetchDatabaseChanges), 1);
    ASSERT_TRUE(rig.service().lastSyncDate().isValid());
    // The idle status carries the date of the last sync, so this compares the state and the date
    // together.
    EXPECT_EQ(rig.service().status(), SyncStatus::idle(rig.service().lastSyncDate()));
    EXPECT_TRUE(rig.pending().isEmpty());
    rig.counters(0, 0, 0);
    EXPECT_TRUE(log.contains(kBackfillCategory, QStringLiteral("Backfill: 0 unsynced session(s) for profile default")));
    EXPECT_TRUE(
        log.contains(kBackfillCategory, QStringLiteral("Backfill: no local uploads — fetching inbound changes")));
    EXPECT_FALSE(rig.service().isBackfillWatchdogRunning());
}

TEST(SessionSyncBackfill, UnsyncedSessionsOfEveryProfileAreQueuedNewestFirstAndCounted)
{
    BackfillRig rig;
    const SessionResult oldest = rig.save(30);
    const SessionResult other = rig.save(20, QStringLiteral("second"));
    const SessionResult linked = rig.save(15);
    const SessionResult newest = rig.save(10);
    const SessionResult renamed = rig.save(5);
    rig.history.store->markSynced({{linked.id, DatabaseUuid::toStored(linked.id)}}, 10.0);
    // 'abc' is not a UUID and cannot name a record, so this row is neither queued nor counted. Of
    // five sessions, this one and the linked one drop out and three remain.
    rig.history.db->write(
        [&](Connection& c) { c.execute(QStringLiteral("UPDATE sessions SET id = 'abc' WHERE id = ?"), {renamed.id}); });
    // Holding the send keeps the changes pending; otherwise the queue could be empty before it is
    // checked.
    rig.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
    LogCapture log;
    rig.bootToEnd();

    rig.counters(3, 3, 3);
    EXPECT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
    // Ten, twenty and thirty minutes old, in that order. The middle one belongs to the other
    // profile, so the queue is sorted by date across profiles, not profile by profile.
    EXPECT_EQ(rig.pending(), (QList{rig.saveOf(newest.id), rig.saveOf(other.id), rig.saveOf(oldest.id)}));
    EXPECT_EQ(
        rig.service().initialUploadIds(),
        (QSet{DatabaseUuid::toStored(newest.id), DatabaseUuid::toStored(other.id), DatabaseUuid::toStored(oldest.id)}));
    EXPECT_TRUE(rig.service().isBackfillWatchdogRunning());
    EXPECT_TRUE(log.contains(kBackfillCategory, QStringLiteral("Backfill: 3 unsynced session(s) for profile default")));
    EXPECT_TRUE(log.contains(kBackfillCategory, QStringLiteral("Backfill: round-trip start")));
    EXPECT_EQ(rig.statuses, (std::vector{SyncStatus::enabling(), SyncStatus::uploadingInitial()}));

    // A success while names remain records the date and keeps the upload.
    rig.service().markSyncSucceeded();
    // The date is written to the stored settings as well as kept by the service.
    EXPECT_TRUE(rig.machine.defaults.contains(QStringLiteral("tavlo.cloudkit.lastSyncDate")));
    EXPECT_TRUE(rig.service().lastSyncDate().isValid());
    EXPECT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
}

TEST(SessionSyncBackfill, PendingDeletionsAloneAreReplayedOldestFirstWithoutAnUpload)
{
    BackfillRig rig;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    rig.history.db->write([&](Connection& c) {
        // Inserted in the reverse of the order expected below: the times 200 and 100 decide the
        // replay, not the order of insertion.
        SessionStore::queuePendingCloudDeletion(second, 200, c);
        SessionStore::queuePendingCloudDeletion(first, 100, c);
    });
    rig.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
    LogCapture log;
    rig.machine.service->setSessionStoreRef(rig.history.store.get());
    await(rig.service().enable());
    // Waits for the deletions themselves. The engine is tested for first, because pending() reads
    // through it.
    ASSERT_TRUE(
        SyncServiceMachine::turnUntil([&] { return rig.service().hasSyncEngine() && !rig.pending().isEmpty(); }));
    SyncServiceMachine::settle();

    EXPECT_EQ(rig.pending(), (QList{rig.deleteOf(first), rig.deleteOf(second)}));
    EXPECT_TRUE(log.contains(kBackfillCategory, QStringLiteral("Backfill: replaying 2 pending deletion(s)")));
    EXPECT_TRUE(
        log.contains(kBackfillCategory, QStringLiteral("Backfill: no local uploads — fetching inbound changes")));
    EXPECT_EQ(rig.machine.calls(BackfillCloud::Operation::fetchDatabaseChanges), 1);
    // Deletions are not part of the upload, so they neither show its status nor move its counters.
    EXPECT_EQ(std::count(rig.statuses.begin(), rig.statuses.end(), SyncStatus::uploadingInitial()), 0);
    rig.counters(0, 0, 0);
}

TEST(SessionSyncBackfill, OneBackfillQueuesTheNewestTenThousand)
{
    BackfillRig rig;
    QList<SessionResult> results;
    // Each row is one second older than the one before, so the index in the list is also the rank
    // by date: 0 is the newest.
    for (int i = 0; i < 12'000; ++i) {
        // Bare rows: only their ids and dates matter here.
        SessionResult r = resultAt(kBackfillMorning.addSecs(-i));
        r.wpmHistory.clear();
        r.rawHistory.clear();
        r.errorHistory.clear();
        r.errorsByCharacterHistory.clear();
        r.errorsByCharacter.clear();
        r.correctByCharacter.clear();
        r.avgTimeByCharacter.clear();
        r.bigramTotal.clear();
        r.bigramAvgMs.clear();
        results.append(r);
    }
    rig.history.store->batchInsertSessions(results, 2000);
    rig.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
    rig.bootToEnd();

    // The unsynced counter also stands at 10,000, although the store holds 12,000 sessions that
    // were not sent.
    rig.counters(10'000, 10'000, 10'000);
    const auto pending = rig.pending();
    ASSERT_EQ(pending.size(), 10'000);
    EXPECT_EQ(pending.first(), rig.saveOf(results.first().id));
    // Index 9,999 is the last one inside the limit and 10,000 the first one left out.
    EXPECT_EQ(pending.last(), rig.saveOf(results.at(9'999).id));
    EXPECT_FALSE(rig.service().initialUploadIds().contains(DatabaseUuid::toStored(results.at(10'000).id)));
}

TEST(SessionSyncBackfill, TheWatchdogSurfacesAStallOnlyPastSixtySeconds)
{
    BackfillRig rig;
    rig.save(3);
    rig.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
    rig.bootToEnd();
    ASSERT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
    // Capturing starts after the boot, so the lines the backfill wrote while queueing do not
    // disturb the check for silence.
    LogCapture log;

    // Sixty seconds exactly are not a stall yet; the time has to be exceeded.
    rig.machine.scheduler.advance(60);
    EXPECT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
    EXPECT_TRUE(log.lines(kBackfillCategory).isEmpty());

    // The stall is reported at 75 seconds, the figure in the log line. The watchdog stops with its
    // report, so it does not repeat the error.
    rig.machine.scheduler.advance(15);
    const QString stalled = QStringLiteral("The sync folder isn't responding. Check that it's available, or turn "
                                           "off sync and use local backups instead.");
    EXPECT_EQ(rig.service().status(), SyncStatus::error(stalled));
    EXPECT_TRUE(log.contains(kBackfillCategory, QStringLiteral("Backfill stalled for 75s — surfacing error")));
    EXPECT_FALSE(rig.service().isBackfillWatchdogRunning());
}

TEST(SessionSyncBackfill, TheWatchdogEndsQuietlyOnceTheUploadIsNoLongerRunning)
{
    // Switched off: the watchdog is cancelled.
    BackfillRig rig;
    rig.save(3);
    rig.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
    rig.bootToEnd();
    LogCapture log;
    rig.service().disable();
    EXPECT_FALSE(rig.service().isBackfillWatchdogRunning());
    // Well beyond the stall limit: a watchdog still alive would replace the disabled status with
    // its error.
    rig.machine.scheduler.advance(90);
    EXPECT_EQ(rig.service().status(), SyncStatus::disabled());
    EXPECT_EQ(rig.service().totalInitialUploads(), 0);
    EXPECT_EQ(rig.service().pendingInitialUploads(), 0);
    EXPECT_TRUE(rig.service().initialUploadIds().isEmpty());

    // Left the upload another way: the next tick ends it without a line.
    BackfillRig other;
    other.save(3);
    other.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
    other.bootToEnd();
    // Changes the status without switching sync off, so the watchdog has to notice by itself that
    // the upload is over.
    other.service().setErrorStatus(QStringLiteral("something else"));
    other.machine.scheduler.advance(90);
    EXPECT_EQ(other.service().status(), SyncStatus::error(QStringLiteral("something else")));
    EXPECT_FALSE(other.service().isBackfillWatchdogRunning());
    // The capture began before the switch-off above, so this covers both rigs.
    for (const auto& line : log.lines(kBackfillCategory))
        EXPECT_FALSE(line.message.startsWith(QStringLiteral("Backfill stalled"))) << line.message.toStdString();
}

TEST(SessionSyncBackfill, FailuresEndInTheStatusAndKeepWhatWasQueued)
{
    {
        SCOPED_TRACE("the unsynced sessions cannot be read");
        BackfillRig rig;
        rig.save(3);
        // With the table under another name the query fails, while the database itself stays
        // usable.
        rig.history.db->write(
            [](Connection& c) { c.execute(QStringLiteral("ALTER TABLE sessions RENAME TO sessions_elsewhere")); });
        LogCapture log;
        rig.bootToEnd();
        EXPECT_EQ(rig.service().status().kind(), SyncStatus::Case::error);
        EXPECT_FALSE(rig.service().isBackfillWatchdogRunning());
        EXPECT_TRUE(rig.pending().isEmpty());
        // The failed read ends the backfill before its pass, so the cloud is not asked for
        // changes.
        EXPECT_EQ(rig.machine.calls(BackfillCloud::Operation::fetchDatabaseChanges), 0);
        bool logged = false;
        for (const auto& line : log.lines(kBackfillCategory))
            logged |= line.type == QtWarningMsg && line.message.startsWith("Initial backfill scheduling failed: ");
        EXPECT_TRUE(logged);
    }
    {
        SCOPED_TRACE("the pending deletions cannot be read");
        BackfillRig rig;
        const SessionResult session = rig.save(3);
        // Unlike the sessions, unreadable deletions do not stop the backfill: the session is still
        // queued, the upload starts and no warning is logged.
        rig.history.db->write([](Connection& c) {
            c.execute(QStringLiteral("ALTER TABLE pending_cloud_deletions RENAME TO deletions_elsewhere"));
        });
        rig.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
        LogCapture log;
        rig.bootToEnd();
        EXPECT_EQ(rig.pending(), QList{rig.saveOf(session.id)});
        EXPECT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
        for (const auto& line : log.lines(kBackfillCategory))
            EXPECT_NE(line.type, QtWarningMsg) << line.message.toStdString();
    }
    {
        SCOPED_TRACE("the pass after queueing fails");
        BackfillRig rig;
        const SessionResult session = rig.save(3);
        // The send is not held here. That the session is still pending afterwards shows that the
        // failed fetch ended the pass before anything was sent.
        rig.machine.cloud.failNext(BackfillCloud::Operation::fetchDatabaseChanges,
                                   cloud::CloudError::make(cloud::CloudError::networkFailure));
        LogCapture log;
        rig.bootToEnd();
        EXPECT_EQ(rig.service().status().kind(), SyncStatus::Case::error);
        EXPECT_FALSE(rig.service().isBackfillWatchdogRunning());
        // The queue outlives the error, so a later pass can still send the session.
        EXPECT_EQ(rig.pending(), QList{rig.saveOf(session.id)});
        rig.counters(1, 1, 1);
        bool logged = false;
        for (const auto& line : log.lines(kBackfillCategory))
            logged |= line.message.startsWith("Initial backfill scheduling failed: ");
        EXPECT_TRUE(logged);
    }
    {
        SCOPED_TRACE("the inbound pass fails");
        BackfillRig rig;
        // Nothing is queued in this rig, so the same failure meets the pass that only fetches,
        // which logs a message of its own.
        rig.machine.cloud.failNext(BackfillCloud::Operation::fetchDatabaseChanges,
                                   cloud::CloudError::make(cloud::CloudError::networkFailure));
        LogCapture log;
        rig.bootToEnd();
        EXPECT_EQ(rig.service().status().kind(), SyncStatus::Case::error);
        bool logged = false;
        for (const auto& line : log.lines(kBackfillCategory))
            logged |= line.type == QtWarningMsg && line.message.startsWith("Inbound fetch failed: ");
        EXPECT_TRUE(logged);
    }
}

// Which threads ran the read of the unsynced sessions; the read waits
// inside until the test lets it go.
struct UnsyncedReadWatch {
    // Atomic, like the two flags, because the database thread and the test's thread both use them.
    std::atomic<int> reads{0};
    std::atomic<bool> onGui{false};
    std::atomic<bool> released{false};

    // Has the signature SQLite asks of a trace callback. For a statement event the last argument
    // points to the SQL text, and the context is the pointer given at registration.
    static int trace(unsigned, void* context, void*, void* sql)
    {
        auto* watch = static_cast<UnsyncedReadWatch*>(context);
        const QString text = QString::fromUtf8(static_cast<const char*>(sql));
        // Both fragments must be present, so that a statement testing the same column without a
        // LIMIT is neither counted nor held.
        if (text.contains(QStringLiteral("cloudkit_record_id IS NULL")) && text.contains(QStringLiteral("LIMIT"))) {
            // Noted before the counter goes up, so a test that has seen the read also sees the
            // thread it ran on.
            watch->onGui = watch->onGui || isGuiThread();
            ++watch->reads;
            while (!watch->released.load())
                std::this_thread::yield();
        }
        return 0;
    }
};

TEST(SessionSyncBackfill, TheReadsRunOnTheDatabaseQueueAndASwitchOffMeanwhileQueuesNothing)
{
    // Declared before the rig, so that it outlives the connection whose callback points to it.
    UnsyncedReadWatch watch;
    BackfillRig rig([&](Connection& c) {
        sqlite3_trace_v2(c.database().getHandle(), SQLITE_TRACE_STMT, &UnsyncedReadWatch::trace, &watch);
    });
    rig.save(3);
    rig.machine.service->setSessionStoreRef(rig.history.store.get());
    await(rig.service().enable());
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return watch.reads.load() > 0; }));
    // Switched off before the reads come back.
    rig.service().disable();
    // Released only after the switch-off, so the result is sure to come back to a service that no
    // longer wants it. It must also come before waitForDone(), which would otherwise wait for the
    // held read without end.
    watch.released = true;
    DatabaseQueue::pool().waitForDone();
    // Lets results already on their way to this thread arrive, so that the checks below would
    // notice if one were used.
    SyncServiceMachine::settle();
    EXPECT_EQ(watch.reads.load(), 1);
    EXPECT_FALSE(watch.onGui.load());
    EXPECT_EQ(rig.service().status(), SyncStatus::disabled());
    EXPECT_EQ(rig.service().syncEngine(), nullptr);
    rig.counters(0, 0, 0);
}

TEST(SessionSyncBackfill, ABootBeforeTheStoreArrivesUploadsOnceTheStoreIsAttached)
{
    BackfillRig rig;
    const SessionResult session = rig.save(3);
    rig.machine.cloud.hold(BackfillCloud::Operation::modifyRecords);
    await(rig.service().enable());
    SyncServiceMachine::turnUntil([&] { return rig.service().hasSyncEngine(); });
    SyncServiceMachine::settle();
    // The engine runs, but without a store the backfill cannot decide, so the status stays at
    // enabling instead of claiming to be synced.
    EXPECT_EQ(rig.service().status(), SyncStatus::enabling());
    EXPECT_TRUE(rig.pending().isEmpty());

    // Attaching the store is enough to start the upload; enable() is not called again.
    rig.service().setSessionStoreRef(rig.history.store.get());
    SyncServiceMachine::turnUntil([&] { return rig.service().status() != SyncStatus::enabling(); });
    SyncServiceMachine::settle();
    EXPECT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
    EXPECT_EQ(rig.pending(), QList{rig.saveOf(session.id)});
    rig.counters(1, 1, 1);
}

// Bare rows: only their ids and dates matter to an upload.
QList<SessionResult> bareSessions(int count, int offsetSeconds = 0)
{
    QList<SessionResult> results;
    results.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The offset moves the whole batch back in time: 3,600 places it one hour before the
        // morning, clear of sessions saved minutes before it.
        SessionResult r = resultAt(kBackfillMorning.addSecs(-offsetSeconds - i));
        r.wpmHistory.clear();
        r.rawHistory.clear();
        r.errorHistory.clear();
        r.errorsByCharacterHistory.clear();
        r.errorsByCharacter.clear();
        r.correctByCharacter.clear();
        r.avgTimeByCharacter.clear();
        r.bigramTotal.clear();
        r.bigramAvgMs.clear();
        results.append(r);
    }
    return results;
}

TEST(InitialUploadResumes, TheUploadGoesOnInRoundsUntilNothingWaits)
{
    BackfillRig rig;
    // One read takes 20: three rounds, the last one short.
    rig.history.store->setUnsyncedIdsLimit(20);
    // 45 sessions at 20 a read make rounds of 20, 20 and 5.
    rig.history.store->batchInsertSessions(bareSessions(45), 100);
    rig.bootToEnd();
    // The links in the store, the service's counter and its status need not change at the same
    // moment, so all three are waited for.
    SyncServiceMachine::turnUntil([&] {
        return rig.service().status().is(SyncStatus::Case::idle) && rig.history.store->unsyncedCount() == 0
               && rig.service().unsyncedCount() == 0;
    });

    EXPECT_EQ(rig.history.store->unsyncedCount(), 0);
    EXPECT_TRUE(rig.service().status().is(SyncStatus::Case::idle));
    EXPECT_EQ(rig.service().unsyncedCount(), 0);
    // "Synced" only at the very end, never between the rounds.
    ASSERT_FALSE(rig.statuses.empty());
    // Leaves out the last status, the one that may be idle. Adding one to the index instead of
    // subtracting it from the size avoids wrapping an unsigned zero.
    for (size_t i = 0; i + 1 < rig.statuses.size(); ++i)
        EXPECT_FALSE(rig.statuses[i].is(SyncStatus::Case::idle)) << "status " << i << " of " << rig.statuses.size();
}

TEST(InitialUploadResumes, SyncNowQueuesSessionsNoSendHolds)
{
    BackfillRig rig;
    rig.save(5);
    rig.bootToEnd();
    SyncServiceMachine::turnUntil([&] { return rig.history.store->unsyncedCount() == 0; });
    ASSERT_EQ(rig.history.store->unsyncedCount(), 0);
    // Left behind by an upload cut short: in the history, in no send.
    rig.history.store->batchInsertSessions(bareSessions(3, 3600), 10);
    // The rows went straight into the store, so the service is asked to count again before its
    // number is relied on.
    rig.service().refreshUnsyncedCount();
    SyncServiceMachine::turnUntil([&] { return rig.service().unsyncedCount() == 3; });
    ASSERT_EQ(rig.service().unsyncedCount(), 3);

    await(rig.service().syncNow());
    // The end of the pass is not taken as proof that the links are stored, so the store itself is
    // watched.
    SyncServiceMachine::turnUntil([&] { return rig.history.store->unsyncedCount() == 0; });
    drainHistoryWork();
    EXPECT_EQ(rig.history.store->unsyncedCount(), 0);
    EXPECT_EQ(rig.service().unsyncedCount(), 0);
    EXPECT_TRUE(rig.service().status().is(SyncStatus::Case::idle));
}

TEST(UnsyncedCountStaysCurrent, ACountReadBeforeTheLinksAndLandingAfterThemIsDropped)
{
    BackfillRig rig;
    // The links' write waits until another thread's read has finished; that
    // read (it saw the sessions unlinked) is then held until the test lets
    // it hand its count back, after everything else. A read begun after the
    // send went up waits for the links to wait first, so on a busy machine
    // the pass's count cannot slip in before them.
    std::atomic<bool> holdNextWrite{false}, readTaken{false};
    // Minus one means not armed: reads pass freely until the test records how many sends there
    // were.
    std::atomic<int> sendsBefore{-1};
    // The write opens the first gate, the read it waits for opens the second, and the test opens
    // the third.
    TestGate writeWaiting, readHeld, readReleased;
    auto database = std::make_shared<SteppedWriter>(rig.history.db);
    database->beforeWrite = [&] {
        // The exchange takes the flag down as it reads it, so one write is held and later ones
        // pass.
        if (!holdNextWrite.exchange(false))
            return;
        writeWaiting.open();
        readHeld.wait();
    };
    database->beforeRead = [&] {
        // A read passes at once on the GUI thread, before arming, after the held read was chosen,
        // or while no new send has gone up. Any other read waits until the write has reached its
        // gate.
        const int before = sendsBefore.load();
        if (isGuiThread() || before < 0 || readTaken.load()
            || rig.machine.calls(BackfillCloud::Operation::modifyRecords) == before)
            return;
        writeWaiting.wait();
    };
    database->afterRead = [&] {
        // The order of the conditions matters: the exchange comes last, so a read that ends too
        // early does not use up the single chance to be held.
        if (isGuiThread() || !writeWaiting.isOpen() || readTaken.exchange(true))
            return;
        // The read already has its old count of three. Opening this gate lets the links be written
        // while that count is kept back.
        readHeld.open();
        readReleased.wait();
    };
    // Only work through this store meets the hooks; rig.history.store goes to the database
    // directly and can be used freely by the test.
    const std::shared_ptr<SessionStore> store = rig.history.storeOver(database);
    // The held write and the held read each keep a thread of the queue.
    const DatabaseQueueThreads threads(3);
    rig.service().setSessionStoreRef(store.get());
    rig.bootToEnd(false);
    rig.history.store->batchInsertSessions(bareSessions(3), 10);
    rig.service().refreshUnsyncedCount();
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return rig.service().unsyncedCount() == 3; }));

    // The pass's count after the send reads while the links wait, and lands
    // after the count read behind the links.
    holdNextWrite = true;
    // Recorded before the pass starts, so that its first send already makes the number of calls
    // differ.
    sendsBefore = rig.machine.calls(BackfillCloud::Operation::modifyRecords);
    // Not awaited yet, because the pass's own count is the read being held and is released further
    // down.
    const QFuture<void> pass = rig.service().syncNow();
    EXPECT_TRUE(SyncServiceMachine::turnUntil([&] { return readHeld.isOpen(); }));
    // Zero can come only from a count read after the links were written. Waiting for it makes sure
    // that the newer answer has landed first.
    EXPECT_TRUE(SyncServiceMachine::turnUntil([&] { return rig.service().unsyncedCount() == 0; }));
    // Now the old count of three is handed back, and the service must drop it. If it were
    // accepted, the last check would find three instead of zero.
    readReleased.open();
    await(pass);
    drainHistoryWork();

    EXPECT_EQ(rig.history.store->unsyncedCount(), 0);
    EXPECT_EQ(rig.service().unsyncedCount(), 0);
}

}  // namespace
}  // namespace tavlo::test

// The sessions the engine sends and what the send results change: links,
// pending deletions, the initial upload's set and the status.
#include "SessionSyncSupport.h"

#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "model/UuidText.h"
#include "support/LogCapture.h"

#include <SQLiteCpp/Database.h>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tavlo::test {
namespace {

using cloud::CloudError;
using cloud::PendingRecordZoneChange;
using cloud::SyncStatus;
using OutboundCloud = cloud::InMemoryCloud;

// The log category the checks below read. A message logged under another category would not be
// found by them.
const QString kOutboundCategory = QStringLiteral("com.tavlo.CloudSyncService");
// Compared with the status text as a whole, so a change of wording in the service has to be made
// here too.
const QString kQuotaText = QStringLiteral("The disk holding the sync folder is full. Free some space and try again.");

// A machine with its history attached; sessions saved before the boot.
struct OutboundRig {
    // `prepare` goes to the history store, which gives a test access to a database connection, as
    // the large upload uses to install its trace.
    explicit OutboundRig(std::function<void(Connection&)> prepare = {}) : history(std::move(prepare))
    {
        // Attached before boot(): without a history the initial upload waits in enabling, and
        // boot() would wait for a status that does not come.
        machine.service->setSessionStoreRef(history.store.get());
    }
    // The destructor body runs before the members are destroyed, so history work still queued ends
    // while the store and the service exist.
    ~OutboundRig() { waitForHistoryWork(); }

    // Saves one session, each starting 60 seconds after the one before: the first at
    // 1,699,000,000, the second at 1,699,000,060. Later saves are therefore newer, which the tests
    // that depend on the send order rely on.
    SessionResult save()
    {
        const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * saved++, Qt::UTC));
        EXPECT_TRUE(history.store->saveSession(r));
        return r;
    }
    // Boots and lets the first pass, its sends and their database work end.
    // `held`: sends are held, so the upload stays running.
    void boot(bool held = false)
    {
        await(machine.service->enable());
        // Leaving enabling and disabled is enough for a held boot. Otherwise the wait also goes on
        // through uploadingInitial. The result of the wait is not checked here, so a test asserts
        // the status it needs.
        SyncServiceMachine::turnUntil([this, held] {
            const auto kind = service().status().kind();
            return kind != SyncStatus::Case::enabling && kind != SyncStatus::Case::disabled
                   && (held || kind != SyncStatus::Case::uploadingInitial);
        });
        // The tests read the database right after the boot, so history work that is still queued
        // has to end first.
        drainHistoryWork();
    }
    CloudSyncService& service() { return *machine.service; }
    // The record name is the session id in its stored text form, the same text linkOf() is
    // compared with after a successful save.
    cloud::RecordID idOf(const QUuid& id) { return {DatabaseUuid::toStored(id), service().zoneID()}; }
    // Reads the stored link directly from the database. An empty string means that no link value
    // was found.
    QString linkOf(const QUuid& id)
    {
        return history.db->read([&](Connection& c) {
            const auto v = c.fetchValue(QStringLiteral("SELECT cloudkit_record_id FROM sessions WHERE id = ?"), {id});
            return v ? v->toText() : QString();
        });
    }
    // Counts different sync times, not sessions: three sessions stamped together give 1, and 0
    // means that none has been stamped.
    qint64 distinctSyncTimes()
    {
        return history.count(
            QStringLiteral("SELECT COUNT(DISTINCT synced_at) FROM sessions WHERE synced_at IS NOT NULL"));
    }

    // Declared before the machine on purpose. Members are destroyed in reverse order, so the
    // service goes first and does not outlive the store it was given as a plain pointer.
    StoreOnMemory history;
    SyncServiceMachine machine;
    int saved = 0;
};

// Matches only the start of a message, because the text goes on with a hash that depends on the
// record name.
bool loggedStartingWith(const LogCapture& log, const QString& prefix)
{
    for (const auto& line : log.lines(kOutboundCategory))
        if (line.message.startsWith(prefix))
            return true;
    return false;
}

TEST(SessionSyncOutbound, AnInitialUploadOfThreeCompletesWithOneSyncTime)
{
    OutboundRig rig;
    const SessionResult a = rig.save();
    const SessionResult b = rig.save();
    const SessionResult c = rig.save();
    rig.boot();
    // The fake clock has not been moved since the rig was made, so the time of the finished pass
    // equals the current time.
    EXPECT_EQ(rig.service().status(), SyncStatus::idle(rig.machine.clock.nowDate()));
    EXPECT_EQ(rig.service().totalInitialUploads(), 0);
    EXPECT_EQ(rig.service().pendingInitialUploads(), 0);
    EXPECT_FALSE(rig.service().isBackfillWatchdogRunning());
    for (const SessionResult& r : {a, b, c})
        EXPECT_EQ(rig.linkOf(r.id), DatabaseUuid::toStored(r.id));
    // All three rows carry the same time, so they were stamped with one value and not each with
    // its own.
    EXPECT_EQ(rig.distinctSyncTimes(), 1);
    EXPECT_EQ(rig.service().unsyncedCount(), 0);
    EXPECT_EQ(rig.machine.cloud.count(rig.service().zoneID()), 3);
}

TEST(SessionSyncOutbound, StalePendingSavesAreDroppedAndNoLongerHoldTheUploadOpen)
{
    OutboundRig rig;
    const SessionResult kept = rig.save();
    const SessionResult gone = rig.save();
    const SessionResult third = rig.save();
    // The pass waits in its fetch, before any batch is built.
    rig.machine.cloud.hold(OutboundCloud::Operation::fetchDatabaseChanges);
    // The held fetch keeps the status at uploadingInitial, so the boot must not wait for the
    // upload to end.
    rig.boot(true);
    ASSERT_EQ(rig.service().pendingInitialUploads(), 3);
    // Deleted behind the engine's back while the upload is queued, and a
    // pending save that is no session name.
    rig.history.db->write(
        [&](Connection& c) { c.execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {gone.id}); });
    const cloud::RecordID bogus{QStringLiteral("not-a-session"), rig.service().zoneID()};
    // Put straight into the engine's state, past the service, so that the service first meets this
    // name when it builds the batch.
    rig.service().syncEngine()->state().add({PendingRecordZoneChange::saveRecord(bogus)});
    // Capturing starts before the release, since the lines checked below are logged while the held
    // pass goes on.
    LogCapture log;
    rig.machine.cloud.release(OutboundCloud::Operation::fetchDatabaseChanges);
    SyncServiceMachine::turnUntil([&] { return rig.service().status().is(SyncStatus::Case::idle); });
    drainHistoryWork();

    // Four saves are pending: three sessions and the bogus name. The deleted session and the bogus
    // name drop out, which leaves 2 records to send and 2 stale changes to clear.
    EXPECT_TRUE(log.contains(kOutboundCategory, QStringLiteral("nextBatch: produced 2 record(s)")));
    EXPECT_TRUE(loggedStartingWith(log, QStringLiteral("fetchFullForOutbound returned nil for <hash:")));
    EXPECT_TRUE(loggedStartingWith(log, QStringLiteral("Skipping non-UUID recordName <hash:")));
    EXPECT_TRUE(log.contains(kOutboundCategory, QStringLiteral("Clearing 2 stale pending change(s) from sync state")));
    EXPECT_TRUE(rig.service().syncEngine()->state().pendingRecordZoneChanges().isEmpty());
    EXPECT_EQ(rig.linkOf(kept.id), DatabaseUuid::toStored(kept.id));
    EXPECT_EQ(rig.linkOf(third.id), DatabaseUuid::toStored(third.id));
    EXPECT_EQ(rig.service().status(), SyncStatus::idle(rig.machine.clock.nowDate()));
    // The deleted session can never be confirmed by a send result. Unless clearing its stale
    // change also took it out of the upload's set, this would stay at 1 and the upload would not
    // end.
    EXPECT_EQ(rig.service().pendingInitialUploads(), 0);
    // A timer left over from the upload and due within 75 seconds would change the status here.
    rig.machine.scheduler.advance(75);
    EXPECT_EQ(rig.service().status().kind(), SyncStatus::Case::idle);
}

TEST(SessionSyncOutbound, ASessionSavedDuringTheUploadDoesNotCountItDown)
{
    OutboundRig rig;
    rig.save();
    rig.save();
    rig.save();
    // Keeps the three real saves unanswered, so the hand-made result below is the only one the
    // service sees before the checks.
    rig.machine.cloud.hold(OutboundCloud::Operation::modifyRecords);
    rig.boot(true);
    // A result for a session the user saved meanwhile, and the same one twice.
    const SessionResult fresh = rig.save();
    cloud::Record record(rig.idOf(fresh.id), QStringLiteral("Session"));
    rig.service().handleEvent(cloud::SentRecordZoneChanges{{record, record}, {}, {}, {}}, *rig.service().syncEngine());
    // The countdown goes by membership in the upload's set, not by the number of results. Counting
    // both results would have given 3 - 2 = 1.
    EXPECT_EQ(rig.service().pendingInitialUploads(), 3);
    EXPECT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
    // Lets the held send finish before the rig is torn down.
    rig.machine.cloud.release(OutboundCloud::Operation::modifyRecords);
    drainHistoryWork();
}

// Each row gives the records of one initial upload their errors and checks what is left: the
// status, the upload's remaining count and the links.
TEST(SessionSyncOutbound, SaveFailuresByKind)
{
    // `pending` is the upload's count after the boot, and `linked` says whether the sessions end
    // up with a link. The two are separate: a network failure leaves the count at 0 and the
    // session unlinked.
    struct Case {
        const char* name;
        QList<int> codes;  // per record, in send order
        SyncStatus::Case status;
        qint64 pending;
        bool linked;
    };
    // A record that another device put first counts as synced, because the server's record is
    // adopted. Quota errors stop the upload with its sessions still counted. In the last row the
    // later error must not replace the quota text.
    const Case cases[] = {
        {"record put first by another device", {CloudError::serverRecordChanged}, SyncStatus::Case::idle, 0, true},
        {"quota", {CloudError::quotaExceeded}, SyncStatus::Case::error, 1, false},
        {"network", {CloudError::networkFailure}, SyncStatus::Case::idle, 0, false},
        {"quota before not-authenticated",
         {CloudError::quotaExceeded, CloudError::notAuthenticated},
         SyncStatus::Case::error,
         2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so that links, counts and injected failures do not carry over.
        OutboundRig rig;
        QList<QString> order;
        // Prepending turns the save order round, so codes[0] belongs to the newest session. With
        // two codes, the second session saved gets quotaExceeded and the first gets
        // notAuthenticated.
        for (int i = 0; i < c.codes.size(); ++i)
            order.prepend(DatabaseUuid::toStored(rig.save().id));  // sent newest first
        QHash<QString, int> codeOf;
        for (int i = 0; i < c.codes.size(); ++i)
            codeOf.insert(order.at(i), c.codes.at(i));
        // Errors are looked up by record name, so they do not depend on how the records are
        // batched. An empty optional lets the item succeed.
        rig.machine.cloud.failItems(
            [codeOf](const cloud::RecordID& id, OutboundCloud::ItemOp) -> std::optional<CloudError> {
                if (!codeOf.contains(id.recordName))
                    return std::nullopt;
                return CloudError::make(codeOf.value(id.recordName));
            });
        LogCapture log;
        rig.boot();
        EXPECT_EQ(rig.service().status().kind(), c.status);
        if (c.status == SyncStatus::Case::error) {
            EXPECT_EQ(rig.service().status().errorText(), kQuotaText);
        }
        EXPECT_EQ(rig.service().pendingInitialUploads(), c.pending);
        // In this table a row's sessions are either all linked or all unlinked, so the expected
        // number is 0 or the number of codes.
        EXPECT_EQ(rig.service().unsyncedCount(), c.linked ? 0 : c.codes.size());
        EXPECT_TRUE(loggedStartingWith(log, QStringLiteral("Save failed for <hash:")));
        if (c.codes.first() == CloudError::serverRecordChanged) {
            EXPECT_TRUE(loggedStartingWith(log, QStringLiteral("Adopting server record for <hash:")));
        }
    }
}

TEST(SessionSyncOutbound, ConfirmedDeletionsLeaveTheDatabaseAndFailedOnesAreReported)
{
    OutboundRig rig;
    const SessionResult a = rig.save();
    const SessionResult b = rig.save();
    rig.boot();
    ASSERT_EQ(rig.service().status().kind(), SyncStatus::Case::idle);
    rig.service().setSessionStoreRef(rig.history.store.get());
    // The store's deletions reach this service through its hooks in the
    // app; here they are queued as the store would.
    rig.history.store->deleteSession(a.id);
    rig.history.store->deleteSession(b.id);
    ASSERT_EQ(rig.history.count(QStringLiteral("SELECT COUNT(*) FROM pending_cloud_deletions")), 2);
    // Only the removal of b fails; a goes through in the same send. The name is captured by value
    // because the callback runs after this statement has ended.
    rig.machine.cloud.failItems([bName = DatabaseUuid::toStored(b.id)](
                                    const cloud::RecordID& id, OutboundCloud::ItemOp op) -> std::optional<CloudError> {
        if (id.recordName == bName && op == OutboundCloud::ItemOp::remove)
            return CloudError::make(CloudError::permissionFailure);
        return std::nullopt;
    });
    const std::optional<double> progressBefore = rig.service().lastProgressAt();
    // Moves the clock so that a newly recorded progress time differs from the one read before. At
    // the same time the comparison below could not tell them apart.
    rig.machine.clock.advance(5);
    rig.service().queueSessionDelete(a.id);
    rig.service().queueSessionDelete(b.id);
    LogCapture log;
    rig.service().sendChangesNow();
    drainHistoryWork();

    EXPECT_EQ(rig.history.count(QStringLiteral("SELECT COUNT(*) FROM pending_cloud_deletions WHERE id = ?"), {a.id}),
              0);
    // The row of a failed deletion stays, so the deletion is not forgotten. Only the confirmed one
    // above is removed.
    EXPECT_EQ(rig.history.count(QStringLiteral("SELECT COUNT(*) FROM pending_cloud_deletions WHERE id = ?"), {b.id}),
              1);
    EXPECT_NE(rig.service().lastProgressAt(), progressBefore);
    EXPECT_TRUE(loggedStartingWith(log, QStringLiteral("Delete failed for <hash:")));
    // A permission failure is shown to the user, unlike the network failure in the next test,
    // which is only logged.
    EXPECT_EQ(rig.service().status().kind(), SyncStatus::Case::error);
    EXPECT_EQ(rig.service().totalInitialUploads(), 0);
}

TEST(SessionSyncOutbound, ARecoverableDeleteFailureOnlyLogs)
{
    OutboundRig rig;
    rig.boot();
    // Kept because idle statuses compare their date as well, so the last check also shows that the
    // sync time was left alone.
    const QDateTime idleSince = *rig.service().status().lastSync();
    const cloud::RecordID id = rig.idOf(QUuid::createUuid());
    LogCapture log;
    // The event is handed to the service directly. Its fourth list carries the failed deletions;
    // nothing else is reported.
    rig.service().handleEvent(
        cloud::SentRecordZoneChanges{
            {}, {}, {}, {cloud::FailedRecordDelete{id, CloudError::make(CloudError::networkFailure)}}},
        *rig.service().syncEngine());
    EXPECT_TRUE(loggedStartingWith(log, QStringLiteral("Delete failed for <hash:")));
    EXPECT_EQ(rig.service().status(), SyncStatus::idle(idleSince));
}

TEST(SessionSyncOutbound, AFailedZoneSaveShowsOnlyANonRecoverableError)
{
    OutboundRig rig;
    rig.save();
    rig.machine.cloud.hold(OutboundCloud::Operation::modifyRecords);
    rig.boot(true);
    // Checked first, so that finding the watchdog stopped at the end shows that the error stopped
    // it.
    ASSERT_TRUE(rig.service().isBackfillWatchdogRunning());
    cloud::SyncEngine& engine = *rig.service().syncEngine();
    LogCapture log;
    // The second list carries the failed zone saves. A network failure is logged, and the running
    // upload keeps its status.
    rig.service().handleEvent(
        cloud::SentDatabaseChanges{
            {}, {cloud::ZoneFailure{rig.service().zoneID(), CloudError::make(CloudError::networkFailure)}}, {}, {}},
        engine);
    EXPECT_TRUE(loggedStartingWith(log, QStringLiteral("Zone save failed: ")));
    EXPECT_EQ(rig.service().status(), SyncStatus::uploadingInitial());
    rig.service().handleEvent(
        cloud::SentDatabaseChanges{
            {}, {cloud::ZoneFailure{rig.service().zoneID(), CloudError::make(CloudError::permissionFailure)}}, {}, {}},
        engine);
    // The permission failure ends the upload at once, although its records are still held in the
    // cloud, and the watchdog stops with it.
    EXPECT_EQ(rig.service().status(),
              SyncStatus::error(CloudSyncService::userMessage(CloudError::make(CloudError::permissionFailure))));
    EXPECT_FALSE(rig.service().isBackfillWatchdogRunning());
    rig.machine.cloud.release(OutboundCloud::Operation::modifyRecords);
    drainHistoryWork();
}

// Which threads read sessions for the upload.
struct OutboundReadWatch {
    // Atomic because the trace runs on whichever thread executes the statement, while the test
    // reads the values on its own.
    std::atomic<int> reads{0};
    std::atomic<bool> onGui{false};

    // SQLite calls this as a statement starts. For this event the last argument is the SQL text
    // with its placeholders not filled in, and `context` is the pointer given at registration.
    static int trace(unsigned, void* context, void*, void* sql)
    {
        auto* watch = static_cast<OutboundReadWatch*>(context);
        const QString text = QString::fromUtf8(static_cast<const char*>(sql));
        // Picks out reads of sessions by id. The literal "id = ?" can match because the text still
        // has its placeholders.
        if (text.startsWith(QStringLiteral("SELECT")) && text.contains(QStringLiteral("FROM sessions"))
            && text.contains(QStringLiteral("id = ?"))) {
            watch->onGui = watch->onGui || isGuiThread();
            ++watch->reads;
        }
        return 0;
    }
};

TEST(SessionSyncOutbound, ALargeUploadIsBuiltOffTheGuiThreadInBatchesUnderTheLimit)
{
    // Declared before the rig, so it outlives the connection that keeps its address for the trace.
    OutboundReadWatch watch;
    OutboundRig rig([&](Connection& c) {
        sqlite3_trace_v2(c.database().getHandle(), SQLITE_TRACE_STMT, &OutboundReadWatch::trace, &watch);
    });
    QList<SessionResult> results;
    for (int i = 0; i < 300; ++i)
        results.append(resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + i, Qt::UTC)));
    rig.history.store->batchInsertSessions(results, 300);
    rig.boot();
    // At least one read by id for each session. Other statements may match the filter too, so the
    // number is a lower bound.
    EXPECT_GE(watch.reads.load(), 300);
    EXPECT_FALSE(watch.onGui.load());
    // The 300 records leave in two calls, which shows that the upload was split and not sent as
    // one batch.
    EXPECT_EQ(rig.machine.calls(OutboundCloud::Operation::modifyRecords), 2);
    EXPECT_EQ(rig.machine.cloud.count(rig.service().zoneID()), 300);
    EXPECT_EQ(rig.service().status().kind(), SyncStatus::Case::idle);
}

}  // namespace
}  // namespace tavlo::test

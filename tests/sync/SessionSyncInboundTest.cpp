// Sessions fetched from the cloud: what reaches the history, what is
// refused, the reload once per fetch, a failed write fetched again and a
// zone lost in the cloud.
#include "SessionSyncSupport.h"

#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "model/UuidText.h"
#include "support/LogCapture.h"
#include "sync/SessionCloudCodec.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::SyncStatus;
using InboundCloud = cloud::InMemoryCloud;

const QString kInboundCategory = QStringLiteral("com.tavlo.CloudSyncService");
const QString kOtherDevice = QStringLiteral("device-B");

// A booted machine with its history attached, counting the reloads.
struct InboundRig {
    // Attaches the store before any boot, so the service has its history when enable() runs. The
    // callback captures this, so a rig has to stay where it was built; the tests each hold one as
    // a local.
    explicit InboundRig(std::function<void(Connection&)> prepare = {}) : history(std::move(prepare))
    {
        machine.service->setSessionStoreRef(history.store.get());
        machine.service->onInboundChangesApplied = [this] { ++callbacks; };
    }
    // The body runs before the members are destroyed, so history work still under way finishes
    // while the store and the machine exist.
    ~InboundRig() { waitForHistoryWork(); }

    // Waits for idle and then settles, so a test starts with the first pass behind it and can
    // count reloads and callbacks from there. It may be called again after disable(), which the
    // codec version test does.
    void boot()
    {
        await(machine.service->enable());
        SyncServiceMachine::turnUntil([this] { return machine.service->status().is(SyncStatus::Case::idle); });
        SyncServiceMachine::settle();
    }
    void sync()
    {
        await(machine.service->syncNow());
        SyncServiceMachine::settle();
    }

    // Puts any name in the service's own zone. It need not be a session's name: the tests also
    // pass names such as custom_00ff to get foreign records into the same zone.
    cloud::RecordID idOf(const QString& name) const { return {name, machine.service->zoneID()}; }
    // A session of the other device, in the cloud under its own name unless told.
    SessionResult putSession(std::optional<QString> name = std::nullopt,
                             const QString& profile = QStringLiteral("default"),
                             std::function<void(SessionResult&)> change = {})
    {
        // An hour before the machine's clock, so the session is plausible unless change alters it.
        // The change runs before the record is built, so the payload and the default record name
        // both come from the altered session.
        SessionResult r = resultAt(machine.clock.nowDate().addSecs(-3600));
        if (change)
            change(r);
        // Touches the cloud alone. The local row appears once a later fetch has brought the record
        // in, which is why the tests sync before they look at the history.
        machine.cloud.putFromOtherDevice(
            SessionCloudCodec::makeRecord(r, idOf(name.value_or(DatabaseUuid::toStored(r.id))), profile), kOtherDevice);
        return r;
    }
    qint64 rows(const QUuid& id)
    {
        return history.count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ?"), {id});
    }
    // Gives an empty string when the query yields no value, so an empty link alone does not show
    // that the row is still there.
    QString linkOf(const QUuid& id)
    {
        return history.db->read([&](Connection& c) {
            const auto v = c.fetchValue(QStringLiteral("SELECT cloudkit_record_id FROM sessions WHERE id = ?"), {id});
            return v ? v->toText() : QString();
        });
    }
    QString profileOf(const QUuid& id)
    {
        return history.db->read([&](Connection& c) {
            const auto v = c.fetchValue(QStringLiteral("SELECT profileId FROM sessions WHERE id = ?"), {id});
            return v ? v->toText() : QString();
        });
    }

    // Declared before the machine and so destroyed after it: the service holds a plain pointer to
    // this store.
    StoreOnMemory history;
    SyncServiceMachine machine;
    // Runs up over the whole life of the rig and is not reset by sync(), so the expected values in
    // a test are cumulative.
    int callbacks = 0;
};

// Matches the start of a line because the rest varies, such as the record's hash or the database's
// error text. Each comparison adds 0 or 1.
int linesStartingWith(const LogCapture& log, const QString& prefix)
{
    int n = 0;
    for (const auto& line : log.lines(kInboundCategory))
        n += line.message.startsWith(prefix);
    return n;
}

TEST(SessionSyncInbound, ASessionIsStoredLinkedAndARecordOfAnotherTypeSkipped)
{
    InboundRig rig;
    rig.boot();
    const QDateTime syncedBefore = rig.machine.service->lastSyncDate();
    // The clock has to move before the sync, or the new sync date could equal the old one and the
    // strict comparison below would fail.
    rig.machine.clock.advance(10);
    const SessionResult session = rig.putSession();
    // Shares the zone and the fetch with the session, so the test also shows that a record which
    // cannot be decoded does not keep its neighbour from being stored.
    cloud::Record stranger(rig.idOf(QStringLiteral("custom_00ff")), QStringLiteral("CustomText"));
    stranger.setField(QStringLiteral("title"), QStringLiteral("x"));
    rig.machine.cloud.putFromOtherDevice(stranger, kOtherDevice);
    QSignalSpy reloads(rig.history.store.get(), &SessionStore::reloadTokenChanged);
    LogCapture log;
    rig.sync();

    EXPECT_EQ(rig.linkOf(session.id), DatabaseUuid::toStored(session.id));
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Failed to decode fetched record <hash:")), 1);
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(rig.callbacks, 1);
    EXPECT_GT(rig.machine.service->lastSyncDate(), syncedBefore);

    // Nothing new: no reload, but the date still moves.
    rig.machine.clock.advance(10);
    rig.sync();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(rig.callbacks, 1);
    EXPECT_EQ(rig.machine.service->lastSyncDate(), rig.machine.clock.nowDate());
}

TEST(SessionSyncInbound, DeletionsOfSessionNamesApplyAndOthersAreIgnored)
{
    InboundRig rig;
    rig.boot();
    // The control: no deletion names this session, so its row must outlast all of them.
    const SessionResult local = resultAt(rig.machine.clock.nowDate().addSecs(-60));
    ASSERT_TRUE(rig.history.store->saveSession(local));
    const SessionResult remote = rig.putSession();
    rig.sync();
    ASSERT_EQ(rig.callbacks, 1);

    {
        SCOPED_TRACE("a text's deletion");
        // The text is fetched first and deleted afterwards, and neither step may raise the
        // callback count above the 1 of the session's arrival.
        rig.machine.cloud.putFromOtherDevice(
            cloud::Record(rig.idOf(QStringLiteral("custom_0a1b")), QStringLiteral("CustomText")), kOtherDevice);
        rig.sync();
        rig.machine.cloud.deleteFromOtherDevice(rig.idOf(QStringLiteral("custom_0a1b")), kOtherDevice);
        rig.sync();
        EXPECT_EQ(rig.callbacks, 1);
    }
    {
        SCOPED_TRACE("a session's deletion, with and without a local row");
        rig.machine.cloud.deleteFromOtherDevice(rig.idOf(DatabaseUuid::toStored(remote.id)), kOtherDevice);
        rig.sync();
        EXPECT_EQ(rig.rows(remote.id), 0);
        EXPECT_EQ(rig.callbacks, 2);
        // The record of a session this machine never had.
        const SessionResult never = rig.putSession();
        // Put and deleted with no sync between, so there is no local row to remove. The callback
        // still comes, taking the count from 2 to 3: it reports a deletion applied, not a row
        // changed.
        rig.machine.cloud.deleteFromOtherDevice(rig.idOf(DatabaseUuid::toStored(never.id)), kOtherDevice);
        rig.sync();
        EXPECT_EQ(rig.callbacks, 3);
        EXPECT_EQ(rig.rows(local.id), 1);
    }
}

TEST(SessionSyncInbound, AMissingOrInvalidProfileFilesTheSessionUnderDefault)
{
    InboundRig rig;
    rig.boot();
    const SessionResult named = rig.putSession(std::nullopt, QStringLiteral("second"));
    const SessionResult bad = rig.putSession(std::nullopt, QStringLiteral("Bad Id"));
    SessionResult bare = resultAt(rig.machine.clock.nowDate().addSecs(-30));
    cloud::Record record =
        SessionCloudCodec::makeRecord(bare, rig.idOf(DatabaseUuid::toStored(bare.id)), QStringLiteral("default"));
    // Clears the field on a finished record, so the profile is missing altogether, unlike the
    // session above whose profile is present but malformed.
    record.setField(QStringLiteral("profileID"), std::nullopt);
    rig.machine.cloud.putFromOtherDevice(record, kOtherDevice);
    rig.sync();
    EXPECT_EQ(rig.profileOf(named.id), QStringLiteral("second"));
    EXPECT_EQ(rig.profileOf(bad.id), QStringLiteral("default"));
    EXPECT_EQ(rig.profileOf(bare.id), QStringLiteral("default"));
}

TEST(SessionSyncInbound, ImplausibleSessionsAreSkippedAndLeftInTheCloudWhileOnesDatedAheadAreKept)
{
    InboundRig rig;
    rig.boot();
    const SessionResult victim = rig.putSession();
    rig.sync();
    ASSERT_EQ(rig.rows(victim.id), 1);
    LogCapture log;

    // Spells the same id as the stored form and differs in case alone, so a comparison that
    // ignored case would wrongly let the record in.
    const auto lower = [](const SessionResult& r) { return DatabaseUuid::toStored(r.id).toLower(); };
    struct Case {
        const char* name;
        std::function<void(SessionResult&)> change;
        bool otherName;  // filed under the victim's record name
        bool lowerName;
    };
    // Two cases are wrong in the record's name and two in a value. 101 is just past a full 100
    // percent and -1 just below zero.
    const Case invalid[] = {
        {"the name of another session", {}, true, false},
        {"a lower-case name", {}, false, true},
        {"a negative duration", [](SessionResult& r) { r.duration = -1; }, false, false},
        {"accuracy 101", [](SessionResult& r) { r.accuracy = 101; }, false, false},
    };
    QList<QUuid> skipped;
    for (const Case& c : invalid) {
        SessionResult r = resultAt(rig.machine.clock.nowDate().addSecs(-10));
        if (c.change)
            c.change(r);
        const QString name = c.otherName   ? DatabaseUuid::toStored(victim.id)
                             : c.lowerName ? lower(r)
                                           : DatabaseUuid::toStored(r.id);
        rig.machine.cloud.putFromOtherDevice(
            SessionCloudCodec::makeRecord(r, rig.idOf(name), QStringLiteral("default")), kOtherDevice);
        // Keeps the payload's own id, not the record name. For the first case the name is the
        // victim's, so looking up by name would find the victim's row and prove nothing.
        skipped.append(r.id);
    }
    // 31 and 29 days lie on either side of thirty, so a cut-off at thirty days would drop this
    // session and keep the next. Both must be stored.
    const SessionResult ahead = rig.putSession(std::nullopt, QStringLiteral("default"), [&](SessionResult& r) {
        r.date = rig.machine.clock.nowDate().addDays(31);
    });
    const SessionResult close = rig.putSession(std::nullopt, QStringLiteral("default"), [&](SessionResult& r) {
        r.date = rig.machine.clock.nowDate().addDays(29);
    });
    rig.sync();

    // Impossible values the codec refuses, each with a line of its own.
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Skipping fetched record <hash:")), 2);
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("Failed to decode fetched record <hash:")), 2);
    for (const auto& line : log.lines(kInboundCategory)) {
        if (line.message.startsWith(QStringLiteral("Skipping fetched record"))) {
            EXPECT_TRUE(line.message.endsWith(QStringLiteral(": invalid session"))) << line.message.toStdString();
        }
    }
    for (const QUuid& id : skipped)
        EXPECT_EQ(rig.rows(id), 0);
    // The victim keeps its own values.
    EXPECT_EQ(rig.linkOf(victim.id), DatabaseUuid::toStored(victim.id));
    // A date ahead is another clock's, stored as it is: every computer holds
    // the same sessions whatever its own clock says.
    EXPECT_EQ(rig.rows(ahead.id), 1);
    EXPECT_EQ(rig.rows(close.id), 1);
    // Refused records are not a sync failure: the service ends the pass idle.
    EXPECT_EQ(rig.machine.service->status().kind(), SyncStatus::Case::idle);
}

TEST(SessionSyncInbound, ThreeFetchedPagesReloadOnce)
{
    InboundRig rig;
    rig.boot();
    // Two full pages and ten records more, so the fetch needs a third, partly filled page.
    for (int i = 0; i < 2 * cloud::SyncEngine::kFetchPageSize + 10; ++i)
        rig.putSession();
    QSignalSpy reloads(rig.history.store.get(), &SessionStore::reloadTokenChanged);
    rig.sync();
    // The literal 400 pins the page size: 2 * 400 + 10 is 810 rows, and changing kFetchPageSize
    // alone makes this fail.
    EXPECT_EQ(rig.history.count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 2 * 400 + 10);
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(rig.callbacks, 1);
}

TEST(SessionSyncInbound, AFailedWriteIsFetchedAgainOnceTheDatabaseTakesIt)
{
    InboundRig rig;
    rig.boot();
    const QDateTime syncedBefore = rig.machine.service->lastSyncDate();
    // Aborts each insert into sessions while reads go on working. The other device's session goes
    // to the cloud, not to this table, so putting it is not refused.
    rig.history.db->write([](Connection& c) {
        c.execute(QStringLiteral("CREATE TEMP TRIGGER refuse_inbound BEFORE INSERT ON sessions\n"
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    const SessionResult session = rig.putSession();
    // Moves the clock so that a sync date wrongly updated by the failed fetch would differ from
    // syncedBefore.
    rig.machine.clock.advance(10);
    LogCapture log;
    // The fetch alone: a pass's own success would move the date.
    await(rig.machine.service->syncEngine()->fetchChanges());
    SyncServiceMachine::settle();
    EXPECT_EQ(linesStartingWith(log, QStringLiteral("applyCloudBatch failed (1 upserts, 0 deletes): ")), 1);
    EXPECT_EQ(rig.rows(session.id), 0);
    EXPECT_EQ(rig.callbacks, 0);
    EXPECT_EQ(rig.machine.service->lastSyncDate(), syncedBefore);

    rig.history.db->write([](Connection& c) { c.execute(QStringLiteral("DROP TRIGGER refuse_inbound")); });
    // The record is not put again, so the row can come only from fetching the same change a second
    // time. The failed write must not have counted as received.
    rig.sync();
    EXPECT_EQ(rig.rows(session.id), 1);
    EXPECT_EQ(rig.callbacks, 1);
}

TEST(SessionSyncInbound, ANewerCodecFetchesTheZoneFromTheStart)
{
    InboundRig rig;
    rig.boot();
    const SessionResult session = rig.putSession();
    rig.sync();
    // The row goes, as if an older app had refused the record.
    rig.history.store->deleteSession(session.id);
    // Clears what the history may have noted of the deletion, so that neither a tombstone nor a
    // queued cloud deletion stands between the record and its return.
    rig.history.db->write([](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM session_tombstones"));
        c.execute(QStringLiteral("DELETE FROM pending_cloud_deletions"));
    });
    rig.machine.service->disable();
    // Set while the service is off, so the next boot meets a stored version that differs from
    // kPayloadVersion. The record was already fetched once, so only a fetch from the start brings
    // it back.
    rig.machine.defaults.setInteger(QStringLiteral("tavlo.cloudkit.sessionCodecVersion"), 0);
    rig.boot();
    EXPECT_EQ(rig.machine.defaults.integer(QStringLiteral("tavlo.cloudkit.sessionCodecVersion")),
              SessionCloudCodec::kPayloadVersion);
    EXPECT_EQ(rig.rows(session.id), 1);
}

TEST(SessionSyncInbound, ALostZoneUnlinksEverySessionAndIsRecreatedOnce)
{
    InboundRig rig;
    rig.boot();
    const SessionResult a = rig.putSession();
    const SessionResult b = rig.putSession();
    rig.sync();
    ASSERT_FALSE(rig.linkOf(a.id).isEmpty());
    rig.machine.cloud.deleteZone(rig.machine.service->zoneID(), false);
    // Kept for the whole test: the repeated event below must come from this same engine to count
    // as told again.
    cloud::SyncEngine* engine = rig.machine.service->syncEngine();
    // Hold the zone save, so the queued one stays visible.
    rig.machine.cloud.hold(InboundCloud::Operation::saveZones);
    await(engine->fetchChanges());
    // The unlinking runs on the database queue's pool, so it has to finish before the links are
    // read.
    DatabaseQueue::pool().waitForDone();
    SyncServiceMachine::settle();
    EXPECT_TRUE(rig.linkOf(a.id).isEmpty());
    EXPECT_TRUE(rig.linkOf(b.id).isEmpty());
    EXPECT_EQ(engine->state().pendingDatabaseChanges(),
              QList{cloud::PendingDatabaseChange::saveZone(rig.machine.service->zoneID())});

    // Told again by the same engine: handled once.
    rig.history.store->markSynced({{a.id, DatabaseUuid::toStored(a.id)}}, 1.0);
    rig.machine.service->handleEvent(
        cloud::FetchedDatabaseChanges{{}, {cloud::DeletedZone{rig.machine.service->zoneID()}}}, *engine);
    DatabaseQueue::pool().waitForDone();
    EXPECT_EQ(rig.linkOf(a.id), DatabaseUuid::toStored(a.id));
    // The zone made again, the sessions go up to it at once.
    rig.machine.cloud.release(InboundCloud::Operation::saveZones);
    // Watches b because a was marked synced by hand and so is not waiting for upload. The history
    // work is waited for inside the loop, as the upload depends on it.
    EXPECT_TRUE(SyncServiceMachine::turnUntil([&] {
        waitForHistoryWork();
        return rig.machine.cloud.record(rig.idOf(DatabaseUuid::toStored(b.id))).has_value();
    })) << "the session never went up to the zone made again";
    // The upload's own bookkeeping may still be queued when the record shows up in the cloud, so
    // it is drained before the rig goes.
    drainHistoryWork();
}

}  // namespace
}  // namespace tavlo::test

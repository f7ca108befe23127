// The session sync service's kicks, its engine state across launches, the
// store's requests reaching the engine, and the unsynced count.
#include "SessionSyncSupport.h"

#include "db/DbTestSupport.h"
#include "model/UuidText.h"
#include "platform/SerialQueue.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::PendingRecordZoneChange;
using StateCloud = cloud::InMemoryCloud;

// The key the service keeps its engine state under. The tests plant and read values at it
// directly, so it must match the service's own key.
const QString kStateKey = QStringLiteral("tavlo.cloudkit.syncEngineState");

void drainStateQueue()
{
    // Returns once the writes already queued have run, so a read of the state folder after it sees
    // them.
    SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
}

// A state whose pending list names `marker`, so two states differ.
cloud::StateSerialization stateNaming(const QString& marker)
{
    cloud::SyncEngineState state;
    // The zone has to equal the service's zoneID(): the restore test looks for this same change
    // under that zone, and a record in another zone would not match.
    state.add({PendingRecordZoneChange::saveRecord(cloud::RecordID{marker, cloud::ZoneID{"TavloSessions"}})});
    return state.serialization();
}

TEST(SessionSyncState, QueuedChangesGoOutInOneSendAfterTheLastOne)
{
    SyncServiceMachine machine;
    machine.boot();
    // Account calls stand in for sends, one per send. The count is taken after the boot so that
    // calls made while booting don't matter.
    const int sendsBefore = machine.calls(StateCloud::Operation::account);
    // Saves fall at 0, 1 and 2 s and the loop ends at 3 s. A delay that ran from the first save
    // would be due by then; one restarted by each save is due at 5 s.
    for (int i = 0; i < 3; ++i) {
        machine.service->queueSessionSave(QUuid::createUuid());
        machine.scheduler.advance(1);
    }
    machine.scheduler.advance(1.9);  // 2.9 s after the last
    // Queued completions must run before the count is read, or a send that came too early would go
    // unnoticed.
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.calls(StateCloud::Operation::account), sendsBefore);
    machine.scheduler.advance(0.1);
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.calls(StateCloud::Operation::account), sendsBefore + 1);

    // A kick due after switching off sends nothing.
    machine.service->queueSessionSave(QUuid::createUuid());
    machine.service->disable();
    machine.scheduler.advance(3);
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.calls(StateCloud::Operation::account), sendsBefore + 1);
    // Without an engine nothing is queued.
    machine.service->queueSessionSave(QUuid::createUuid());
    // The scheduler is empty, so the save made after switching off left no timer behind.
    EXPECT_EQ(machine.scheduler.pendingCount(), 0u);
}

TEST(SessionSyncState, TheStoresRequestsReachTheEngineAsRecordChanges)
{
    SyncServiceMachine machine;
    machine.boot();
    ManualClock storeClock;
    UserDefaults storeDefaults;
    DatabaseHealth health{storeDefaults};
    auto db = migratedMemoryDatabase(storeClock);
    SessionStore::Dependencies d;
    d.dbProvider = [db]() -> std::shared_ptr<DatabaseWriter> { return db; };
    d.clock = &storeClock;
    d.health = &health;
    // The store is given plain pointers to the service, clock and health. All are declared before
    // it, so they are destroyed after it.
    d.cloudSync = machine.service.get();
    SessionStore store(std::move(d));

    const SessionResult session = resultAt(storeClock.nowDate());
    ASSERT_TRUE(store.saveSession(session));
    const cloud::RecordID id{DatabaseUuid::toStored(session.id), machine.service->zoneID()};
    // The request may reach the engine on a later turn of the event loop, so the test turns it
    // until the change shows.
    ASSERT_TRUE(SyncServiceMachine::turnUntil(
        [&] { return machine.service->syncEngine()->state().isPending(PendingRecordZoneChange::saveRecord(id)); }));
    // 32 hex digits and four hyphens make 36; QUuid's default text has braces, making 38, and is
    // lower case.
    EXPECT_EQ(id.recordName.size(), 36);
    EXPECT_EQ(id.recordName, id.recordName.toUpper());

    store.deleteSession(session.id);
    ASSERT_TRUE(SyncServiceMachine::turnUntil(
        [&] { return machine.service->syncEngine()->state().isPending(PendingRecordZoneChange::deleteRecord(id)); }));
    // The delete takes the place of the save still waiting for the same record, so the two are
    // never pending together.
    EXPECT_FALSE(machine.service->syncEngine()->state().isPending(PendingRecordZoneChange::saveRecord(id)));
}

TEST(SessionSyncState, StateWritesAreDebouncedAndNeverLost)
{
    // The machine is not booted: state writes are scheduled and flushed here without an engine.
    SyncServiceMachine machine;
    // Three updates 0.2 s apart: one write, 0.75 s after the third, of the third.
    machine.service->scheduleStateWrite(stateNaming("one"));
    machine.scheduler.advance(0.2);
    machine.service->scheduleStateWrite(stateNaming("two"));
    machine.scheduler.advance(0.2);
    machine.service->scheduleStateWrite(stateNaming("three"));
    // The updates came at 0, 0.2 and 0.4 s, so this is 1.14 s and the write is due at 1.15 s.
    // Counted from the first update it would have landed at 0.75 s.
    machine.scheduler.advance(0.74);
    EXPECT_FALSE(machine.stateStore.data(kStateKey));
    machine.scheduler.advance(0.01);
    EXPECT_EQ(machine.stateStore.data(kStateKey), stateNaming("three").encode());

    // Switching off within the delay writes at once; the cancelled task adds nothing.
    machine.service->scheduleStateWrite(stateNaming("four"));
    machine.service->disable();
    EXPECT_EQ(machine.stateStore.data(kStateKey), stateNaming("four").encode());
    // Clearing the value makes a late write visible; otherwise it would put back the same bytes
    // and pass unseen.
    machine.stateStore.remove(kStateKey);
    machine.scheduler.advance(1);
    EXPECT_FALSE(machine.stateStore.data(kStateKey));

    // At quit a waiting state is written by the quit step, then drained.
    machine.service->scheduleStateWrite(stateNaming("five"));
    // The scheduler is not advanced after this update, so only this call can have caused the
    // write.
    machine.service->persistStateSerialization();
    drainStateQueue();
    // A second store opened on the same folder shows that the state reached the disk, as a new
    // launch would find it.
    EXPECT_EQ(cloud::EngineStateStore(machine.stateStore.folder()).data(kStateKey), stateNaming("five").encode());
}

TEST(SessionSyncState, AStoredStateIsRestoredAndAnUnreadableOneIgnoredOnce)
{
    {
        SyncServiceMachine machine;
        // The state has to be in place before the boot, which is when the engine is made from it.
        machine.stateStore.setData(kStateKey, stateNaming("restored").encode());
        machine.boot();
        ASSERT_TRUE(machine.service->hasSyncEngine());
        EXPECT_TRUE(machine.service->syncEngine()->state().isPending(
            PendingRecordZoneChange::saveRecord(cloud::RecordID{"restored", machine.service->zoneID()})));
    }
    // Capture starts after the first machine is gone and before this one boots, so only this
    // boot's lines are counted.
    LogCapture log;
    SyncServiceMachine machine;
    machine.stateStore.setData(kStateKey, QByteArray("not a state"));
    machine.boot();
    ASSERT_TRUE(machine.service->hasSyncEngine());
    // An unreadable state doesn't stop the boot: the engine starts with nothing pending.
    EXPECT_EQ(machine.service->syncEngine()->state().pendingRecordZoneChangeCount(), 0);
    int logged = 0;
    for (const auto& line : log.lines(QStringLiteral("com.tavlo.CloudSyncService")))
        logged += line.message.startsWith(QStringLiteral("Failed to decode sync engine state")) ? 1 : 0;
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(machine.stateStore.data(kStateKey), QByteArray("not a state"));  // until the next write
}

TEST(SessionSyncState, TheUnsyncedCountCoversEveryProfileOnceAStoreIsAttached)
{
    SyncServiceMachine machine;
    machine.service->refreshUnsyncedCount();  // no store: nothing at all
    SyncServiceMachine::settle();
    EXPECT_EQ(machine.service->unsyncedCount(), 0);

    StoreOnMemory s;
    s.db->write([&](Connection& c) {
        s.store->ensureProfileRow(c, QStringLiteral("default"));
        s.store->ensureProfileRow(c, QStringLiteral("second"));
    });
    ASSERT_TRUE(s.store->saveSession(resultAt(s.clock.nowDate()), QStringLiteral("default")));
    ASSERT_TRUE(s.store->saveSession(resultAt(s.clock.nowDate().addSecs(60)), QStringLiteral("default")));
    ASSERT_TRUE(s.store->saveSession(resultAt(s.clock.nowDate().addSecs(120)), QStringLiteral("second")));
    machine.service->setSessionStoreRef(s.store.get());
    machine.service->refreshUnsyncedCount();
    // Two sessions in one profile and one in the other make 3; a count of the default profile
    // alone would stay at 2 and the wait would fail.
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return machine.service->unsyncedCount() == 3; }));
}

}  // namespace
}  // namespace tavlo::test

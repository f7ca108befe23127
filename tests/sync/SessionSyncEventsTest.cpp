// The engine's events as the session sync service dispatches them: the log
// line of each, account changes and the cloud layer's error judgement.
#include "SessionSyncSupport.h"

#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "db/ForwardingWriter.h"
#include "model/UuidText.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/CloudErrorJudgement.h"
#include "support/LogCapture.h"

#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::AccountChange;
using cloud::CloudError;
using cloud::SyncStatus;

const QString kEventsCategory = QStringLiteral("com.tavlo.CloudSyncService");

// A machine with its history attached; sessions saved before the boot.
struct EventsRig {
    explicit EventsRig(std::function<void(Connection&)> prepare = {}) : history(std::move(prepare))
    {
        machine.service->setSessionStoreRef(history.store.get());
    }
    ~EventsRig() { waitForHistoryWork(); }

    SessionResult save()
    {
        const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * saved++, Qt::UTC));
        EXPECT_TRUE(history.store->saveSession(r));
        return r;
    }
    void bootUntil(SyncStatus::Case wanted)
    {
        await(machine.service->enable());
        SyncServiceMachine::turnUntil([&] { return machine.service->status().is(wanted); });
        SyncServiceMachine::settle();
    }
    void tell(const cloud::Event& event)
    {
        await(machine.service->handleEvent(event, *machine.service->syncEngine()));
        SyncServiceMachine::settle();
    }
    bool stateFileExists()
    {
        SerialQueue::named(QStringLiteral("com.tavlo.cloud.state")).drain();
        return machine.stateStore.data(QStringLiteral("tavlo.cloudkit.syncEngineState")).has_value();
    }

    StoreOnMemory history;
    SyncServiceMachine machine;
    int saved = 0;
};

TEST(SessionSyncEvents, EveryEventKindIsLoggedByName)
{
    SyncServiceMachine machine;
    // An engine that is not the service's: its events are only logged.
    cloud::SyncEngine stranger(cloud::SyncEngine::Configuration{machine.cloud.database("x"), std::nullopt, nullptr});
    const cloud::Event events[] = {
        cloud::StateUpdate{cloud::SyncEngineState().serialization()},
        AccountChange{},
        cloud::FetchedDatabaseChanges{},
        cloud::FetchedRecordZoneChanges{},
        cloud::SentDatabaseChanges{},
        cloud::SentRecordZoneChanges{},
        cloud::WillFetchChanges{},
        cloud::WillFetchRecordZoneChanges{},
        cloud::DidFetchRecordZoneChanges{},
        cloud::DidFetchChanges{},
        cloud::WillSendChanges{},
        cloud::DidSendChanges{},
    };
    LogCapture log;
    for (const cloud::Event& event : events)
        EXPECT_TRUE(await(machine.service->handleEvent(event, stranger)));
    QStringList logged;
    for (const auto& line : log.lines(kEventsCategory)) {
        EXPECT_EQ(line.type, QtInfoMsg);
        logged.append(line.message);
    }
    EXPECT_EQ(logged, (QStringList{"event: stateUpdate", "event: accountChange", "event: fetchedDatabaseChanges",
                                   "event: fetchedRecordZoneChanges", "event: sentDatabaseChanges",
                                   "event: sentRecordZoneChanges", "event: willFetchChanges",
                                   "event: willFetchRecordZoneChanges", "event: didFetchRecordZoneChanges",
                                   "event: didFetchChanges", "event: willSendChanges", "event: didSendChanges"}));
    EXPECT_EQ(machine.service->status(), SyncStatus::disabled());
}

TEST(SessionSyncEvents, ASignInBootsOnlyWhileSyncIsOn)
{
    EventsRig rig;
    rig.bootUntil(SyncStatus::Case::idle);
    cloud::SyncEngine* engine = rig.machine.service->syncEngine();
    const int accountQueries = rig.machine.calls(cloud::InMemoryCloud::Operation::account);

    rig.machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), false);
    rig.tell(AccountChange{AccountChange::Type::signIn, {}, QStringLiteral("new")});
    EXPECT_EQ(rig.machine.calls(cloud::InMemoryCloud::Operation::account), accountQueries);
    EXPECT_EQ(rig.machine.service->syncEngine(), engine);

    rig.machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), true);
    rig.tell(AccountChange{AccountChange::Type::signIn, {}, QStringLiteral("new")});
    SyncServiceMachine::turnUntil([&] { return rig.machine.service->status().is(SyncStatus::Case::idle); });
    EXPECT_GT(rig.machine.calls(cloud::InMemoryCloud::Operation::account), accountQueries);
    EXPECT_NE(rig.machine.service->syncEngine(), engine);
}

TEST(SessionSyncEvents, ASwitchOfAccountsDuringAnUploadResetsEverything)
{
    EventsRig rig;
    const SessionResult linked = rig.save();
    rig.history.store->markSynced({{linked.id, DatabaseUuid::toStored(linked.id)}}, 1.0);
    rig.save();
    rig.save();
    rig.bootUntil(SyncStatus::Case::uploadingInitial);
    // A state update waits for its delayed write.
    rig.tell(cloud::StateUpdate{rig.machine.service->syncEngine()->state().serialization()});
    LogCapture log;

    // Switched off meanwhile (the key alone): nothing boots afresh, so what
    // the reset left is what shows.
    rig.machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), false);
    rig.tell(AccountChange{AccountChange::Type::switchAccounts, QStringLiteral("old"), QStringLiteral("new")});
    EXPECT_TRUE(log.contains(kEventsCategory,
                             QStringLiteral("Cloud account changed — starting afresh, resetting upload bookkeeping")));
    EXPECT_EQ(rig.machine.service->status(), SyncStatus::disabled());
    EXPECT_FALSE(rig.machine.service->syncEngine());
    EXPECT_EQ(rig.machine.service->totalInitialUploads(), 0);
    EXPECT_EQ(rig.machine.service->pendingInitialUploads(), 0);
    EXPECT_FALSE(rig.machine.service->isBackfillWatchdogRunning());
    EXPECT_FALSE(rig.stateFileExists());
    DatabaseQueue::pool().waitForDone();
    EXPECT_EQ(rig.history.store->unsyncedCount(), 3);

    // Nothing writes the old account's state back later.
    rig.machine.scheduler.advance(5);
    EXPECT_FALSE(rig.stateFileExists());
}

// With sync on, the switch boots afresh while the old engine's upload is
// still in the queue.
TEST(SessionSyncEvents, ASwitchOfAccountsWithSyncOnSendsEverySessionToTheNewOne)
{
    EventsRig rig;
    const SessionResult linked = rig.save();
    rig.history.store->markSynced({{linked.id, DatabaseUuid::toStored(linked.id)}}, 1.0);
    rig.save();
    rig.save();
    rig.bootUntil(SyncStatus::Case::uploadingInitial);
    LogCapture log;

    rig.tell(AccountChange{AccountChange::Type::switchAccounts, QStringLiteral("old"), QStringLiteral("new")});
    EXPECT_TRUE(log.contains(kEventsCategory,
                             QStringLiteral("Cloud account changed — starting afresh, resetting upload bookkeeping")));
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&] {
        return rig.machine.service->status().is(SyncStatus::Case::idle) && rig.history.store->unsyncedCount() == 0;
    }));
    EXPECT_TRUE(rig.machine.enabledKey());

    // Switched again, and the test ends while the fresh boot's work runs:
    // what that work holds must be let go before the application goes, or
    // letting go of an engine inside Qt's teardown of its queue hangs the exit.
    rig.tell(AccountChange{AccountChange::Type::switchAccounts, QStringLiteral("new"), QStringLiteral("third")});
}

TEST(SessionSyncEvents, LinksOfASendStillBeingWrittenWhenTheAccountSwitchesAreNotKept)
{
    EventsRig rig;
    std::atomic<bool> holdNextWrite{false};
    std::atomic<int> writesDone{0};
    TestGate writeHeld, writeReleased;
    auto database = std::make_shared<SteppedWriter>(rig.history.db);
    database->beforeWrite = [&] {
        if (holdNextWrite.exchange(false)) {
            writeHeld.open();
            writeReleased.wait();
        }
    };
    database->afterWrite = [&] { ++writesDone; };
    const std::shared_ptr<SessionStore> store = rig.history.storeOver(database);
    // The held write keeps a thread of the queue; the unlinking needs another.
    const DatabaseQueueThreads threads(3);
    rig.save();
    rig.save();
    rig.save();
    rig.machine.service->setSessionStoreRef(store.get());

    // The initial upload's links wait for the writer while the account changes.
    holdNextWrite = true;
    await(rig.machine.service->enable());
    ASSERT_TRUE(SyncServiceMachine::turnUntil([&] { return writeHeld.isOpen(); }));
    // Switched off too, so no boot afresh sends them again: what is left
    // unsynced is what the old account's links did not claim.
    rig.machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), false);
    rig.tell(AccountChange{AccountChange::Type::switchAccounts, QStringLiteral("old"), QStringLiteral("new")});
    EXPECT_TRUE(SyncServiceMachine::turnUntil([&] { return writesDone == 1; }));  // the unlinking
    writeReleased.open();
    drainHistoryWork();

    // The next account's upload must take all three again.
    EXPECT_EQ(rig.history.store->unsyncedCount(), 3);
}

TEST(SessionSyncEvents, ASignOutWhoseLinkClearingFailsStillResetsTheBookkeeping)
{
    EventsRig rig;
    const SessionResult linked = rig.save();
    rig.history.store->markSynced({{linked.id, DatabaseUuid::toStored(linked.id)}}, 1.0);
    rig.bootUntil(SyncStatus::Case::idle);
    rig.history.db->write([](Connection& c) {
        c.execute(QStringLiteral("CREATE TEMP TRIGGER refuse_unlink BEFORE UPDATE OF cloudkit_record_id ON sessions\n"
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    LogCapture log;
    // Switched off meanwhile (the key alone): the reset boots nothing afresh.
    rig.machine.defaults.setBool(QStringLiteral("iCloudSyncEnabled"), false);
    rig.tell(AccountChange{AccountChange::Type::signOut, QStringLiteral("old"), {}});
    DatabaseQueue::pool().waitForDone();
    bool logged = false;
    for (const auto& line : log.lines(kEventsCategory))
        logged |=
            line.type == QtWarningMsg && line.message.startsWith(QStringLiteral("Failed to unlink the sessions: "));
    EXPECT_TRUE(logged);
    EXPECT_EQ(rig.machine.service->status(), SyncStatus::disabled());
    EXPECT_FALSE(rig.machine.service->syncEngine());
}

TEST(SessionSyncEvents, TheServiceJudgesErrorsThroughTheCloudLayersTable)
{
    const CloudError quota = CloudError::make(CloudError::quotaExceeded);
    CloudError partial = CloudError::make(CloudError::partialFailure, QStringLiteral("Some items failed"));
    partial.partialErrors.insert(cloud::RecordID{QStringLiteral("A"), cloud::ZoneID{QStringLiteral("TavloSessions")}},
                                 quota);
    for (const CloudError& error :
         {quota, partial, CloudError::make(CloudError::networkFailure, QStringLiteral("offline"))}) {
        EXPECT_EQ(CloudSyncService::isNonRecoverableError(error), cloud::isNonRecoverableError(error));
        EXPECT_EQ(CloudSyncService::userMessage(error), cloud::userMessage(error));
    }
    EXPECT_TRUE(CloudSyncService::isNonRecoverableError(partial));
    EXPECT_EQ(CloudSyncService::userMessage(partial), QStringLiteral("Some items failed"));
    EXPECT_FALSE(CloudSyncService::isNonRecoverableError(CloudError::make(CloudError::networkFailure)));
}

}  // namespace
}  // namespace tavlo::test

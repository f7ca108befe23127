// The sync engine's send path: event order, batches and limits, the item
// rules, operation failures, rate limits, invalidation and the account.
#include "SyncEngineTestSupport.h"

#include "support/AwaitFuture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::CloudError;
using SendCloud = cloud::InMemoryCloud;
using cloud::PendingRecordZoneChange;

// Runs a sync engine's sends against an in-memory cloud and checks what the delegate hears, which
// cloud calls are made and which changes stay pending. The fixture holds one manual clock, one
// cloud and one engine machine, and they share state: a limit, a held operation or an injected
// failure set on the cloud shapes the next send. A test queues changes, lets their state update
// pass, clears the events, sends, and then compares event names, recorded calls and pending names.
// Waits such as a retry-after pass only when a test advances the clock.
class SyncEngineSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zone is saved through a separate database handle, so the engine under test finds it
        // in place and its own sends need no zone save. Clearing the calls afterwards lets each
        // test count from zero.
        ASSERT_TRUE(await(cloud.database(QStringLiteral("setup"))->saveZones({kEngineZone})).ok());
        cloud.clearCalls();
    }

    // Adds the saves, lets their state update pass, and forgets the events so
    // far.
    void queue(const QStringList& names)
    {
        // The order matters: adding changes raises a state update on a later turn, so the events
        // are cleared only after settling. Cleared earlier, that update would turn up in the event
        // list a test compares.
        machine.addSaves(names);
        settleEvents();
        machine.delegate.events.clear();
    }

    // Waits for the send to finish. No value means that the operation succeeded, which still
    // allows single records to have failed; those are reported in the events.
    std::optional<CloudError> send() { return await(machine.engine->sendChanges()); }

    QList<int> modifySizes() const
    {
        QList<int> sizes;
        for (const auto& call : cloud.calls()) {
            // Calls that the cloud refused are counted too, so a batch of 4 refused and resent in
            // halves shows as 4, 2, 2. Account and zone calls are left out.
            if (call.operation == SendCloud::Operation::modifyRecords)
                sizes.append(call.saves + call.deletes);
        }
        return sizes;
    }

    // Members are built in this order and destroyed in reverse: the cloud is constructed with the
    // clock, and the machine with both, so the machine must stay last.
    ManualClock clock;
    SendCloud cloud{clock};
    EngineMachine machine{cloud, QStringLiteral("device-A"), clock};
};

TEST_F(SyncEngineSend, EventsComeInOrderWithAZoneSaveAndTwoBatches)
{
    // At most two records go in one call, so A, B and C need two batches, while the byte limits
    // are far too large to matter.
    cloud.setLimits(cloud::BatchLimits{2, 4 * 1024 * 1024, 20 * 1024 * 1024});
    const cloud::ZoneID other{QStringLiteral("Second")};
    // Added before queue(), so that the settling there absorbs this state update as well.
    machine.engine->state().add({cloud::PendingDatabaseChange::saveZone(other)});
    queue({"A", "B", "C"});
    EXPECT_EQ(send(), std::nullopt);
    // The zone save is reported before the records, which may depend on it. Each batch has its own
    // event, 2 and then 1 saved, but one state update covers the whole send.
    EXPECT_EQ(machine.delegate.names(),
              (QStringList{"willSendChanges", "sentDatabaseChanges", "sentRecordZoneChanges:2+0/0+0",
                           "sentRecordZoneChanges:1+0/0+0", "stateUpdate", "didSendChanges"}));
    EXPECT_TRUE(cloud.hasZone(other));
    EXPECT_TRUE(machine.engine->state().pendingDatabaseChanges().isEmpty());
    EXPECT_TRUE(machine.pendingNames().isEmpty());
    EXPECT_EQ(cloud.count(kEngineZone), 3);
    // The last state update carries the empty lists.
    SCOPED_TRACE("after the send");
    const auto updates = machine.delegate.eventsOf<cloud::StateUpdate>();
    cloud::SyncEngineState carried;
    // Restoring into a fresh state shows that the emptied list is in the serialised update itself,
    // and not only in the engine's memory.
    carried.restore(updates.last().serialization);
    EXPECT_EQ(carried.pendingRecordZoneChangeCount(), 0);
}

TEST_F(SyncEngineSend, BatchesStopAtTheRecordAndByteLimits)
{
    QStringList names;
    // The names run from R000 to R200, one more than the 200 records that go in a batch when no
    // limits are set, so the last travels alone.
    for (int i = 0; i < 201; ++i)
        names.append(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')));
    queue(names);
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(modifySizes(), (QList<int>{200, 1}));
    EXPECT_EQ(cloud.count(kEngineZone), 201);

    // Bytes: room for two records of this size per batch, not three.
    cloud.clearCalls();
    // The five names have the same length, so the size of one record stands for each. With a size
    // of 100 the limit would be 201: two records take 200 and fit, a third would need 300. Five
    // records then go out as 2, 2 and 1, well under the record limit.
    const qint64 each = engineRecord(engineRecordId("X1")).estimatedSize();
    cloud.setLimits(cloud::BatchLimits{200, 2 * each + 1, 20 * 1024 * 1024});
    queue({"X1", "X2", "X3", "X4", "X5"});
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(modifySizes(), (QList<int>{2, 2, 1}));
}

TEST_F(SyncEngineSend, ARecordTheProviderCannotBuildStaysOutOfTheSend)
{
    // Returning no record says that this change cannot be built now. The other names get an
    // ordinary record.
    machine.delegate.provider = [](const cloud::RecordID& id) -> std::optional<cloud::Record> {
        if (id.recordName == QLatin1String("stale"))
            return std::nullopt;
        return engineRecord(id);
    };
    queue({"stale", "good"});
    EXPECT_EQ(send(), std::nullopt);
    // Asked once: not offered again in this send, and the send ended.
    EXPECT_EQ(machine.delegate.providerCalls(), (QStringList{"stale", "good"}));
    // The unbuildable change is skipped, not dropped: it stays pending and is offered again in the
    // next send.
    EXPECT_EQ(machine.pendingNames(), QStringList{"s:stale"});
    EXPECT_EQ(cloud.count(kEngineZone), 1);
    // The provider must run off the application's thread. This loop would also pass over an empty
    // list, hence the check after it that threads were recorded.
    for (QThread* thread : machine.delegate.providerThreads())
        EXPECT_NE(thread, QCoreApplication::instance()->thread());
    EXPECT_FALSE(machine.delegate.providerThreads().isEmpty());

    // A batch of nothing but unbuildable records makes no database call.
    cloud.clearCalls();
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_TRUE(modifySizes().isEmpty());
    EXPECT_EQ(machine.delegate.names().back(), QStringLiteral("didSendChanges"));
}

TEST_F(SyncEngineSend, ItemFailuresStayRetryOrLeaveByKind)
{
    // Called for each item with its ID and operation; no value lets the item through. Three names
    // fail in three ways: a transient error with a wait of 30 seconds, a permanent one, and a
    // delete of a record the cloud does not know.
    cloud.failItems([](const cloud::RecordID& id, SendCloud::ItemOp op) -> std::optional<CloudError> {
        if (id.recordName == QLatin1String("busy")) {
            CloudError error = CloudError::make(CloudError::zoneBusy);
            error.retryAfterSeconds = 30;
            return error;
        }
        if (id.recordName == QLatin1String("bad"))
            return CloudError::make(CloudError::invalidArguments);
        if (id.recordName == QLatin1String("gone") && op == SendCloud::ItemOp::remove)
            return CloudError::make(CloudError::unknownItem);
        return std::nullopt;
    });
    queue({"busy", "bad", "fine"});
    // queue() adds saves only, so the delete goes in directly and needs its own settling and
    // clearing.
    machine.engine->state().add({PendingRecordZoneChange::deleteRecord(engineRecordId("gone"))});
    settleEvents();
    machine.delegate.events.clear();
    EXPECT_EQ(send(), std::nullopt);

    const auto sent = machine.delegate.eventsOf<cloud::SentRecordZoneChanges>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].failedRecordSaves.size(), 2);                                       // both reported
    // A delete of an unknown record has already reached its goal, so it is reported as done and
    // leaves the pending list. The refused "bad" save leaves it too, but as a failure.
    EXPECT_EQ(sent[0].deletedRecordIDs, QList<cloud::RecordID>{engineRecordId("gone")});  // 11 counts as deleted
    // Only the transient one stays.
    EXPECT_EQ(machine.pendingNames(), QStringList{"s:busy"});

    // Not before its retry-after, then it goes out.
    cloud.failItems({});
    // With the injected failures gone, only the retry-after can still hold "busy" back.
    cloud.clearCalls();
    // 10 of the 30 seconds have passed, so the send succeeds without a records call and the change
    // stays pending. The next step brings the total to 31, and it goes out.
    clock.advance(10);
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_TRUE(modifySizes().isEmpty());
    EXPECT_EQ(machine.pendingNames(), QStringList{"s:busy"});
    clock.advance(21);
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(modifySizes(), QList<int>{1});
    EXPECT_TRUE(machine.pendingNames().isEmpty());
}

TEST_F(SyncEngineSend, AChangeAddedAgainDuringItsBatchStaysPending)
{
    queue({"edited", "other"});
    // The held call is recorded but not answered, which keeps the batch in flight while the test
    // changes the state.
    cloud.hold(SendCloud::Operation::modifyRecords);
    auto sending = machine.engine->sendChanges();
    // Waiting for the call makes sure that the batch was taken before "edited" is added again.
    // Added sooner, the second change would merge with the queued one and prove nothing.
    ASSERT_TRUE(turnUntil([this] { return cloud.callCount(SendCloud::Operation::modifyRecords) == 1; }));
    machine.addSaves({"edited"});  // edited again while it uploads
    cloud.release(SendCloud::Operation::modifyRecords);
    EXPECT_EQ(await(sending), std::nullopt);
    // Both records were saved, yet "edited" stays: the finished batch may only remove the change
    // it sent, not the one added since. Otherwise the later edit would never be uploaded.
    EXPECT_EQ(machine.pendingNames(), QStringList{"s:edited"});
    EXPECT_EQ(machine.delegate.eventsOf<cloud::SentRecordZoneChanges>()[0].savedRecords.size(), 2);
}

TEST_F(SyncEngineSend, AConflictsServerCopyKeepsItsAssetFilesExactlyAsLongAsTheHandler)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("text.txt"));
    {
        // The inner scope closes the file, so its text is on disk before the record that points to
        // it is stored.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the server's text");
    }
    cloud::Record server(engineRecordId(QStringLiteral("shared")), QStringLiteral("CustomText"));
    server.setField(QStringLiteral("body"), cloud::Asset{source});
    cloud.putFromOtherDevice(server, QStringLiteral("device-C"));
    queue({"shared"});  // saved without a tag over the other device's copy

    QString seen;
    QByteArray read;
    // The handler reads the file during the event and keeps the bytes, because the path is good
    // only until it returns.
    machine.delegate.onEvent = [&](const cloud::Event& event, cloud::SyncEngine&) {
        if (const auto* sent = std::get_if<cloud::SentRecordZoneChanges>(&event)) {
            if (!sent->failedRecordSaves.isEmpty() && sent->failedRecordSaves[0].error.serverRecord) {
                seen = sent->failedRecordSaves[0].error.serverRecord->assetValue(QStringLiteral("body"))->localPath;
                QFile file(seen);
                if (file.open(QIODevice::ReadOnly))
                    read = file.readAll();
            }
        }
        return true;
    };
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(read, QByteArray("the server's text"));
    // An empty path would make the next check pass for the wrong reason, as no such file exists.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_FALSE(QFile::exists(seen));
}

TEST_F(SyncEngineSend, ABatchTooLargeForOneCallIsSentInHalves)
{
    queue({"H1", "H2", "H3", "H4"});
    // Only the next call is refused. The four records are then resent as two halves, giving the
    // sizes 4, 2 and 2.
    cloud.failNext(SendCloud::Operation::modifyRecords, CloudError::make(CloudError::limitExceeded));
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(modifySizes(), (QList<int>{4, 2, 2}));
    EXPECT_EQ(cloud.count(kEngineZone), 4);
    // The split does not show in the events: both halves are gathered into one event with 4 saves.
    EXPECT_EQ(machine.delegate.names().filter(QStringLiteral("sentRecordZoneChanges")),
              QStringList{"sentRecordZoneChanges:4+0/0+0"});

    // A single record still refused becomes an item failure.
    queue({"single"});
    // One record cannot be halved, so the refusal is reported on the record, the send itself
    // succeeds, and the change is no longer pending.
    cloud.failNext(SendCloud::Operation::modifyRecords, CloudError::make(CloudError::limitExceeded));
    EXPECT_EQ(send(), std::nullopt);
    const auto sent = machine.delegate.eventsOf<cloud::SentRecordZoneChanges>();
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(sent[0].failedRecordSaves.size(), 1);
    EXPECT_TRUE(sent[0].failedRecordSaves[0].error.is(CloudError::limitExceeded));
    EXPECT_TRUE(machine.pendingNames().isEmpty());
}

TEST_F(SyncEngineSend, AnOperationFailureKeepsEarlierBatchesAndStillClosesTheSend)
{
    cloud.setLimits(cloud::BatchLimits{2, 4 * 1024 * 1024, 20 * 1024 * 1024});
    queue({"F1", "F2", "F3", "F4"});
    // The event of the first batch arms the failure for the next call, so F1 and F2 are saved and
    // the batch with F3 and F4 fails.
    machine.delegate.onEvent = [this](const cloud::Event& event, cloud::SyncEngine&) {
        if (std::holds_alternative<cloud::SentRecordZoneChanges>(event))
            cloud.failNext(SendCloud::Operation::modifyRecords, CloudError::make(CloudError::networkFailure));
        return true;
    };
    const auto error = send();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::networkFailure));
    // The failed batch has no event of its own, but the state update and the closing event still
    // come, so progress from the first batch is carried out to the delegate.
    EXPECT_EQ(machine.delegate.names(),
              (QStringList{"willSendChanges", "sentRecordZoneChanges:2+0/0+0", "stateUpdate", "didSendChanges"}));
    EXPECT_EQ(machine.pendingNames(), (QStringList{"s:F3", "s:F4"}));
}

TEST_F(SyncEngineSend, ARateLimitFailsLaterOperationsUntilItsTime)
{
    queue({"L1"});
    CloudError limited = CloudError::make(CloudError::requestRateLimited);
    // The wait applies to the whole engine here, unlike the retry-after of a single item.
    limited.retryAfterSeconds = 30;
    cloud.failNext(SendCloud::Operation::modifyRecords, limited);
    auto error = send();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::requestRateLimited));

    clock.advance(10);
    cloud.clearCalls();
    machine.delegate.events.clear();
    // At 10 of 30 seconds the send fails with the same error from memory, without any cloud call
    // or event, not even willSendChanges. At 31 seconds it runs normally.
    error = send();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::requestRateLimited));
    EXPECT_TRUE(cloud.calls().isEmpty());  // not even the account
    EXPECT_TRUE(machine.delegate.events.isEmpty());

    clock.advance(21);
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_TRUE(machine.pendingNames().isEmpty());
}

TEST_F(SyncEngineSend, InvalidateEndsTheOperationWithCancelledAndNothingFollows)
{
    queue({"I1"});
    cloud.hold(SendCloud::Operation::modifyRecords);
    auto sending = machine.engine->sendChanges();
    // This send waits behind the held one, so invalidation has both a running and a waiting
    // operation to end.
    auto queued = machine.engine->sendChanges();
    ASSERT_TRUE(turnUntil([this] { return cloud.callCount(SendCloud::Operation::modifyRecords) == 1; }));
    const auto before = machine.delegate.events.size();
    machine.engine->invalidate();
    // The answer arrives while the cloud call is still held, so cancelling does not wait for the
    // call to return.
    const auto error = await(sending);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::operationCancelled));
    EXPECT_TRUE(await(queued)->is(CloudError::operationCancelled));

    // The late reply and a new change must both pass without an event, which the unchanged event
    // count shows.
    cloud.release(SendCloud::Operation::modifyRecords);
    machine.addSaves({"after"});
    settleEvents();
    EXPECT_EQ(machine.delegate.events.size(), before);
    EXPECT_TRUE(await(machine.engine->sendChanges())->is(CloudError::operationCancelled));
    // The one account query belongs to the first send. Neither the waiting send nor the one made
    // after invalidation got that far.
    EXPECT_EQ(cloud.callCount(SendCloud::Operation::account), 1);
}

TEST_F(SyncEngineSend, ASecondSendWaitsForTheFirst)
{
    queue({"W1"});
    cloud.hold(SendCloud::Operation::modifyRecords);
    auto first = machine.engine->sendChanges();
    ASSERT_TRUE(turnUntil([this] { return cloud.callCount(SendCloud::Operation::modifyRecords) == 1; }));
    auto second = machine.engine->sendChanges();
    // Gives the second send time to start if it were able to. Its first cloud call would be the
    // account query, so a count of one shows that it is still waiting.
    settleEvents();
    EXPECT_EQ(cloud.callCount(SendCloud::Operation::account), 1);  // the second has not begun
    cloud.release(SendCloud::Operation::modifyRecords);
    EXPECT_EQ(await(first), std::nullopt);
    EXPECT_EQ(await(second), std::nullopt);
    // The two sends do not interleave: the second opens after the first has closed. With nothing
    // left to upload, it has no record event.
    EXPECT_EQ(machine.delegate.names(),
              (QStringList{"willSendChanges", "sentRecordZoneChanges:1+0/0+0", "stateUpdate", "didSendChanges",
                           "willSendChanges", "stateUpdate", "didSendChanges"}));
}

TEST_F(SyncEngineSend, AnAccountThatIsNotAvailableFailsBeforeAnyOtherCall)
{
    const struct {
        cloud::AccountStatus status;
        int code;
    } cases[] = {
        {cloud::AccountStatus::noAccount, CloudError::notAuthenticated},
        {cloud::AccountStatus::restricted, CloudError::managedAccountRestricted},
        {cloud::AccountStatus::temporarilyUnavailable, CloudError::networkUnavailable},
        {cloud::AccountStatus::couldNotDetermine, CloudError::networkFailure},
    };
    queue({"N1"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        cloud.setAccount(c.status);
        // Cleared for each status, so that exactly one call, the account query, is counted per
        // case.
        cloud.clearCalls();
        machine.delegate.events.clear();
        const auto error = send();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is(CloudError::Code(c.code)));
        ASSERT_EQ(cloud.calls().size(), 1);
        EXPECT_EQ(cloud.calls()[0].operation, SendCloud::Operation::account);
        EXPECT_TRUE(machine.delegate.events.isEmpty());
    }
    // A failed account query fails with its own error.
    cloud.setAccount(cloud::AccountStatus::available, QStringLiteral("acct"));
    cloud.failAccountQuery(CloudError::wrapping(QStringLiteral("Folder"), 77, QStringLiteral("unmounted")));
    const auto error = send();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, QStringLiteral("Folder"));
    EXPECT_EQ(error->code, 77);
    // After five failed sends the change is still pending, so none of these failures loses it.
    EXPECT_EQ(machine.pendingNames(), QStringList{"s:N1"});
}

}  // namespace
}  // namespace tavlo::test

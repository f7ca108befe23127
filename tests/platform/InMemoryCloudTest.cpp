// The in-memory cloud: the conformance rules, its fault injection, holds and
// account, and futures that never complete inside the call.
#include "CloudConformance.h"

#include "platform/cloud/InMemoryCloud.h"
#include "support/AwaitFuture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace tavlo::test {
namespace {

using cloud::AccountStatus;
using cloud::CloudError;
using cloud::Record;
using cloud::RecordID;
using cloud::ZoneID;

// Both devices open the same cloud, which is how a save by one reaches the other; the conformance
// tests see it only through the backend interface.
class InMemoryBackend final : public CloudBackendUnderTest {
public:
    std::shared_ptr<cloud::CloudDatabase> deviceA() override { return cloud_.database(QStringLiteral("device-A")); }
    std::shared_ptr<cloud::CloudDatabase> deviceB() override { return cloud_.database(QStringLiteral("device-B")); }
    // The `true` marks the removal as the user's own, which later calls answer with
    // userDeletedZone instead of zoneNotFound.
    void removeZoneAsUser(const ZoneID& zone) override { cloud_.deleteZone(zone, true); }
    ManualClock& clock() override { return clock_; }

private:
    // Must stay declared before the cloud, which is constructed from it; members are initialized
    // in declaration order.
    ManualClock clock_;
    cloud::InMemoryCloud cloud_{clock_};
};

// The factory makes a new backend, with an empty cloud of its own, on each call.
INSTANTIATE_TEST_SUITE_P(InMemoryCloud, CloudConformance,
                         ::testing::Values(CloudBackendFactory{"InMemory",
                                                               [] { return std::make_unique<InMemoryBackend>(); }}),
                         cloudBackendName);

const ZoneID kMemoryZone{QStringLiteral("TavloSessions")};

Record memoryRecord(const QString& name)
{
    Record record(RecordID{name, kMemoryZone}, QStringLiteral("Session"));
    record.setField(QStringLiteral("n"), qint64(1));
    return record;
}

// Named as the suite the checks run under.
class InMemoryCloud : public ::testing::Test {
protected:
    // The tests save records into this zone, so it must exist first; a fatal failure here keeps
    // the test body from running.
    void SetUp() override { ASSERT_TRUE(await(db->saveZones({kMemoryZone})).ok()); }

    cloud::ModifyRecordsResult save(const QList<Record>& records, const QList<RecordID>& deletes = {})
    {
        // Checks only that the call as a whole went through. Refused records are left in
        // failedSaves, so a test that expects them must look there.
        auto result = await(db->modifyRecords(records, deletes));
        EXPECT_TRUE(result.ok());
        return result.value.value_or(cloud::ModifyRecordsResult{});
    }

    ManualClock clock;
    // The member shares its name with the namespace, which still works: before `::` the lookup
    // considers only namespaces, types and templates.
    cloud::InMemoryCloud cloud{clock};
    std::shared_ptr<cloud::CloudDatabase> db = cloud.database(QStringLiteral("device-A"));
};

TEST_F(InMemoryCloud, FuturesCompleteOnALaterTurnOfTheEventLoop)
{
    QObject context;
    int ran = 0;
    // Generic, because each operation's result has its own type while one counter serves them all.
    auto count = [&ran](auto) { ++ran; };
    auto container = cloud.container(QStringLiteral("device-A"));
    // One entry for each of six operations, the number expected below; an operation added here
    // must raise it. Only the modifyRecords entry stores a record, hence the count of 1 at the
    // end.
    QList<QFuture<void>> continuations = {
        db->account().then(&context, count),
        db->saveZones({kMemoryZone}).then(&context, count),
        db->fetchDatabaseChanges(std::nullopt).then(&context, count),
        db->fetchZoneChanges(kMemoryZone, std::nullopt, 10).then(&context, count),
        db->modifyRecords({memoryRecord(QStringLiteral("x"))}, {}).then(&context, count),
        container->accountStatus().then(&context, count),
    };
    EXPECT_EQ(ran, 0);
    // The store changes when the call completes, not when it is made.
    EXPECT_EQ(cloud.count(kMemoryZone), 0);
    // These are the continuations' futures, so waiting for them means the counter has run, not
    // merely that the calls have finished.
    for (auto& future : continuations)
        await(future);
    EXPECT_EQ(ran, 6);
    EXPECT_EQ(cloud.count(kMemoryZone), 1);
}

TEST_F(InMemoryCloud, FailNextFailsThatManyCallsAndChangesNothing)
{
    CloudError busy = CloudError::make(CloudError::requestRateLimited);
    // Set so that the test sees the injected error arrive whole, not just its code.
    busy.retryAfterSeconds = 30.0;
    // The 2 is how many calls fail: both in the loop do, and the third, in the save below, goes
    // through.
    cloud.failNext(cloud::InMemoryCloud::Operation::modifyRecords, busy, 2);
    for (int i = 0; i < 2; ++i) {
        const auto failed = await(db->modifyRecords({memoryRecord(QStringLiteral("r"))}, {}));
        ASSERT_TRUE(failed.error);
        EXPECT_TRUE(failed.error->is(CloudError::requestRateLimited));
        EXPECT_EQ(failed.error->retryAfterSeconds, 30.0);
    }
    EXPECT_EQ(cloud.count(kMemoryZone), 0);
    // This also shows that the failed calls left nothing behind: an untagged save of a record
    // already stored would come back as a conflict.
    EXPECT_EQ(save({memoryRecord(QStringLiteral("r"))}).savedRecords.size(), 1);
    // Other operations were never affected.
    EXPECT_TRUE(await(db->fetchDatabaseChanges(std::nullopt)).ok());
}

TEST_F(InMemoryCloud, ItemFailuresQuotaAndBatchLimits)
{
    // The hook is asked about single items, so one call can save "good" and refuse "bad" while
    // succeeding as a whole.
    cloud.failItems([](const RecordID& id, cloud::InMemoryCloud::ItemOp op) -> std::optional<CloudError> {
        if (id.recordName == QLatin1String("bad") && op == cloud::InMemoryCloud::ItemOp::save)
            return CloudError::make(CloudError::zoneBusy);
        return std::nullopt;
    });
    auto result = save({memoryRecord(QStringLiteral("good")), memoryRecord(QStringLiteral("bad"))});
    ASSERT_EQ(result.savedRecords.size(), 1);
    EXPECT_EQ(result.savedRecords[0].id.recordName, QStringLiteral("good"));
    ASSERT_EQ(result.failedSaves.size(), 1);
    EXPECT_TRUE(result.failedSaves[0].error.is(CloudError::zoneBusy));
    // An empty function takes the hook out again.
    cloud.failItems({});

    // Room for one more record of this size, not two.
    const qint64 each = memoryRecord(QStringLiteral("q1")).estimatedSize();
    // "good" is already stored, so the quota holds it and one record more: q1 takes that room and
    // q2 is refused. With "good" deleted, q2 fits beside q1.
    cloud.setQuota(cloud.storedBytes() + each);
    result = save({memoryRecord(QStringLiteral("q1")), memoryRecord(QStringLiteral("q2"))});
    EXPECT_EQ(result.savedRecords.size(), 1);
    ASSERT_EQ(result.failedSaves.size(), 1);
    EXPECT_TRUE(result.failedSaves[0].error.is(CloudError::quotaExceeded));
    // Deleting frees the room again.
    save({}, {RecordID{QStringLiteral("good"), kMemoryZone}});
    EXPECT_EQ(save({memoryRecord(QStringLiteral("q2"))}).savedRecords.size(), 1);
    cloud.setQuota(std::nullopt);

    // A call over the batch limits fails as a whole.
    cloud.setLimits(cloud::BatchLimits{2, 4 * 1024 * 1024, 20 * 1024 * 1024});
    // The database was opened before the limits changed and still reports the new ones.
    EXPECT_EQ(db->limits().maxRecords, 2);
    // Two saves and one delete make three items against a limit of two, so deletes count towards
    // it as well.
    const auto over = await(db->modifyRecords({memoryRecord(QStringLiteral("l1")), memoryRecord(QStringLiteral("l2"))},
                                              {RecordID{"l3", kMemoryZone}}));
    ASSERT_TRUE(over.error);
    EXPECT_TRUE(over.error->is(CloudError::limitExceeded));
    // These two are q1 and q2; neither l1 nor l2 was stored, although two records alone would have
    // fitted the limit.
    EXPECT_EQ(cloud.count(kMemoryZone), 2);
}

TEST_F(InMemoryCloud, RemovedZonesAnswerByWhoRemovedThem)
{
    const struct {
        bool byUser;
        int saveCode;
        cloud::ZoneDeletionReason reason;
    } cases[] = {
        {true, CloudError::userDeletedZone, cloud::ZoneDeletionReason::purged},
        {false, CloudError::zoneNotFound, cloud::ZoneDeletionReason::deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byUser);
        // The first round removes the zone SetUp made, so the second needs it created again.
        ASSERT_TRUE(await(db->saveZones({kMemoryZone})).ok());
        save({memoryRecord(QStringLiteral("before"))});
        // Taken before the removal, so the later fetch reports that removal alone; in the second
        // round the first round's deletion lies before the token and is not listed again.
        const QByteArray token = await(db->fetchDatabaseChanges(std::nullopt)).value->token;
        cloud.deleteZone(kMemoryZone, c.byUser);
        EXPECT_FALSE(cloud.hasZone(kMemoryZone));
        // Removing a zone also frees the storage its records took.
        EXPECT_EQ(cloud.storedBytes(), 0);

        // On a removed zone a save fails record by record inside a successful call, whereas the
        // zone fetch below fails as a whole.
        const auto result = save({memoryRecord(QStringLiteral("after"))});
        ASSERT_EQ(result.failedSaves.size(), 1);
        EXPECT_EQ(result.failedSaves[0].error.code, c.saveCode);
        const auto fetch = await(db->fetchZoneChanges(kMemoryZone, std::nullopt, 10));
        ASSERT_TRUE(fetch.error);
        EXPECT_EQ(fetch.error->code, c.saveCode);
        const auto changes = await(db->fetchDatabaseChanges(token));
        ASSERT_EQ(changes.value->deletedZones.size(), 1);
        EXPECT_EQ(changes.value->deletedZones[0].reason, c.reason);
    }
}

TEST_F(InMemoryCloud, ExpiredTokensFailBothFetchesUntilFetchedAfresh)
{
    save({memoryRecord(QStringLiteral("e1"))});
    // Both tokens must be taken before expireTokens, as it is these two that have to be refused
    // afterwards.
    const auto database = await(db->fetchDatabaseChanges(std::nullopt));
    const auto zone = await(db->fetchZoneChanges(kMemoryZone, std::nullopt, 10));
    cloud.expireTokens();
    const auto oldDatabase = await(db->fetchDatabaseChanges(database.value->token));
    const auto oldZone = await(db->fetchZoneChanges(kMemoryZone, zone.value->token, 10));
    // Fatal, because the next lines dereference both errors.
    ASSERT_TRUE(oldDatabase.error && oldZone.error);
    EXPECT_TRUE(oldDatabase.error->is(CloudError::changeTokenExpired));
    EXPECT_TRUE(oldZone.error->is(CloudError::changeTokenExpired));
    // A token of no kind this store gives is expired too.
    EXPECT_TRUE(await(db->fetchZoneChanges(kMemoryZone, QByteArray("junk"), 10)).error);

    // The way back after an expiry: a fetch without a token gives the whole zone again, and the
    // token it returns works, so only tokens handed out earlier are refused.
    const auto fresh = await(db->fetchZoneChanges(kMemoryZone, std::nullopt, 10));
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh.value->modifications.size(), 1);
    EXPECT_TRUE(await(db->fetchZoneChanges(kMemoryZone, fresh.value->token, 10)).ok());
}

TEST_F(InMemoryCloud, HeldCallsWaitForReleaseAndCompleteInOrder)
{
    cloud.hold(cloud::InMemoryCloud::Operation::modifyRecords);
    auto first = db->modifyRecords({memoryRecord(QStringLiteral("h1"))}, {});
    auto second = db->modifyRecords({memoryRecord(QStringLiteral("h2"))}, {});
    // Other operations go on meanwhile.
    EXPECT_TRUE(await(db->account()).ok());
    // Gives the held calls a turn of the event loop in which they could complete; without it,
    // unfinished futures would prove only that calls are never completed at once.
    QCoreApplication::processEvents();
    EXPECT_FALSE(first.isFinished() || second.isFinished());
    EXPECT_EQ(cloud.count(kMemoryZone), 0);
    // The calls log has them already.
    EXPECT_EQ(cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 2);

    QList<QString> order;
    QObject context;
    // Attached to the second call first, on purpose: the order recorded is then that of
    // completion, not that in which the continuations were added.
    auto done = second.then(&context, [&order](auto) { order.append(QStringLiteral("second")); });
    auto doneFirst = first.then(&context, [&order](auto) { order.append(QStringLiteral("first")); });
    cloud.release(cloud::InMemoryCloud::Operation::modifyRecords);
    // Waiting for the second one first does not affect the outcome, since the list is filled by
    // the continuations themselves.
    await(done);
    await(doneFirst);
    EXPECT_EQ(order, (QList<QString>{"first", "second"}));
    EXPECT_EQ(cloud.count(kMemoryZone), 2);
}

TEST_F(InMemoryCloud, AccountStatusIdAndQueryFailures)
{
    auto container = cloud.container(QStringLiteral("device-A"));
    EXPECT_EQ(await(db->account()).value->status, AccountStatus::available);

    // The id is passed to show that it is not reported while there is no account: accountId comes
    // back empty.
    cloud.setAccount(AccountStatus::noAccount, QStringLiteral("ignored"));
    auto info = await(db->account());
    EXPECT_EQ(info.value->status, AccountStatus::noAccount);
    EXPECT_TRUE(info.value->accountId.isEmpty());
    EXPECT_EQ(await(container->accountStatus()).value, AccountStatus::noAccount);
    // Without an account the call fails as a whole, with no result for single records.
    const auto blocked = await(db->modifyRecords({memoryRecord(QStringLiteral("n"))}, {}));
    ASSERT_TRUE(blocked.error);
    EXPECT_TRUE(blocked.error->is(CloudError::notAuthenticated));

    cloud.setAccount(AccountStatus::available, QStringLiteral("acct-B"));
    EXPECT_EQ(await(db->account()).value->accountId, QStringLiteral("acct-B"));

    // Unlike failNext this has no count: it fails the database's query and the container's alike
    // until cleared with nullopt.
    cloud.failAccountQuery(CloudError::make(CloudError::networkUnavailable));
    EXPECT_TRUE(await(db->account()).error);
    EXPECT_TRUE(await(container->accountStatus()).error);
    cloud.failAccountQuery(std::nullopt);
    EXPECT_TRUE(await(container->accountStatus()).ok());

    EXPECT_NE(container->privateDatabase(), nullptr);
    cloud.setContainerGivesDatabase(false);
    // The container is the one made before the switch, so it looks at the setting on each call.
    EXPECT_EQ(container->privateDatabase(), nullptr);
}

TEST_F(InMemoryCloud, OtherDevicesAndTheCallsLog)
{
    // The returned copy carries what the store filled in, such as the change tag and the modifying
    // device, which is why its tag can be compared with the stored one.
    const Record put = cloud.putFromOtherDevice(memoryRecord(QStringLiteral("o1")), QStringLiteral("device-B"));
    EXPECT_EQ(put.lastModifiedBy, QStringLiteral("device-B"));
    EXPECT_EQ(put.creationDate, clock.nowDate());
    EXPECT_EQ(cloud.record(put.id)->changeTag, put.changeTag);

    // An untagged save from A now conflicts with B's record.
    const auto conflict = save({memoryRecord(QStringLiteral("o1"))});
    ASSERT_EQ(conflict.failedSaves.size(), 1);
    // The conflict hands back the record the server holds, so the caller can see whose version
    // stands in the way.
    EXPECT_EQ(conflict.failedSaves[0].error.serverRecord->lastModifiedBy, QStringLiteral("device-B"));

    cloud.deleteFromOtherDevice(put.id, QStringLiteral("device-B"));
    EXPECT_FALSE(cloud.record(put.id));
    const auto changes = await(db->fetchZoneChanges(kMemoryZone, std::nullopt, 10));
    // The deletion is reported even to a fetch that starts from nothing.
    ASSERT_EQ(changes.value->deletions.size(), 1);

    // Drops the calls made so far, SetUp's saveZones among them, so that the log holds just the
    // next one.
    cloud.clearCalls();
    // put.id is already deleted, yet the log counts the delete as asked for.
    save({memoryRecord(QStringLiteral("c1")), memoryRecord(QStringLiteral("c2"))}, {put.id});
    const auto calls = cloud.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].deviceId, QStringLiteral("device-A"));
    EXPECT_EQ(calls[0].operation, cloud::InMemoryCloud::Operation::modifyRecords);
    EXPECT_EQ(calls[0].saves, 2);
    EXPECT_EQ(calls[0].deletes, 1);
    // All three items lie in one zone, which is listed once.
    EXPECT_EQ(calls[0].zones, QList<ZoneID>{kMemoryZone});
}

TEST_F(InMemoryCloud, FetchedAssetsCanBeDroppedOrCorrupted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("asset body");
    }
    Record record(RecordID{QStringLiteral("A1"), kMemoryZone}, QStringLiteral("Text"));
    record.setField(QStringLiteral("body"), cloud::Asset{path});
    save({record});
    EXPECT_EQ(cloud.assetData(record.id, QStringLiteral("body")), QByteArray("asset body"));
    // The cloud keeps the asset's bytes and not the path they came from, so the stored record
    // names no local file.
    EXPECT_EQ(cloud.record(record.id)->assetValue(QStringLiteral("body"))->localPath, QString());

    // Fetches without a token, so the record comes with its asset on each call. It reads the first
    // modification, which relies on A1 being the only record in the zone.
    auto fetchedBody = [this]() -> std::optional<QByteArray> {
        const auto page = await(db->fetchZoneChanges(kMemoryZone, std::nullopt, 10));
        const QString fetched = page.value->modifications.value(0).assetValue(QStringLiteral("body"))->localPath;
        QFile file(fetched);
        // A dropped asset shows up as a file that cannot be opened, and gives nullopt.
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        // The fetched copy is removed once read, so a later call cannot find the bytes of an
        // earlier one.
        file.remove();
        return bytes;
    };
    EXPECT_EQ(fetchedBody(), QByteArray("asset body"));
    cloud.setCorruptAssetsOnFetch(true);
    const auto corrupt = fetchedBody();
    // Corrupt means the file is there with other bytes, which sets it apart from a dropped one.
    ASSERT_TRUE(corrupt);
    EXPECT_NE(*corrupt, QByteArray("asset body"));
    // Switched off first, so that the last check sees the effect of dropping alone.
    cloud.setCorruptAssetsOnFetch(false);
    cloud.setDropAssetsOnFetch(true);
    EXPECT_EQ(fetchedBody(), std::nullopt);
}

}  // namespace
}  // namespace tavlo::test

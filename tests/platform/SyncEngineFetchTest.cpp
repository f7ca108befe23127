// The sync engine's fetch path with two machines on one cloud: pages and
// tokens, a machine's own changes given back to it, expired tokens and removed
// zones, inbound assets, scope, and the account rules.
#include "SyncEngineTestSupport.h"

#include "support/AwaitFuture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::CloudError;
using cloud::PendingRecordZoneChange;
using FetchCloud = cloud::InMemoryCloud;

const cloud::ZoneID kTextsZone{QStringLiteral("TavloCustomTexts")};

// Flattens the fetched pages into one list in the order they came, with a page's modifications
// before its deletions. A deletion is marked with a minus, so S2 deleted reads "-S2".
QStringList fetchedNames(const RecordingDelegate& delegate)
{
    QStringList names;
    for (const auto& page : delegate.eventsOf<cloud::FetchedRecordZoneChanges>()) {
        for (const auto& record : page.modifications)
            names.append(record.id.recordName);
        for (const auto& deletion : page.deletions)
            names.append(QStringLiteral("-") + deletion.id.recordName);
    }
    return names;
}

// Two engines, a and b, share one in-memory cloud and one clock, and putFromOther plays a third
// writer. Each test starts with the zone saved by a and with b not having fetched anything yet.
class SyncEngineFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        a.engine->state().add({cloud::PendingDatabaseChange::saveZone(kEngineZone)});
        ASSERT_EQ(await(a.engine->sendChanges()), std::nullopt);
        // Events of the setup are let through before the log is cleared, so they do not turn up in
        // a test's own counts.
        settleEvents();
        a.delegate.events.clear();
    }

    // Runs one fetch with an empty event log, so what a test reads afterwards belongs to that
    // fetch. The returned value is the operation's error; a zone can fail while this is nullopt,
    // and then the error is in its DidFetchRecordZoneChanges event.
    static std::optional<CloudError> fetch(EngineMachine& machine)
    {
        machine.delegate.events.clear();
        return await(machine.engine->fetchChanges());
    }

    // Records written by a third machine, in order.
    void putFromOther(int count, const QString& prefix = QStringLiteral("R"))
    {
        // The number is padded to three digits, so the names run R000, R001 and so on and sort in
        // the order they were written.
        for (int i = 0; i < count; ++i)
            cloud.putFromOtherDevice(
                engineRecord(engineRecordId(prefix + QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')))),
                QStringLiteral("device-C"));
    }

    // Members are built in this order and destroyed in reverse. The cloud takes the clock, and the
    // machines take both, so the clock and the cloud must stay above them.
    ManualClock clock;
    FetchCloud cloud{clock};
    EngineMachine a{cloud, QStringLiteral("device-A"), clock};
    EngineMachine b{cloud, QStringLiteral("device-B"), clock};
};

TEST_F(SyncEngineFetch, OneMachinesChangesReachTheOtherAndComeBackToItself)
{
    a.addSaves({"S1", "S2", "S3"});
    ASSERT_EQ(await(a.engine->sendChanges()), std::nullopt);

    EXPECT_EQ(fetch(b), std::nullopt);
    const auto pages = b.delegate.eventsOf<cloud::FetchedRecordZoneChanges>();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(fetchedNames(b.delegate), (QStringList{"S1", "S2", "S3"}));
    for (const auto& record : pages[0].modifications)
        EXPECT_EQ(record.lastModifiedBy, QStringLiteral("device-A"));
    // The first stateUpdate follows the page once the handler has taken it; the second comes after
    // the zone has ended and before the operation does.
    EXPECT_EQ(b.delegate.names(), (QStringList{"willFetchChanges", "fetchedDatabaseChanges",
                                               "willFetchRecordZoneChanges", "fetchedRecordZoneChanges", "stateUpdate",
                                               "didFetchRecordZoneChanges", "stateUpdate", "didFetchChanges"}));

    a.engine->state().add({PendingRecordZoneChange::deleteRecord(engineRecordId("S2"))});
    ASSERT_EQ(await(a.engine->sendChanges()), std::nullopt);
    EXPECT_EQ(fetch(b), std::nullopt);
    const auto deletions = b.delegate.eventsOf<cloud::FetchedRecordZoneChanges>();
    ASSERT_EQ(deletions.size(), 1);
    ASSERT_EQ(deletions[0].deletions.size(), 1);
    // The pending deletion named only the record's id, so the type told here has to come from the
    // cloud's side.
    EXPECT_EQ(deletions[0].deletions[0].recordType, QStringLiteral("Session"));

    // A is given what the cloud holds, its own saves and deletion too: only
    // its handler knows whether it still holds exactly those versions (a
    // copy that lost one since it was sent takes it back).
    EXPECT_EQ(fetch(a), std::nullopt);
    QStringList seen = fetchedNames(a.delegate);
    seen.sort();
    // S2 was saved and then deleted since a last fetched, and it arrives as the deletion alone.
    // The list is sorted because the order is not under test, and the minus sorts before the
    // letters.
    EXPECT_EQ(seen, (QStringList{"-S2", "S1", "S3"}));
    cloud::Record changed = *cloud.record(engineRecordId("S1"));
    changed.setField(QStringLiteral("body"), QStringLiteral("changed on B"));
    cloud.putFromOtherDevice(changed, QStringLiteral("device-B"));
    EXPECT_EQ(fetch(a), std::nullopt);
    // The previous fetch moved a's token past S3 and the deletion, so only the record written
    // since comes back.
    EXPECT_EQ(fetchedNames(a.delegate), QStringList{"S1"});

    // Made again from its saved state, A goes on from its token: its own
    // save since, and nothing before it again.
    a.addSaves({"S4"});
    ASSERT_EQ(await(a.engine->sendChanges()), std::nullopt);
    // S4 has been sent but not fetched, so the token in this state still lies before it. That is
    // why the engine made from it is given S4 and nothing older.
    const auto saved = a.delegate.eventsOf<cloud::StateUpdate>().last().serialization;
    EngineMachine again(cloud, QStringLiteral("device-A"), clock, saved);
    EXPECT_EQ(fetch(again), std::nullopt);
    EXPECT_EQ(fetchedNames(again.delegate), QStringList{"S4"});
    EXPECT_TRUE(again.delegate.eventsOf<cloud::AccountChange>().isEmpty());
}

TEST_F(SyncEngineFetch, TokensAdvancePageByPageOnlyWhenApplied)
{
    putFromOther(900);
    EXPECT_EQ(fetch(b), std::nullopt);
    const QStringList names = b.delegate.names();
    // The first three names open the operation and the zone. After them each page is followed by
    // its own stateUpdate, so the progress can be stored page by page.
    EXPECT_EQ(names.mid(3, 6), (QStringList{"fetchedRecordZoneChanges", "stateUpdate", "fetchedRecordZoneChanges",
                                            "stateUpdate", "fetchedRecordZoneChanges", "stateUpdate"}));
    const auto pages = b.delegate.eventsOf<cloud::FetchedRecordZoneChanges>();
    ASSERT_EQ(pages.size(), 3);
    // The cloud gives 400 records at a time, so 900 come as 400, 400 and 100.
    EXPECT_EQ(pages[0].modifications.size(), 400);
    EXPECT_EQ(pages[2].modifications.size(), 100);

    // A machine whose handler refuses the second page.
    EngineMachine c(cloud, QStringLiteral("device-C2"), clock);
    int page = 0;
    c.delegate.onEvent = [&page](const cloud::Event& event, cloud::SyncEngine&) {
        // The counter moves only on page events, because && skips ++page for the others. The
        // handler therefore answers false once, for the second page, and true to everything else.
        return !(std::holds_alternative<cloud::FetchedRecordZoneChanges>(event) && ++page == 2);
    };
    EXPECT_EQ(fetch(c), std::nullopt);  // the operation itself succeeds
    const auto ended = c.delegate.eventsOf<cloud::DidFetchRecordZoneChanges>();
    ASSERT_EQ(ended.size(), 1);
    ASSERT_TRUE(ended[0].error);
    EXPECT_TRUE(ended[0].error->is(CloudError::serverRejectedRequest));
    EXPECT_EQ(ended[0].error->description, QStringLiteral("Fetched changes were not applied"));
    EXPECT_EQ(c.delegate.eventsOf<cloud::FetchedRecordZoneChanges>().size(), 2);  // the third never asked

    c.delegate.onEvent = {};
    EXPECT_EQ(fetch(c), std::nullopt);
    const auto next = c.delegate.eventsOf<cloud::FetchedRecordZoneChanges>();
    // The token stayed behind the first page, the last one accepted. The 500 records from R400 on
    // come as pages of 400 and 100, the refused page among them.
    ASSERT_EQ(next.size(), 2);
    EXPECT_EQ(next[0].modifications.first().id.recordName, QStringLiteral("R400"));
    EXPECT_EQ(next[1].modifications.last().id.recordName, QStringLiteral("R899"));
}

TEST_F(SyncEngineFetch, ExpiredTokensAndRemovedZonesStartTheZoneAgain)
{
    putFromOther(3);
    ASSERT_EQ(fetch(b), std::nullopt);
    cloud.expireTokens();
    EXPECT_EQ(fetch(b), std::nullopt);
    // The engine copes with the expired token inside the same operation: it starts the zone from
    // the beginning, returns no error, and hands out records the machine already had.
    EXPECT_EQ(fetchedNames(b.delegate), (QStringList{"R000", "R001", "R002"}));

    // A second 21 in one operation ends the zone with it.
    putFromOther(1, QStringLiteral("Z"));
    // The count of 2 matters. One failure is answered by dropping the token and asking again, as
    // above; the second hits that repeated request.
    cloud.failNext(FetchCloud::Operation::fetchZoneChanges, CloudError::make(CloudError::changeTokenExpired), 2);
    const auto error = fetch(b);
    ASSERT_TRUE(error);
    // Unlike a page the handler refused, this failure is returned by the operation as well as
    // reported for the zone.
    EXPECT_TRUE(error->is(CloudError::changeTokenExpired));
    const auto ended = b.delegate.eventsOf<cloud::DidFetchRecordZoneChanges>();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended[0].error && ended[0].error->is(CloudError::changeTokenExpired));
    EXPECT_EQ(b.delegate.names().back(), QStringLiteral("didFetchChanges"));

    // Removed by the user: listed with its reason, its token dropped.
    ASSERT_EQ(fetch(b), std::nullopt);
    ASSERT_TRUE(b.engine->state().zoneToken(kEngineZone));
    b.addSaves({"kept"});
    // Passing true makes the deletion arrive with the reason purged.
    cloud.deleteZone(kEngineZone, true);
    ASSERT_EQ(fetch(b), std::nullopt);
    const auto database = b.delegate.eventsOf<cloud::FetchedDatabaseChanges>();
    ASSERT_EQ(database.size(), 1);
    ASSERT_EQ(database[0].deletedZones.size(), 1);
    EXPECT_EQ(database[0].deletedZones[0].reason, cloud::ZoneDeletionReason::purged);
    EXPECT_FALSE(b.engine->state().zoneToken(kEngineZone));
    // Only the token goes. The unsent save stays pending, so the engine leaves it to the handler
    // to decide what becomes of it.
    EXPECT_EQ(b.pendingNames(), QStringList{"s:kept"});

    // Saved again, the zone is fetched from its beginning.
    a.engine->state().add({cloud::PendingDatabaseChange::saveZone(kEngineZone)});
    a.addSaves({"new"});
    ASSERT_EQ(await(a.engine->sendChanges()), std::nullopt);
    ASSERT_EQ(fetch(b), std::nullopt);
    // The records written before the removal went with the zone, so a fetch from the beginning
    // finds just this one.
    EXPECT_EQ(fetchedNames(b.delegate), QStringList{"new"});
}

TEST_F(SyncEngineFetch, AnOperationErrorKeepsTheTokensAlreadyAdvanced)
{
    putFromOther(900);
    // The failure is set up while the first page is being handled, so it hits the request for the
    // second page and leaves the first one applied.
    b.delegate.onEvent = [this](const cloud::Event& event, cloud::SyncEngine&) {
        if (std::holds_alternative<cloud::FetchedRecordZoneChanges>(event))
            cloud.failNext(FetchCloud::Operation::fetchZoneChanges, CloudError::make(CloudError::networkFailure));
        return true;
    };
    const auto error = fetch(b);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::networkFailure));
    // After a failed request the zone and the operation still send their closing events, so a
    // handler can rely on them to end what it began.
    EXPECT_EQ(b.delegate.names().mid(3), (QStringList{"fetchedRecordZoneChanges", "stateUpdate",
                                                      "didFetchRecordZoneChanges", "stateUpdate", "didFetchChanges"}));
    const auto ended = b.delegate.eventsOf<cloud::DidFetchRecordZoneChanges>();
    EXPECT_TRUE(ended[0].error && ended[0].error->is(CloudError::networkFailure));

    b.delegate.onEvent = {};
    ASSERT_EQ(fetch(b), std::nullopt);
    // The first 400 records are not given again, because their token was stored before the
    // failure.
    EXPECT_EQ(fetchedNames(b.delegate).first(), QStringLiteral("R400"));
}

TEST_F(SyncEngineFetch, InboundAssetFilesLiveExactlyAsLongAsTheirHandler)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("text.txt"));
    {
        // The block closes the file, which flushes the text to disk before the cloud is handed its
        // path.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the text");
    }
    cloud::Record record(engineRecordId(QStringLiteral("custom_1")), QStringLiteral("CustomText"));
    record.setField(QStringLiteral("body"), cloud::Asset{source});
    cloud.putFromOtherDevice(record, QStringLiteral("device-C"));

    // Refusal has to come first: it keeps the token in place, so the second round is given the
    // same record. After an accepted page there would be nothing left to fetch, and seen would
    // stay empty.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        QString seen;
        QByteArray read;
        b.delegate.onEvent = [&](const cloud::Event& event, cloud::SyncEngine&) {
            if (const auto* page = std::get_if<cloud::FetchedRecordZoneChanges>(&event)) {
                seen = page->modifications.first().assetValue(QStringLiteral("body"))->localPath;
                // The file is read inside the handler because it is gone once the fetch returns. A
                // handler that needs the content later has to copy it before answering.
                QFile file(seen);
                if (file.open(QIODevice::ReadOnly))
                    read = file.readAll();
            }
            return answer;
        };
        ASSERT_EQ(fetch(b), std::nullopt);
        EXPECT_EQ(read, QByteArray("the text"));
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_FALSE(QFile::exists(seen));
    }
}

TEST_F(SyncEngineFetch, OnlyTheZonesOfTheDelegatesScopeAreFetched)
{
    // The second zone is made directly through a database, without an engine, so b has no part in
    // it but could find it on the cloud.
    ASSERT_TRUE(await(cloud.database(QStringLiteral("setup"))->saveZones({kTextsZone})).ok());
    cloud.putFromOtherDevice(engineRecord(engineRecordId(QStringLiteral("T1"), kTextsZone)), QStringLiteral("C"));
    putFromOther(1);
    b.delegate.fetchOptions = cloud::FetchChangesOptions{cloud::Scope::zones({kEngineZone})};
    cloud.clearCalls();
    ASSERT_EQ(fetch(b), std::nullopt);
    for (const auto& call : cloud.calls()) {
        if (call.operation == FetchCloud::Operation::fetchZoneChanges) {
            // The scope has to narrow the request itself; filtering the answer would pass the name
            // check below and still ask for the other zone.
            EXPECT_EQ(call.zones, QList<cloud::ZoneID>{kEngineZone});
        }
    }
    EXPECT_EQ(b.delegate.eventsOf<cloud::FetchedDatabaseChanges>()[0].modifiedZones, QList<cloud::ZoneID>{kEngineZone});
    EXPECT_EQ(fetchedNames(b.delegate), QStringList{"R000"});
}

// Adds nothing to the fixture; it only gives the account tests a suite name of their own.
class SyncEngineAccount : public SyncEngineFetch {};

TEST_F(SyncEngineAccount, SignInSignOutAndSwitchAreDetectedByEveryOperation)
{
    putFromOther(2);
    cloud.setAccount(cloud::AccountStatus::available, QStringLiteral("first"));
    ASSERT_EQ(fetch(b), std::nullopt);
    EXPECT_TRUE(b.delegate.eventsOf<cloud::AccountChange>().isEmpty());  // a fresh engine adopts silently
    // The token must exist before the switch, or finding it gone in the handler would show
    // nothing.
    ASSERT_TRUE(b.engine->state().zoneToken(kEngineZone));

    cloud.setAccount(cloud::AccountStatus::available, QStringLiteral("B"));
    b.delegate.onEvent = [](const cloud::Event& event, cloud::SyncEngine& engine) {
        // Inside the handler the tokens are already gone.
        const auto* change = std::get_if<cloud::AccountChange>(&event);
        if (change && change->type == cloud::AccountChange::Type::switchAccounts) {
            EXPECT_FALSE(engine.state().zoneToken(kEngineZone));
        }
        return true;
    };
    ASSERT_EQ(fetch(b), std::nullopt);
    auto changes = b.delegate.eventsOf<cloud::AccountChange>();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].type, cloud::AccountChange::Type::switchAccounts);
    EXPECT_EQ(changes[0].previousAccountId, QStringLiteral("first"));
    EXPECT_EQ(changes[0].currentAccountId, QStringLiteral("B"));
    // Both records were already fetched under the first account, so their return shows that the
    // fetch began without a token.
    EXPECT_EQ(fetchedNames(b.delegate).size(), 2);  // B's data from its beginning
    // The account is settled before any fetching starts, so the handler can clear the old
    // account's data before the new account's arrives.
    EXPECT_EQ(b.delegate.names().first(), QStringLiteral("accountChange"));

    cloud.setAccount(cloud::AccountStatus::noAccount);
    auto error = fetch(b);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::notAuthenticated));
    changes = b.delegate.eventsOf<cloud::AccountChange>();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].type, cloud::AccountChange::Type::signOut);
    EXPECT_EQ(changes[0].previousAccountId, QStringLiteral("B"));

    // Signed out: a send fails with 9 and asks nothing but the account, even
    // with the account back... until the engine sees it back.
    b.addSaves({"while-out"});
    settleEvents();
    // The call log and the events are emptied together, so the counts below belong to the send
    // alone.
    cloud.clearCalls();
    b.delegate.events.clear();
    error = await(b.engine->sendChanges());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::notAuthenticated));
    EXPECT_EQ(cloud.callCount(FetchCloud::Operation::modifyRecords), 0);
    // The single call is the question about the account; the pending save never reaches the cloud.
    EXPECT_EQ(cloud.calls().size(), 1);
    EXPECT_TRUE(b.delegate.eventsOf<cloud::AccountChange>().isEmpty());

    cloud.setAccount(cloud::AccountStatus::available, QStringLiteral("B"));
    b.delegate.events.clear();
    // No fetch is needed to notice the return: the send itself reports the sign-in and then
    // delivers the save that was kept while signed out.
    EXPECT_EQ(await(b.engine->sendChanges()), std::nullopt);
    changes = b.delegate.eventsOf<cloud::AccountChange>();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].type, cloud::AccountChange::Type::signIn);
    EXPECT_EQ(changes[0].currentAccountId, QStringLiteral("B"));
    EXPECT_TRUE(b.pendingNames().isEmpty());
}

TEST_F(SyncEngineAccount, AHandlerThatInvalidatesEndsTheOperation)
{
    cloud.setAccount(cloud::AccountStatus::available, QStringLiteral("first"));
    ASSERT_EQ(fetch(b), std::nullopt);
    cloud.setAccount(cloud::AccountStatus::available, QStringLiteral("second"));
    b.delegate.onEvent = [](const cloud::Event& event, cloud::SyncEngine& engine) {
        // The handler still answers true, so it is the invalidation, not a refusal, that ends the
        // operation with operationCancelled.
        if (std::holds_alternative<cloud::AccountChange>(event))
            engine.invalidate();
        return true;
    };
    const auto error = fetch(b);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(CloudError::operationCancelled));
    settleEvents();
    // After invalidate not even didFetchChanges is sent. Settling first gives a late event time to
    // show up and fail this check.
    EXPECT_EQ(b.delegate.names(), QStringList{"accountChange"});
}

}  // namespace
}  // namespace tavlo::test

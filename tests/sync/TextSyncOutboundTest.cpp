// The custom-text sync's outbound side: the library's requests reaching the
// service, the batches and their records, record bases, held texts and
// parked positions applied later, and the reset at an account change.
#include "TextSyncHarness.h"

#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/SyncEngine.h"
#include "sync/CustomTextCloudCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

// Adds to the booted harness helpers for both ends of the sync: entry() reads the library's side,
// stored() and storedName() read the database's, and sidecar(), holdBack() and writeSidecar() work
// on the PendingSync folder, where a text that could not be applied yet waits as a JSON file.
struct OutboundFixture : BootedTextSync {
    // A text under `id` as the seeding of a built-in document adds it now:
    // not flagged for upload, and asking for a position parked for it.
    CustomText seedBuiltIn(const QString& id)
    {
        // The id serves as the text's name too. Sixty times "quay " with the last space trimmed
        // gives 60 words in 60 * 5 - 1 = 299 characters.
        return store().commitImport(
            CustomTextStore::prepareTextImport(id, QString(QStringLiteral("quay ")).repeated(60).trimmed()), id,
            /*isSample=*/true, /*markForUpload=*/false);
    }
    // Deleted texts are included because the tests read tombstones as well. An unknown id gives a
    // default text, so an expectation fails on its values instead of reading an empty optional.
    CustomText entry(const QString& id) const { return device.store.entryIncludingDeleted(id).value_or(CustomText{}); }
    std::optional<cloud::Record> stored(const QString& recordName) const
    {
        return cloud.record(cloud::RecordID{recordName, TextSyncHarness::textZone()});
    }
    QString storedName(const QString& textId) const
    {
        // A missing record and a record without a name both come out as an empty string, so
        // comparing with a real name covers both cases.
        const std::optional<cloud::Record> record = stored(textId);
        return record ? record->stringValue(QStringLiteral("name")).value_or(QString()) : QString();
    }
    // The library's requests of this turn arrive, and the send they kick
    // goes out.
    void letTheKickSend()
    {
        // The order matters: the requests must have arrived before the scheduler moves, or there
        // is no kick yet for the advance to fire. The last settle lets the send that the kick
        // started run to its end.
        settle();
        device.scheduler.advance(CustomTextSyncService::kSendKickDelay);
        settle();
    }
    QString sidecar(const QString& name) const
    {
        return device.store.directory() + QStringLiteral("/PendingSync/") + name;
    }
    // Holds `remote` back for the text open in the editor, then drops the
    // lock without the release, which would apply the text at once.
    void holdBack(const CustomText& remote, const QByteArray& cleaned = TextSyncHarness::remoteWords())
    {
        // The lock has to be in place before the sync runs; otherwise the incoming text would be
        // applied straight away and nothing would be held.
        store().setEditingLockId(remote.id);
        putRemoteText(remote, cleaned);
        sync();
        store().setEditingLockId(std::nullopt);
    }
    // Writes a sidecar as an earlier run would have left it.
    void writeSidecar(const QString& fileName, const CustomTextCloudCodec::InboundContent& content)
    {
        // An empty name makes sidecar() return the folder itself. mkpath also succeeds when the
        // folder is already there, so several sidecars can be written one after another.
        QDir().mkpath(sidecar(QString()));
        QFile file(sidecar(fileName));
        // A failed ASSERT leaves only this helper, not the test that called it; the failure is
        // recorded and the test runs on without the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(content.toJson()).toJson());
    }
    static CustomTextCloudCodec::InboundContent inboundOf(const CustomText& text, const QByteArray& cleaned)
    {
        CustomTextCloudCodec::InboundContent content;
        content.textId = text.id;
        content.name = text.name;
        content.createdAt = text.createdAt;
        content.updatedAt = text.updatedAt;
        content.wordCount = text.wordCount;
        content.deletedAt = text.deletedAt;
        // A deletion carries no words: `cleaned` stays unset whatever the caller passed.
        if (!text.deletedAt)
            content.cleaned = cleaned;
        // B's version, made at its updatedAt on the words the text carried.
        content.nameStamp = content.wordsStamp = {text.updatedAt.toMSecsSinceEpoch(), QStringLiteral("device-B")};
        content.wordsBasis = {text.wordsStamp};
        return content;
    }
};

// Three positions arrive for texts the library does not have, and each text then turns up in a
// different state: with no newer cursor, with a newer one, and already deleted. Only the first
// takes its parked position, but all three positions leave the parking place.
TEST(TextSyncOutbound, AParkedPositionIsAppliedOnlyOverAnOlderLiveCursor)
{
    OutboundFixture h;
    CustomText fresh = h.remoteText(QStringLiteral("Fresh"));
    // The indexes 11, 22 and 33 differ so that a cursor found in the library shows which parked
    // position it came from.
    fresh.cursorIndex = 11;
    fresh.cursorUpdatedAt = h.clock.nowDate();
    CustomText stale = h.remoteText(QStringLiteral("Stale"));
    stale.cursorIndex = 22;
    stale.cursorUpdatedAt = h.clock.nowDate();
    CustomText deleted = h.remoteText(QStringLiteral("Deleted"));
    deleted.cursorIndex = 33;
    deleted.cursorUpdatedAt = h.clock.nowDate();
    for (const CustomText& text : {fresh, stale, deleted})
        h.putRemote(h.positionRecord(text));
    h.sync();
    // None of the three ids is in the library yet, so no position can be applied and each is
    // parked.
    ASSERT_EQ(h.service().pendingInboundPosition().size(), 3);

    // Each seeding asks for its parked position through the hooks.
    h.clock.advance(60);
    // The minute that has passed dates everything below after the parked cursors. This text is
    // added later than its position was made and still receives it, whereas the cursor set on
    // `stale` counts as newer and wins.
    h.seedBuiltIn(fresh.id);
    TextSyncHarness::settle();
    EXPECT_EQ(h.entry(fresh.id).cursorIndex, 11);
    EXPECT_EQ(h.applied, 1);
    // Before their requests arrive: a newer cursor here, and a deletion.
    h.seedBuiltIn(stale.id);
    h.store().setCursor(stale.id, 4, false, true);
    h.seedBuiltIn(deleted.id);
    h.store().deleteText(deleted.id);
    TextSyncHarness::settle();
    EXPECT_EQ(h.entry(stale.id).cursorIndex, 4);
    EXPECT_EQ(h.applied, 1);
    // A position that loses or whose text is deleted is discarded, not kept for another try.
    EXPECT_TRUE(h.service().pendingInboundPosition().isEmpty());
    // Found once: a second call has nothing left.
    h.service().applyDeferredPosition(fresh.id);
    EXPECT_EQ(h.applied, 1);
}

// The base kept for a record is its encoded system fields, looked up by record id. The change tag
// has to survive encoding and decoding, because a later save is checked against it.
TEST(TextSyncOutbound, RememberingARecordBaseKeepsItsSystemFields)
{
    OutboundFixture h;
    const CustomText text = h.remoteText(QStringLiteral("Based"));
    h.putRemoteText(text);
    const std::optional<cloud::Record> stored = h.cloud.record(cloud::RecordID{text.id, TextSyncHarness::textZone()});
    ASSERT_TRUE(stored);
    h.service().rememberRecordBase(*stored);
    EXPECT_EQ(h.service().recordBases().value(stored->id), stored->encodeSystemFields());
    EXPECT_EQ(cloud::Record::fromSystemFields(h.service().recordBases().value(stored->id))->changeTag,
              stored->changeTag);
}

TEST(TextSyncOutbound, TheResetAtASignOutForgetsTheOldAccountsBookkeeping)
{
    OutboundFixture h;
    // Something of everything the reset clears: a held text with its
    // sidecar, a parked position, record bases, the heal slot, a stored
    // engine state.
    const CustomText open = h.addLocalText(QStringLiteral("Open"));
    // With the text open in the editor, the version that is ten seconds newer is held in memory
    // and in a sidecar instead of being applied, which gives the reset both to clear.
    h.store().setEditingLockId(open.id);
    CustomText newer = open;
    newer.updatedAt = open.updatedAt.addSecs(10);
    h.putRemoteText(newer);
    // The library has no text under this id, so its position ends up parked.
    CustomText elsewhere = h.remoteText(QStringLiteral("Elsewhere"));
    elsewhere.cursorUpdatedAt = h.clock.nowDate();
    h.putRemote(h.positionRecord(elsewhere));
    h.sync();
    // Fills the heal slot by hand; the reset must empty it along with the rest.
    h.service().deferHeal(open.id);
    const QString sidecars = h.store().directory() + QStringLiteral("/PendingSync");
    ASSERT_TRUE(QDir(sidecars).exists());
    ASSERT_FALSE(h.service().recordBases().isEmpty());
    ASSERT_FALSE(h.service().pendingInboundContent().isEmpty());
    ASSERT_FALSE(h.service().pendingInboundPosition().isEmpty());
    const CustomText deleted = h.addLocalText(QStringLiteral("Deleted"));
    h.store().deleteText(deleted.id);
    // Reports the deletion as uploaded, using the tombstone's own stamps. When its id is pending
    // again below, that is the work of the reset and not a flag left over from deleteText.
    h.store().markContentUploaded(deleted.id, h.entry(deleted.id).nameStamp, h.entry(deleted.id).wordsStamp, true);

    h.cloud.setAccount(cloud::AccountStatus::noAccount);
    // The sync notices that the account is gone, and this is where the reset runs; setting the
    // account alone is not what the expectations below rest on.
    h.sync();
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::disabled());
    // No engine exists after the reset, so code that reaches for its state has to check for null
    // first.
    EXPECT_EQ(h.service().syncEngine(), nullptr);
    EXPECT_FALSE(h.device.storedState());
    EXPECT_TRUE(h.service().recordBases().isEmpty());
    EXPECT_TRUE(h.service().pendingInboundContent().isEmpty());
    EXPECT_TRUE(h.service().pendingInboundPosition().isEmpty());
    EXPECT_FALSE(h.service().deferredHealTombstoneId());
    EXPECT_FALSE(QDir(sidecars).exists());
    // Every text goes up again; positions of live ones only.
    EXPECT_EQ(h.store().pendingContentUploadIds(), (QStringList{open.id, deleted.id}));
    // The deleted text is flagged for content, so that its deletion goes up again, but not for a
    // position, since a tombstone has none to send.
    EXPECT_EQ(h.store().pendingPositionUploadIds(), QStringList{open.id});
    EXPECT_TRUE(h.log.contains(QStringLiteral("com.tavlo.CustomTextSync"),
                               QStringLiteral("Cloud account changed — starting text sync afresh, resetting upload "
                                              "bookkeeping")));
    // Sync stays off until a boot.
    h.device.scheduler.advance(10);
    TextSyncHarness::settle();
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::disabled());
}

// The version held while the editor has the text open is compared with the library's at release,
// not at arrival. One five seconds newer replaces the local text, one five seconds older is
// dropped, and the sidecar goes in both cases.
TEST(TextSyncOutbound, AHeldTextIsAppliedAtReleaseWhenItIsStillNewer)
{
    OutboundFixture h;
    const CustomText newer = h.addLocalText(QStringLiteral("Newer"));
    const CustomText older = h.addLocalText(QStringLiteral("Older"));
    // Copying the local text keeps its id, so the remote version addresses the same library entry;
    // only the name and the date differ.
    CustomText remoteNewer = newer;
    remoteNewer.name = QStringLiteral("Newer from B");
    remoteNewer.updatedAt = newer.updatedAt.addSecs(5);
    h.store().setEditingLockId(newer.id);
    h.putRemoteText(remoteNewer, TextSyncHarness::remoteWords(QStringLiteral("gull")));
    h.sync();
    // While the lock lasts, the new version exists only as held content: the file is there, the
    // library still shows the old name, and nothing counts as applied.
    ASSERT_TRUE(QFile::exists(h.sidecar(newer.id + QStringLiteral(".json"))));
    EXPECT_EQ(h.entry(newer.id).name, QStringLiteral("Newer"));
    EXPECT_EQ(h.applied, 0);

    // The editor lets go: the library's request applies the held text.
    h.store().releaseEditingLock(newer.id);
    TextSyncHarness::settle();
    EXPECT_EQ(h.entry(newer.id).name, QStringLiteral("Newer from B"));
    EXPECT_EQ(h.store().cleanedText(newer.id), QString::fromUtf8(TextSyncHarness::remoteWords(QStringLiteral("gull"))));
    EXPECT_FALSE(QFile::exists(h.sidecar(newer.id + QStringLiteral(".json"))));
    EXPECT_EQ(h.applied, 1);
    // Found once.
    h.service().applyDeferredContent(newer.id);
    EXPECT_EQ(h.applied, 1);

    CustomText remoteOlder = older;
    remoteOlder.name = QStringLiteral("Older from B");
    // Five seconds older than the library's copy. The lock holds it back all the same, as the file
    // check below shows, because its age is not weighed until the release.
    remoteOlder.updatedAt = older.updatedAt.addSecs(-5);
    h.store().setEditingLockId(older.id);
    h.putRemoteText(remoteOlder);
    h.sync();
    ASSERT_TRUE(QFile::exists(h.sidecar(older.id + QStringLiteral(".json"))));
    h.store().releaseEditingLock(older.id);
    TextSyncHarness::settle();
    EXPECT_EQ(h.entry(older.id).name, QStringLiteral("Older"));
    EXPECT_FALSE(QFile::exists(h.sidecar(older.id + QStringLiteral(".json"))));
    // Still 1 from the first half: dropping a stale held text does not count as applying one.
    EXPECT_EQ(h.applied, 1);
}

TEST(TextSyncOutbound, AHeldDeletionIsAppliedWithoutADecisionAndAForeignSidecarIsRefused)
{
    OutboundFixture h;
    const CustomText live = h.addLocalText(QStringLiteral("Live"));
    CustomText deletion = live;
    // Dated a day before the live text's last change, so a comparison of dates would reject it. It
    // is applied nevertheless: a held deletion does not have to be newer.
    deletion.updatedAt = live.updatedAt.addDays(-1);
    deletion.deletedAt = live.updatedAt.addDays(-1);
    // The file is written directly and no sync delivered this text, so the service can only learn
    // of it by reading the folder when asked.
    h.writeSidecar(live.id + QStringLiteral(".json"), OutboundFixture::inboundOf(deletion, {}));
    h.service().applyDeferredContent(live.id);
    EXPECT_EQ(h.entry(live.id).deletedAt, deletion.deletedAt);
    EXPECT_EQ(h.applied, 1);

    // A sidecar whose content names another text holds nothing.
    const CustomText target = h.addLocalText(QStringLiteral("Target"));
    CustomText other = h.remoteText(QStringLiteral("Other"));
    // A day newer than the target, so its age cannot be the reason it is refused. What rules it
    // out is that the id inside the content differs from the id in the file name.
    other.updatedAt = target.updatedAt.addDays(1);
    h.writeSidecar(target.id + QStringLiteral(".json"),
                   OutboundFixture::inboundOf(other, TextSyncHarness::remoteWords()));
    h.service().applyDeferredContent(target.id);
    EXPECT_EQ(h.entry(target.id).name, QStringLiteral("Target"));
    EXPECT_FALSE(h.store().entryIncludingDeleted(other.id));
    // A refused sidecar is deleted too; left in place, it would be found again at each later
    // attempt.
    EXPECT_FALSE(QFile::exists(h.sidecar(target.id + QStringLiteral(".json"))));
    EXPECT_EQ(h.applied, 1);
}

TEST(TextSyncOutbound, AFailedDeferredWriteKeepsTheSidecarForTheNextBoot)
{
    OutboundFixture h;
    const CustomText local = h.addLocalText(QStringLiteral("Blocked"));
    CustomText remote = local;
    remote.name = QStringLiteral("Blocked from B");
    remote.updatedAt = local.updatedAt.addSecs(5);
    h.holdBack(remote);
    // The path is fetched while the text is intact, because the next lines swap the words file for
    // a folder of the same name. As that folder is not empty, no file can be written or moved into
    // its place.
    const QString cleaned = *h.store().textFilePath(local.id, CustomTextStore::TextFile::cleaned);
    ASSERT_TRUE(QFile::remove(cleaned));
    ASSERT_TRUE(QDir().mkpath(cleaned + QStringLiteral("/in-the-way")));
    h.service().applyDeferredContent(local.id);
    // The name stays the old one although only the words failed to be written: the entry must not
    // show B's version while the words are still the local ones.
    EXPECT_EQ(h.entry(local.id).name, QStringLiteral("Blocked"));
    EXPECT_TRUE(QFile::exists(h.sidecar(local.id + QStringLiteral(".json"))));
    bool logged = false;
    // The text's id appears in the log only as a hash, so the line is recognised by its beginning.
    for (const auto& line : h.log.lines(QStringLiteral("com.tavlo.CustomTextSync")))
        logged = logged || line.message.startsWith(QStringLiteral("Deferred inbound write failed for <hash:"));
    EXPECT_TRUE(logged);

    // The next launch's boot replays it.
    ASSERT_TRUE(QDir(cleaned).removeRecursively());
    // The first service is switched off before a second one starts on the same store. With the
    // obstructing folder gone, the sidecar is all the new boot needs to finish the write.
    h.service().disable();
    std::unique_ptr<CustomTextSyncService> relaunched = h.device.makeService();
    relaunched->setContainer(h.cloud.container(h.device.deviceId));
    relaunched->startBoot();
    TextSyncHarness::settle();
    EXPECT_EQ(h.entry(local.id).name, QStringLiteral("Blocked from B"));
    EXPECT_FALSE(QFile::exists(h.sidecar(local.id + QStringLiteral(".json"))));
}

// Covers what a boot does with sidecars left by an earlier run: a stale one is dropped, a newer
// one applied, one for an open text kept, and files with unsuitable names are deleted or ignored
// according to their extension.
TEST(TextSyncOutbound, TheBootReplaysSidecarsAgainstTheLoadedLibrary)
{
    OutboundFixture h;
    // Sync is off while the texts and sidecars are prepared, which leaves the files for the
    // relaunched service to handle.
    h.service().disable();
    const CustomText open = h.addLocalText(QStringLiteral("Open"));
    const CustomText indexed = h.addLocalText(QStringLiteral("Indexed"));
    const CustomText replayed = h.addLocalText(QStringLiteral("Replayed"));
    CustomText openRemote = open;
    openRemote.name = QStringLiteral("Open from B");
    openRemote.updatedAt = open.updatedAt.addSecs(5);
    CustomText staleRemote = indexed;
    staleRemote.name = QStringLiteral("Indexed, stale copy");
    staleRemote.updatedAt = indexed.updatedAt.addSecs(-5);
    CustomText replayRemote = replayed;
    replayRemote.name = QStringLiteral("Replayed from B");
    replayRemote.updatedAt = replayed.updatedAt.addSecs(5);
    const QByteArray words = TextSyncHarness::remoteWords();
    h.writeSidecar(open.id + QStringLiteral(".json"), OutboundFixture::inboundOf(openRemote, words));
    h.writeSidecar(indexed.id + QStringLiteral(".json"), OutboundFixture::inboundOf(staleRemote, words));
    h.writeSidecar(replayed.id + QStringLiteral(".json"), OutboundFixture::inboundOf(replayRemote, words));
    // Both this file and the next carry usable content, so only their names decide. A .json whose
    // name holds no uuid is removed by the boot, while a file with another extension is left
    // untouched.
    h.writeSidecar(QStringLiteral("custom_not-a-uuid.json"), OutboundFixture::inboundOf(replayRemote, words));
    h.writeSidecar(replayed.id + QStringLiteral(".txt"), OutboundFixture::inboundOf(replayRemote, words));

    // A new launch: a library not loaded yet, the editor holding one text.
    ForwardingCustomTextSyncHooks relaunchedHooks;
    CustomTextStore relaunchedStore(h.store().directory(), h.clock, relaunchedHooks);
    // Set before the boot, so the replay already meets an open text and has to leave its sidecar
    // alone.
    relaunchedStore.setEditingLockId(open.id);
    CustomTextSyncService::Dependencies d;
    d.store = &relaunchedStore;
    d.defaults = &h.device.defaults;
    d.scheduler = &h.device.scheduler;
    d.activation = &h.device.activation;
    d.stateStore = &h.device.stateStore;
    d.clock = &h.clock;
    d.libraryHooks = &relaunchedHooks;
    CustomTextSyncService relaunched(d);
    relaunched.setContainer(h.cloud.container(h.device.deviceId));
    relaunched.startBoot();
    TextSyncHarness::settle();

    const auto named = [&](const QString& id) { return relaunchedStore.entryIncludingDeleted(id)->name; };
    // The stale copy is five seconds older than the library's and loses; the replayed one is five
    // seconds newer and wins. The open text's version is newer as well, but the lock outranks
    // that, so its name and its file stay as they are.
    EXPECT_EQ(named(indexed.id), QStringLiteral("Indexed"));
    EXPECT_EQ(named(replayed.id), QStringLiteral("Replayed from B"));
    EXPECT_EQ(named(open.id), QStringLiteral("Open"));
    EXPECT_FALSE(QFile::exists(h.sidecar(indexed.id + QStringLiteral(".json"))));
    EXPECT_FALSE(QFile::exists(h.sidecar(QStringLiteral("custom_not-a-uuid.json"))));
    EXPECT_TRUE(QFile::exists(h.sidecar(replayed.id + QStringLiteral(".txt"))));
    EXPECT_TRUE(QFile::exists(h.sidecar(open.id + QStringLiteral(".json"))));

    // The editor lets go: its held text is applied.
    relaunchedStore.releaseEditingLock(open.id);
    TextSyncHarness::settle();
    EXPECT_EQ(named(open.id), QStringLiteral("Open from B"));
    EXPECT_FALSE(QFile::exists(h.sidecar(open.id + QStringLiteral(".json"))));
}

// Lists the record names in the engine's queue, in queue order and whatever the kind of change.
// Call it only while sync is on: the service has no engine otherwise.
QStringList outboundPendingNames(CustomTextSyncService& service)
{
    QStringList names;
    for (const auto& change : service.syncEngine()->state().pendingRecordZoneChanges())
        names.append(change.id.recordName);
    return names;
}

TEST(TextSyncOutbound, TheBootQueuesEveryFlaggedTextAndSendsItsRecords)
{
    // The plain harness is not booted yet, unlike the fixture the other tests use, so the texts
    // below are flagged while sync is off and nothing but the boot can queue them.
    TextSyncHarness h;
    h.service().queueContentUpload(QStringLiteral("custom_00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(h.device.scheduler.pendingCount(), 0u);  // sync off: nothing, not even a kick
    const CustomText live = h.addLocalText(QStringLiteral("Live"));
    const CustomText gone = h.addLocalText(QStringLiteral("Gone"));
    h.store().deleteText(gone.id);
    // This text belongs to another profile, and the first profile is active again before the boot.
    // Its records must go up all the same: queueing covers the flagged texts of every profile, not
    // just the active one.
    h.store().setActiveProfileId(QStringLiteral("work"));
    const CustomText work = h.addLocalText(QStringLiteral("Work"));
    h.store().setActiveProfileId(QStringLiteral("default"));
    h.boot();
    ASSERT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));

    const auto stored = [&](const QString& name) {
        return h.cloud.record(cloud::RecordID{name, h.service().zoneID()});
    };
    for (const CustomText& text : {live, work}) {
        SCOPED_TRACE(text.name.toStdString());
        ASSERT_TRUE(stored(text.id));
        EXPECT_EQ(stored(text.id)->recordType, QStringLiteral("CustomText"));
    }
    EXPECT_TRUE(stored(CustomTextCloudCodec::positionRecordName(live.id)));
    EXPECT_TRUE(stored(CustomTextCloudCodec::positionRecordName(work.id)));
    EXPECT_FALSE(stored(CustomTextCloudCodec::positionRecordName(gone.id)));
    // The deletion went up as the record's removal, and is done.
    EXPECT_FALSE(stored(gone.id));
    EXPECT_FALSE(h.store().pendingContentUploadIds().contains(gone.id));
    // The words travel as an asset of the record, apart from its plain fields.
    EXPECT_TRUE(h.cloud.assetData(cloud::RecordID{live.id, h.service().zoneID()}, QStringLiteral("cleanedAsset")));
    EXPECT_TRUE(outboundPendingNames(h.service()).isEmpty());
}

TEST(TextSyncOutbound, TheBatchDropsSavesThatNameNoLiveRecord)
{
    OutboundFixture h;
    const CustomText live = h.addLocalText(QStringLiteral("Live"));
    const CustomText missing = h.addLocalText(QStringLiteral("Missing"));
    const CustomText gone = h.addLocalText(QStringLiteral("Gone"));
    h.store().deleteText(gone.id);
    TextSyncHarness::settle();  // the library's requests join the saves below
    // The entry stays in the library while its words file is gone, so no content record can be
    // built for it.
    ASSERT_TRUE(QFile::remove(*h.store().textFilePath(missing.id, CustomTextStore::TextFile::cleaned)));
    const QString upper = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    h.service().queuePositionUpload(upper);
    // "custom_" has 7 characters, so mid(7) leaves the uuid in upper case, as it was given.
    // Queueing accepts an id that belongs to no text; it is the send below that clears it out.
    EXPECT_TRUE(outboundPendingNames(h.service()).contains(QStringLiteral("pos_") + upper.mid(7)));

    QList<cloud::PendingRecordZoneChange> saves;
    for (const QString& name : {QStringLiteral("pos_nope"), QStringLiteral("other"), live.id, missing.id,
                                CustomTextCloudCodec::positionRecordName(gone.id)})
        saves.append(cloud::PendingRecordZoneChange::saveRecord(cloud::RecordID{name, h.service().zoneID()}));
    // Added to the engine's state directly, since the service's own queue methods would not
    // produce names such as "other".
    h.service().syncEngine()->state().add(saves);
    h.cloud.clearCalls();
    await(h.service().sendPendingChanges());
    TextSyncHarness::settle();

    EXPECT_TRUE(outboundPendingNames(h.service()).isEmpty());
    EXPECT_TRUE(h.cloud.record(cloud::RecordID{live.id, h.service().zoneID()}));
    EXPECT_FALSE(h.cloud.record(cloud::RecordID{missing.id, h.service().zoneID()}));
    // The save has left the queue, but the library's flag remains, so a later boot can queue the
    // text again once its words are back.
    EXPECT_TRUE(h.store().pendingContentUploadIds().contains(missing.id));
    // The live text's records went out in a single call, with the unusable saves filtered out
    // beforehand and not sent to be rejected.
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 1);

    // Nothing but names of no text: no batch at all.
    h.service().syncEngine()->state().add({cloud::PendingRecordZoneChange::saveRecord(
        cloud::RecordID{QStringLiteral("pos_nope"), h.service().zoneID()})});
    // The count stays at 1: with nothing left to save, the database is not called, and the bad
    // name is still removed from the queue.
    await(h.service().sendPendingChanges());
    TextSyncHarness::settle();
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 1);
    EXPECT_TRUE(outboundPendingNames(h.service()).isEmpty());
}

TEST(TextSyncOutbound, TenLibraryChangesGoOutInOneSendThreeSecondsAfterTheLast)
{
    OutboundFixture h;
    QStringList ids;
    for (int i = 0; i < 10; ++i)
        ids.append(h.addLocalText(QStringLiteral("Text %1").arg(i)).id);
    // The first uploads go out here and the call count is then cleared, so the count below covers
    // the renames alone.
    h.letTheKickSend();
    h.cloud.clearCalls();
    // Ten renames within a second, each request arriving in its own turn.
    for (const QString& id : ids) {
        h.store().rename(id, QStringLiteral("Renamed ") + id.right(4));
        TextSyncHarness::settle();
        h.device.scheduler.advance(0.1);
    }
    // The last request is now 0.1 + 2.85 = 2.95 seconds old, just under the three seconds. The
    // first is 3.85 seconds old and would have sent already if later requests did not restart the
    // wait. The next 0.1 brings the last to 3.05, and one send takes all ten.
    h.device.scheduler.advance(2.85);
    TextSyncHarness::settle();
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 0);
    h.device.scheduler.advance(0.1);
    TextSyncHarness::settle();
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 1);
    for (const QString& id : ids)
        EXPECT_EQ(h.storedName(id), QStringLiteral("Renamed ") + id.right(4));
}

// Counts the library's requests by kind.
class CountingTextHooks final : public CustomTextSyncHooks {
public:
    // Each request is noted as its kind and id, in order of arrival, and goes no further: while
    // these hooks are installed, no service hears from the library.
    void queueContentUpload(const QString& id) override { requests.append(QStringLiteral("content ") + id); }
    void queuePositionUpload(const QString& id) override { requests.append(QStringLiteral("position ") + id); }
    void applyDeferredContent(const QString& id) override { requests.append(QStringLiteral("deferred ") + id); }
    void applyDeferredPosition(const QString& id) override { requests.append(QStringLiteral("parked ") + id); }
    QStringList requests;
};

TEST(TextSyncOutbound, TheProcessLibraryReachesTheProcessService)
{
    TempHome home;
    ForwardingCustomTextSyncHooks& hooks = ForwardingCustomTextSyncHooks::shared();
    CustomTextSyncService& service = CustomTextSyncService::shared();
    // Nothing here installs the service; asking for the shared one is enough to connect it to the
    // shared hooks.
    EXPECT_TRUE(hooks.isInstalled(service));

    // The process's library calls those hooks.
    CountingTextHooks counting;
    hooks.install(counting);
    CustomTextStore& library = CustomTextStore::shared();
    const CustomText text = library.commitImport(CustomTextStore::prepareTextImport(
        QStringLiteral("Wired"), QString(QStringLiteral("pier ")).repeated(60).trimmed()));
    TextSyncHarness::settle();
    // Puts the service back, because the shared hooks outlive this test and `counting` does not.
    // It has to follow the settle: the request arrives a turn after the import and would otherwise
    // go to the service.
    hooks.install(service);
    EXPECT_TRUE(counting.requests.contains(QStringLiteral("content ") + text.id));
}

TEST(TextSyncOutbound, ALibraryRenameReachesTheOtherComputerWithoutACallToTheService)
{
    OutboundFixture h;
    const CustomText text = h.addLocalText(QStringLiteral("Draft"));
    h.letTheKickSend();
    ASSERT_EQ(h.storedName(text.id), QStringLiteral("Draft"));
    std::unique_ptr<TextSyncDevice> b = h.otherDevice();
    b->service->startBoot();
    TextSyncHarness::settle();
    ASSERT_EQ(b->store.entry(text.id).value_or(CustomText{}).name, QStringLiteral("Draft"));

    // Dates the rename after the version B already holds, so that B takes it as the newer one.
    h.clock.advance(5);
    h.store().rename(text.id, QStringLiteral("Final"));
    h.letTheKickSend();
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("Final"));
    EXPECT_EQ(h.stored(text.id)->recordType, QStringLiteral("CustomText"));
    h.clock.advance(1);
    await(b->service->syncNow());
    TextSyncHarness::settle();
    EXPECT_EQ(b->store.entry(text.id).value_or(CustomText{}).name, QStringLiteral("Final"));
}

TEST(TextSyncOutbound, AServiceGoneBeforeTheLibrarysRequestIsNeverCalled)
{
    OutboundFixture h;
    const CustomText text = h.addLocalText(QStringLiteral("Draft"));
    h.letTheKickSend();
    h.store().rename(text.id, QStringLiteral("Renamed"));  // its request comes a turn later
    // The service is destroyed while the request is still on its way. The request must lapse
    // without touching it, and the upload flag in the library keeps the rename from being lost.
    h.device.service.reset();
    TextSyncHarness::settle();
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("Draft"));
    EXPECT_TRUE(h.store().pendingContentUploadIds().contains(text.id));

    // A new launch sends the flagged text; its service is the library's
    // from then on, also when an older one goes after it came.
    std::unique_ptr<CustomTextSyncService> older = h.device.makeService();
    // The newer service is created while the older still exists, and the older is destroyed
    // afterwards. Its end must not disconnect the hooks, which by then belong to the newer one.
    h.device.service = h.device.makeService();
    older.reset();
    // A service made by hand starts without a container, so it gets one before the boot.
    h.service().setContainer(h.cloud.container(h.device.deviceId));
    h.boot();
    h.letTheKickSend();
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("Renamed"));
    h.clock.advance(5);
    // The first rename could have gone out through the boot, which queues flagged texts. This one
    // comes after it and reaches the database only if the library's requests arrive at the new
    // service.
    h.store().rename(text.id, QStringLiteral("Renamed again"));
    h.letTheKickSend();
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("Renamed again"));
}

// The text's words cannot be packed here: its content save waits, and the
// sync page says where and why; its position, which needs no file, goes.
TEST(TextSyncOutbound, AnAssetFolderThatCannotBeWrittenHoldsBackOnlyTheContentSave)
{
    OutboundFixture h;
    const CustomText text = h.addLocalText(QStringLiteral("Draft"));
    h.letTheKickSend();
    ASSERT_TRUE(h.stored(CustomTextCloudCodec::positionRecordName(text.id)));

    // A file where the asset folder should be.
    const QString staging = *h.service().container()->privateDatabase()->assetStaging()->folder();
    ASSERT_TRUE(QDir(staging).removeRecursively());
    QFile blocker(staging);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    h.store().rename(text.id, QStringLiteral("Renamed"));
    h.store().setCursor(text.id, 7, false, true);
    h.service().queuePositionUpload(text.id);  // as the coordinator asks after a session
    h.log.clear();
    h.letTheKickSend();

    EXPECT_EQ(h.storedName(text.id), QStringLiteral("Draft"));
    EXPECT_EQ(h.stored(CustomTextCloudCodec::positionRecordName(text.id))->int64Value(QStringLiteral("cursorIndex")),
              7);
    // The content save stays queued, unlike one whose words file is missing, which is dropped from
    // the queue: here the text itself is intact and a later send can succeed.
    EXPECT_EQ(outboundPendingNames(h.service()), QStringList{text.id});
    EXPECT_TRUE(h.store().pendingContentUploadIds().contains(text.id));
    EXPECT_TRUE(h.service().status().errorText().contains(staging)) << qPrintable(h.service().status().errorText());
    int logged = 0;
    for (const auto& line : h.log.lines(QStringLiteral("com.tavlo.CustomTextSync")))
        logged += line.message.startsWith(QStringLiteral("Text record <hash:")) ? 1 : 0;
    // The log was cleared just before the send, so this counts a single send: one line for the one
    // record that had to wait.
    EXPECT_EQ(logged, 1);

    // The folder mended: the next send takes the rename.
    ASSERT_TRUE(QFile::remove(staging));
    h.store().rename(text.id, QStringLiteral("Renamed again"));
    h.letTheKickSend();
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("Renamed again"));
    EXPECT_TRUE(outboundPendingNames(h.service()).isEmpty());
}

TEST(TextSyncOutbound, ASaveIsConditionalOnTheRememberedBase)
{
    OutboundFixture h;
    const CustomText text = h.addLocalText(QStringLiteral("Draft"));
    h.letTheKickSend();
    const cloud::RecordID id{text.id, TextSyncHarness::textZone()};
    ASSERT_TRUE(h.stored(text.id));

    // Builds the pending saves as the engine would and hands them to the
    // database straight, so the answer is the database's own.
    const auto saveNow = [&](const QString& name) -> std::optional<cloud::CloudError> {
        // The clock moves so that each rename is later than the one before. The scheduler does
        // not, so the kick never fires and the engine sends nothing on its own.
        h.clock.advance(1);
        h.store().rename(text.id, name);
        TextSyncHarness::settle();
        const std::optional<cloud::RecordZoneChangeBatch> batch = await(h.service().nextRecordZoneChangeBatch(
            cloud::SendChangesContext{cloud::SendChangesOptions{cloud::Scope::all()}}, *h.service().syncEngine()));
        // Saves made here bypass the engine, which never learns that they went through, so the
        // text stays queued between calls. Renaming it again must still give one record, not two.
        if (!batch || batch->recordsToSave.size() != 1) {
            ADD_FAILURE() << "one record expected";
            // This is also the value for success, but the failure is already recorded, so the test
            // cannot pass by it.
            return std::nullopt;
        }
        const cloud::CloudResult<cloud::ModifyRecordsResult> result =
            await(h.cloud.database(h.device.deviceId)->modifyRecords(batch->recordsToSave, {}));
        // Errors come at two levels: the call as a whole can fail, or it can succeed and list
        // records that were refused. A conflict over the base is of the second kind.
        if (!result.ok())
            return result.error;
        if (!result.value->failedSaves.isEmpty())
            return result.value->failedSaves.first().error;
        return std::nullopt;
    };
    // Turns "no error" into 0, so a successful save and an error code can be compared in the same
    // way.
    const auto code = [](const std::optional<cloud::CloudError>& error) { return error ? error->code : 0; };

    // The first upload's acknowledgement kept its copy as the base.
    EXPECT_EQ(code(saveNow(QStringLiteral("On the acknowledged copy"))), 0);
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("On the acknowledged copy"));
    // That save went around the engine, so nothing kept its copy: the base
    // is now older than the database's.
    EXPECT_EQ(code(saveNow(QStringLiteral("On an old copy"))), cloud::CloudError::serverRecordChanged);
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("On the acknowledged copy"));
    // On the database's current copy: saved.
    h.service().rememberRecordBase(*h.stored(text.id));
    EXPECT_EQ(code(saveNow(QStringLiteral("On the current copy"))), 0);
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("On the current copy"));
    // Another computer changed it after the base was taken.
    h.service().rememberRecordBase(*h.stored(text.id));
    CustomText fromB = h.entry(text.id);
    fromB.name = QStringLiteral("From B");
    h.putRemoteText(fromB);
    EXPECT_EQ(code(saveNow(QStringLiteral("On a stale copy"))), cloud::CloudError::serverRecordChanged);
    // The refused save left B's version in the database untouched, although the library here
    // already carries the new name.
    EXPECT_EQ(h.storedName(text.id), QStringLiteral("From B"));
}

}  // namespace
}  // namespace tavlo::test

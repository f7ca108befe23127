// The custom-text sync's outbound bookkeeping: parked positions applied
// once their text exists, record bases, and the reset at an account change.
#include "TextSyncHarness.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

struct OutboundFixture : BootedTextSync {
    // A local text under `id`, as an import made now gives it.
    CustomText addLocalTextWithId(const QString& id)
    {
        return store().commitImport(
            CustomTextStore::prepareTextImport(id, QString(QStringLiteral("quay ")).repeated(60).trimmed()), id);
    }
    CustomText entry(const QString& id) const { return device.store.entryIncludingDeleted(id).value_or(CustomText{}); }
    QString sidecar(const QString& name) const
    {
        return device.store.directory() + QStringLiteral("/PendingSync/") + name;
    }
    // Holds `remote` back for the text open in the editor, then lets go of
    // the lock (the library's own hook call goes nowhere here).
    void holdBack(const CustomText& remote, const QByteArray& cleaned = TextSyncHarness::remoteWords())
    {
        store().setEditingLockId(remote.id);
        putRemoteText(remote, cleaned);
        sync();
        store().setEditingLockId(std::nullopt);
    }
    // Writes a sidecar as an earlier run would have left it.
    void writeSidecar(const QString& fileName, const CustomTextCloudCodec::InboundContent& content)
    {
        QDir().mkpath(sidecar(QString()));
        QFile file(sidecar(fileName));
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
        if (!text.deletedAt)
            content.cleaned = cleaned;
        return content;
    }
};

TEST(TextSyncOutbound, AParkedPositionIsAppliedOnlyOverAnOlderLiveCursor)
{
    OutboundFixture h;
    CustomText fresh = h.remoteText(QStringLiteral("Fresh"));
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
    ASSERT_EQ(h.service().pendingInboundPosition().size(), 3);

    h.clock.advance(60);
    h.addLocalTextWithId(fresh.id);
    h.addLocalTextWithId(stale.id);
    h.store().setCursor(stale.id, 4, false, true);  // a newer cursor here
    h.addLocalTextWithId(deleted.id);
    h.store().deleteText(deleted.id);

    h.service().applyDeferredPosition(fresh.id);
    EXPECT_EQ(h.entry(fresh.id).cursorIndex, 11);
    EXPECT_EQ(h.applied, 1);
    h.service().applyDeferredPosition(stale.id);
    h.service().applyDeferredPosition(deleted.id);
    EXPECT_EQ(h.entry(stale.id).cursorIndex, 4);
    EXPECT_EQ(h.applied, 1);
    EXPECT_TRUE(h.service().pendingInboundPosition().isEmpty());
    // Found once: a second call has nothing left.
    h.service().applyDeferredPosition(fresh.id);
    EXPECT_EQ(h.applied, 1);
}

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
    h.store().setEditingLockId(open.id);
    CustomText newer = open;
    newer.updatedAt = open.updatedAt.addSecs(10);
    h.putRemoteText(newer);
    CustomText elsewhere = h.remoteText(QStringLiteral("Elsewhere"));
    elsewhere.cursorUpdatedAt = h.clock.nowDate();
    h.putRemote(h.positionRecord(elsewhere));
    h.sync();
    h.service().deferHeal(open.id);
    const QString sidecars = h.store().directory() + QStringLiteral("/PendingSync");
    ASSERT_TRUE(QDir(sidecars).exists());
    ASSERT_FALSE(h.service().recordBases().isEmpty());
    ASSERT_FALSE(h.service().pendingInboundContent().isEmpty());
    ASSERT_FALSE(h.service().pendingInboundPosition().isEmpty());
    const CustomText deleted = h.addLocalText(QStringLiteral("Deleted"));
    h.store().deleteText(deleted.id);
    h.store().markContentUploaded(deleted.id, h.entry(deleted.id).updatedAt);

    h.cloud.setAccount(cloud::AccountStatus::noAccount);
    h.sync();
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::disabled());
    EXPECT_EQ(h.service().syncEngine(), nullptr);
    EXPECT_FALSE(h.device.storedState());
    EXPECT_TRUE(h.service().recordBases().isEmpty());
    EXPECT_TRUE(h.service().pendingInboundContent().isEmpty());
    EXPECT_TRUE(h.service().pendingInboundPosition().isEmpty());
    EXPECT_FALSE(h.service().deferredHealTombstoneId());
    EXPECT_FALSE(QDir(sidecars).exists());
    // Every text goes up again; positions of live ones only.
    EXPECT_EQ(h.store().pendingContentUploadIds(), (QStringList{open.id, deleted.id}));
    EXPECT_EQ(h.store().pendingPositionUploadIds(), QStringList{open.id});
    EXPECT_TRUE(h.log.contains(QStringLiteral("com.tavlo.CustomTextSync"),
                               QStringLiteral("Cloud account changed — disabling text sync, resetting upload "
                                              "bookkeeping")));
    // Sync stays off until a boot.
    h.device.scheduler.advance(10);
    TextSyncHarness::settle();
    EXPECT_EQ(h.service().status(), cloud::SyncStatus::disabled());
}

TEST(TextSyncOutbound, AHeldTextIsAppliedAtReleaseWhenItIsStillNewer)
{
    OutboundFixture h;
    const CustomText newer = h.addLocalText(QStringLiteral("Newer"));
    const CustomText older = h.addLocalText(QStringLiteral("Older"));
    CustomText remoteNewer = newer;
    remoteNewer.name = QStringLiteral("Newer from B");
    remoteNewer.updatedAt = newer.updatedAt.addSecs(5);
    h.holdBack(remoteNewer, TextSyncHarness::remoteWords(QStringLiteral("gull")));
    CustomText remoteOlder = older;
    remoteOlder.name = QStringLiteral("Older from B");
    remoteOlder.updatedAt = older.updatedAt.addSecs(-5);
    h.holdBack(remoteOlder);
    ASSERT_TRUE(QFile::exists(h.sidecar(newer.id + QStringLiteral(".json"))));
    ASSERT_TRUE(QFile::exists(h.sidecar(older.id + QStringLiteral(".json"))));
    EXPECT_EQ(h.applied, 0);

    h.service().applyDeferredContent(newer.id);
    EXPECT_EQ(h.entry(newer.id).name, QStringLiteral("Newer from B"));
    EXPECT_EQ(h.store().cleanedText(newer.id), QString::fromUtf8(TextSyncHarness::remoteWords(QStringLiteral("gull"))));
    EXPECT_FALSE(QFile::exists(h.sidecar(newer.id + QStringLiteral(".json"))));
    EXPECT_EQ(h.applied, 1);
    // Found once.
    h.service().applyDeferredContent(newer.id);
    EXPECT_EQ(h.applied, 1);

    h.service().applyDeferredContent(older.id);
    EXPECT_EQ(h.entry(older.id).name, QStringLiteral("Older"));
    EXPECT_FALSE(QFile::exists(h.sidecar(older.id + QStringLiteral(".json"))));
    EXPECT_EQ(h.applied, 1);
}

TEST(TextSyncOutbound, AHeldDeletionIsAppliedWithoutADecisionAndAForeignSidecarIsRefused)
{
    OutboundFixture h;
    const CustomText live = h.addLocalText(QStringLiteral("Live"));
    CustomText deletion = live;
    deletion.updatedAt = live.updatedAt.addDays(-1);
    deletion.deletedAt = live.updatedAt.addDays(-1);
    h.writeSidecar(live.id + QStringLiteral(".json"), OutboundFixture::inboundOf(deletion, {}));
    h.service().applyDeferredContent(live.id);
    EXPECT_EQ(h.entry(live.id).deletedAt, deletion.deletedAt);
    EXPECT_EQ(h.applied, 1);

    // A sidecar whose content names another text holds nothing.
    const CustomText target = h.addLocalText(QStringLiteral("Target"));
    CustomText other = h.remoteText(QStringLiteral("Other"));
    other.updatedAt = target.updatedAt.addDays(1);
    h.writeSidecar(target.id + QStringLiteral(".json"), OutboundFixture::inboundOf(other, TextSyncHarness::remoteWords()));
    h.service().applyDeferredContent(target.id);
    EXPECT_EQ(h.entry(target.id).name, QStringLiteral("Target"));
    EXPECT_FALSE(h.store().entryIncludingDeleted(other.id));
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
    const QString cleaned = *h.store().textFilePath(local.id, CustomTextStore::TextFile::cleaned);
    ASSERT_TRUE(QFile::remove(cleaned));
    ASSERT_TRUE(QDir().mkpath(cleaned + QStringLiteral("/in-the-way")));
    h.service().applyDeferredContent(local.id);
    EXPECT_EQ(h.entry(local.id).name, QStringLiteral("Blocked"));
    EXPECT_TRUE(QFile::exists(h.sidecar(local.id + QStringLiteral(".json"))));
    bool logged = false;
    for (const auto& line : h.log.lines(QStringLiteral("com.tavlo.CustomTextSync")))
        logged = logged || line.message.startsWith(QStringLiteral("Deferred inbound write failed for <hash:"));
    EXPECT_TRUE(logged);

    // The next launch's boot replays it.
    ASSERT_TRUE(QDir(cleaned).removeRecursively());
    h.service().disable();
    std::unique_ptr<CustomTextSyncService> relaunched = h.device.makeService();
    relaunched->setContainer(h.cloud.container(h.device.deviceId));
    relaunched->startBoot();
    TextSyncHarness::settle();
    EXPECT_EQ(h.entry(local.id).name, QStringLiteral("Blocked from B"));
    EXPECT_FALSE(QFile::exists(h.sidecar(local.id + QStringLiteral(".json"))));
}

TEST(TextSyncOutbound, TheBootReplaysSidecarsAgainstTheLoadedLibrary)
{
    OutboundFixture h;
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
    h.writeSidecar(QStringLiteral("custom_not-a-uuid.json"), OutboundFixture::inboundOf(replayRemote, words));
    h.writeSidecar(replayed.id + QStringLiteral(".txt"), OutboundFixture::inboundOf(replayRemote, words));

    // A new launch: a library not loaded yet, the editor holding one text.
    CustomTextStore relaunchedStore(h.store().directory(), h.clock);
    relaunchedStore.setEditingLockId(open.id);
    CustomTextSyncService::Dependencies d;
    d.store = &relaunchedStore;
    d.defaults = &h.device.defaults;
    d.scheduler = &h.device.scheduler;
    d.activation = &h.device.activation;
    d.stateStore = &h.device.stateStore;
    d.clock = &h.clock;
    CustomTextSyncService relaunched(d);
    relaunched.setContainer(h.cloud.container(h.device.deviceId));
    relaunched.startBoot();
    TextSyncHarness::settle();

    const auto named = [&](const QString& id) { return relaunchedStore.entryIncludingDeleted(id)->name; };
    EXPECT_EQ(named(indexed.id), QStringLiteral("Indexed"));
    EXPECT_EQ(named(replayed.id), QStringLiteral("Replayed from B"));
    EXPECT_EQ(named(open.id), QStringLiteral("Open"));
    EXPECT_FALSE(QFile::exists(h.sidecar(indexed.id + QStringLiteral(".json"))));
    EXPECT_FALSE(QFile::exists(h.sidecar(QStringLiteral("custom_not-a-uuid.json"))));
    EXPECT_TRUE(QFile::exists(h.sidecar(replayed.id + QStringLiteral(".txt"))));
    EXPECT_TRUE(QFile::exists(h.sidecar(open.id + QStringLiteral(".json"))));

    // The editor lets go: its held text is applied.
    relaunchedStore.setEditingLockId(std::nullopt);
    relaunched.applyDeferredContent(open.id);
    EXPECT_EQ(named(open.id), QStringLiteral("Open from B"));
}

QStringList outboundPendingNames(CustomTextSyncService& service)
{
    QStringList names;
    for (const auto& change : service.syncEngine()->state().pendingRecordZoneChanges())
        names.append(change.id.recordName);
    return names;
}

TEST(TextSyncOutbound, TheBootQueuesEveryFlaggedTextAndSendsItsRecords)
{
    TextSyncHarness h;
    h.service().queueContentUpload(QStringLiteral("custom_00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(h.device.scheduler.pendingCount(), 0u);  // sync off: nothing, not even a kick
    const CustomText live = h.addLocalText(QStringLiteral("Live"));
    const CustomText gone = h.addLocalText(QStringLiteral("Gone"));
    h.store().deleteText(gone.id);
    h.store().setActiveProfileId(QStringLiteral("work"));
    const CustomText work = h.addLocalText(QStringLiteral("Work"));
    h.store().setActiveProfileId(QStringLiteral("default"));
    h.boot();
    ASSERT_TRUE(h.service().status().is(cloud::SyncStatus::Case::idle));

    const auto stored = [&](const QString& name) { return h.cloud.record(cloud::RecordID{name, h.service().zoneID()}); };
    for (const CustomText& text : {live, gone, work}) {
        SCOPED_TRACE(text.name.toStdString());
        ASSERT_TRUE(stored(text.id));
        EXPECT_EQ(stored(text.id)->recordType, QStringLiteral("CustomText"));
    }
    EXPECT_TRUE(stored(CustomTextCloudCodec::positionRecordName(live.id)));
    EXPECT_TRUE(stored(CustomTextCloudCodec::positionRecordName(work.id)));
    EXPECT_FALSE(stored(CustomTextCloudCodec::positionRecordName(gone.id)));
    // The tombstone carries its deletion and no text.
    EXPECT_TRUE(stored(gone.id)->hasField(QStringLiteral("deletedAt")));
    EXPECT_FALSE(h.cloud.assetData(cloud::RecordID{gone.id, h.service().zoneID()}, QStringLiteral("cleanedAsset")));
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
    ASSERT_TRUE(QFile::remove(*h.store().textFilePath(missing.id, CustomTextStore::TextFile::cleaned)));
    const QString upper = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    h.service().queuePositionUpload(upper);
    EXPECT_TRUE(outboundPendingNames(h.service()).contains(QStringLiteral("pos_") + upper.mid(7)));

    QList<cloud::PendingRecordZoneChange> saves;
    for (const QString& name : {QStringLiteral("pos_nope"), QStringLiteral("other"), live.id, missing.id,
                                CustomTextCloudCodec::positionRecordName(gone.id)})
        saves.append(cloud::PendingRecordZoneChange::saveRecord(cloud::RecordID{name, h.service().zoneID()}));
    h.service().syncEngine()->state().add(saves);
    h.cloud.clearCalls();
    await(h.service().sendPendingChanges());
    TextSyncHarness::settle();

    EXPECT_TRUE(outboundPendingNames(h.service()).isEmpty());
    EXPECT_TRUE(h.cloud.record(cloud::RecordID{live.id, h.service().zoneID()}));
    EXPECT_FALSE(h.cloud.record(cloud::RecordID{missing.id, h.service().zoneID()}));
    EXPECT_TRUE(h.store().pendingContentUploadIds().contains(missing.id));
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 1);

    // Nothing but names of no text: no batch at all.
    h.service().syncEngine()->state().add({cloud::PendingRecordZoneChange::saveRecord(
        cloud::RecordID{QStringLiteral("pos_nope"), h.service().zoneID()})});
    await(h.service().sendPendingChanges());
    TextSyncHarness::settle();
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 1);
    EXPECT_TRUE(outboundPendingNames(h.service()).isEmpty());
}

TEST(TextSyncOutbound, TenQueuedChangesGoOutInOneSendThreeSecondsAfterTheLast)
{
    OutboundFixture h;
    QStringList ids;
    for (int i = 0; i < 10; ++i)
        ids.append(h.addLocalText(QStringLiteral("Text %1").arg(i)).id);
    h.cloud.clearCalls();
    for (const QString& id : ids) {
        h.service().queueContentUpload(id);
        h.device.scheduler.advance(0.1);
    }
    h.device.scheduler.advance(2.85);
    TextSyncHarness::settle();
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 0);
    h.device.scheduler.advance(0.1);
    TextSyncHarness::settle();
    EXPECT_EQ(h.cloud.callCount(cloud::InMemoryCloud::Operation::modifyRecords), 1);
    for (const QString& id : ids)
        EXPECT_TRUE(h.cloud.record(cloud::RecordID{id, h.service().zoneID()}));
}

}  // namespace
}  // namespace tavlo::test

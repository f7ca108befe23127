// The custom-text sync's outbound bookkeeping: parked positions applied
// once their text exists, record bases, and the reset at an account change.
#include "TextSyncHarness.h"

#include <QDir>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

struct OutboundFixture : TextSyncHarness {
    OutboundFixture()
    {
        service().onInboundChangesApplied = [this] { ++applied; };
        boot();
    }
    void sync()
    {
        clock.advance(1);
        await(service().syncNow());
        settle();
    }
    // A local text under `id`, as an import made now gives it.
    CustomText addLocalTextWithId(const QString& id)
    {
        return store().commitImport(
            CustomTextStore::prepareTextImport(id, QString(QStringLiteral("quay ")).repeated(60).trimmed()), id);
    }
    CustomText entry(const QString& id) const { return device.store.entryIncludingDeleted(id).value_or(CustomText{}); }

    int applied = 0;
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

}  // namespace
}  // namespace tavlo::test

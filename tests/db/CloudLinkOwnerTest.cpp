// The sessions' links belong to one folder as the sync service knew it (a
// key): links asked under another key are never written, and adopting a new
// key unlinks what the old one linked, in one write.
#include "DbTestSupport.h"

#include "db/SessionStore.h"
#include "model/UuidText.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QDateTime kOwnerMorning(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC);
const QString kFirstFolder = QStringLiteral("first-folder");
const QString kNextFolder = QStringLiteral("next-folder");

QList<SessionLinkPair> linksOf(const QList<QUuid>& ids)
{
    QList<SessionLinkPair> pairs;
    for (const QUuid& id : ids)
        pairs.append({id, DatabaseUuid::toStored(id)});
    return pairs;
}

TEST(CloudLinksBelongToOneFolder, LinksOfAnotherFolderAreNeverWrittenAndAdoptingAFolderDropsTheOldOnes)
{
    StoreOnMemory s;
    const SessionResult sent = resultAt(kOwnerMorning);
    const SessionResult late = resultAt(kOwnerMorning.addSecs(60));
    ASSERT_TRUE(s.store->saveSession(sent));
    ASSERT_TRUE(s.store->saveSession(late));

    // The first key that links claims a history nothing links yet.
    s.store->markSynced(linksOf({sent.id}), 5.0, kFirstFolder);
    EXPECT_EQ(s.store->unsyncedCount(), 1);
    EXPECT_FALSE(s.store->adoptCloudLinks(kFirstFolder)) << "its own links are kept";
    EXPECT_EQ(s.store->unsyncedCount(), 1);

    // A send or a fetch asked under another key lands no link.
    s.store->markSynced(linksOf({late.id}), 6.0, kNextFolder);
    const SessionResult fetched = resultAt(kOwnerMorning.addSecs(120));
    s.store->applyCloudBatch({{fetched, DatabaseUuid::toStored(fetched.id), QStringLiteral("default")}}, {},
                             kNextFolder);
    EXPECT_EQ(s.store->unsyncedCount(), 2) << "links of another folder were written";

    // Another folder adopted: every link of the first goes, and a send of the
    // first that lands after it is refused.
    EXPECT_TRUE(s.store->adoptCloudLinks(kNextFolder));
    EXPECT_EQ(s.store->unsyncedCount(), 3);
    s.store->markSynced(linksOf({sent.id, late.id}), 7.0, kFirstFolder);
    EXPECT_EQ(s.store->unsyncedCount(), 3);
    s.store->markSynced(linksOf({late.id}), 8.0, kNextFolder);
    EXPECT_EQ(s.store->unsyncedSessionIds(), (QList<QUuid>{fetched.id, sent.id}));
}

TEST(CloudLinksBelongToOneFolder, AFolderClaimedAnewIsSentEveryDeletionAgain)
{
    StoreOnMemory s;
    const SessionResult kept = resultAt(kOwnerMorning);
    const SessionResult gone = resultAt(kOwnerMorning.addSecs(60));
    ASSERT_TRUE(s.store->saveSession(kept));
    ASSERT_TRUE(s.store->saveSession(gone));
    s.store->markSynced(linksOf({kept.id, gone.id}), 5.0, kFirstFolder);
    s.store->deleteSession(gone.id);
    // The first folder confirmed the deletion.
    s.db->write([&](Connection& c) { SessionStore::clearPendingCloudDeletion(gone.id, c); });
    ASSERT_TRUE(s.store->pendingCloudDeletionIds().isEmpty());

    s.store->claimCloudLinks(kNextFolder);
    EXPECT_EQ(s.store->unsyncedSessionIds(), QList<QUuid>{kept.id});
    EXPECT_EQ(s.store->pendingCloudDeletionIds(), QList<QUuid>{gone.id}) << "the new folder never learns the deletion";
    // Claimed again by the same key: nothing more to send.
    s.db->write([&](Connection& c) { SessionStore::clearPendingCloudDeletion(gone.id, c); });
    s.store->claimCloudLinks(kNextFolder);
    EXPECT_TRUE(s.store->pendingCloudDeletionIds().isEmpty());
}

// A key is made when a folder is chosen, before its account is known; the
// boot adds the account. The key may outlive the folder (its replacement lost
// with the state's last writes), the account says whose the links are.
TEST(CloudLinksBelongToOneFolder, AKeysLinksBelongToTheAccountItFirstLinkedFor)
{
    const QString key = QStringLiteral("key");
    const QString onFirst = key + QStringLiteral(" first-account");
    const QString onNext = key + QStringLiteral(" next-account");
    StoreOnMemory s;
    const SessionResult sent = resultAt(kOwnerMorning);
    ASSERT_TRUE(s.store->saveSession(sent));
    s.store->claimCloudLinks(key);

    // Nothing linked yet: the first boot adds its account with no write, and
    // its first link claims the history.
    EXPECT_FALSE(s.store->adoptCloudLinks(onFirst));
    s.store->markSynced(linksOf({sent.id}), 5.0, onFirst);
    EXPECT_EQ(s.store->unsyncedCount(), 0);

    // The same key at a boot over another folder's account: the links go,
    // and neither the bare key nor the first account links again.
    EXPECT_TRUE(s.store->adoptCloudLinks(onNext));
    EXPECT_EQ(s.store->unsyncedCount(), 1);
    s.store->markSynced(linksOf({sent.id}), 6.0, onFirst);
    s.store->markSynced(linksOf({sent.id}), 6.0, key);
    EXPECT_EQ(s.store->unsyncedCount(), 1) << "a link of another account was written";
}

TEST(CloudLinksBelongToOneFolder, LinksNoKeyOwnsStandOnlyWhenTrusted)
{
    struct Case {
        const char* what;
        std::function<void(SessionStore&)> adopt;
        qint64 unsyncedAfter;
    };
    const Case cases[] = {
        {"the first boot of a key over an older version's links",
         [](SessionStore& store) { EXPECT_FALSE(store.adoptCloudLinks(kFirstFolder, true)); }, 0},
        {"a history restored from an older version's archive",
         [](SessionStore& store) { EXPECT_TRUE(store.adoptCloudLinks(kFirstFolder)); }, 1},
        {"another folder claimed at once", [](SessionStore& store) { store.claimCloudLinks(kNextFolder); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreOnMemory s;
        const SessionResult linked = resultAt(kOwnerMorning);
        ASSERT_TRUE(s.store->saveSession(linked));
        // Linked as an older version links, with no key.
        s.store->markSynced(linksOf({linked.id}), 5.0);
        ASSERT_EQ(s.store->unsyncedCount(), 0);
        c.adopt(*s.store);
        EXPECT_EQ(s.store->unsyncedCount(), c.unsyncedAfter);
        // Whoever owns them now, a later adoption of the same key keeps them.
        s.store->markSynced(linksOf({linked.id}), 6.0, kFirstFolder);
        s.store->markSynced(linksOf({linked.id}), 6.0, kNextFolder);
        EXPECT_EQ(s.store->unsyncedCount(), 0);
    }
}

}  // namespace

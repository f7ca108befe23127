// A deletion stays in the library's index for good, so stale content of a
// text never brings it back: it is a short record there (its id, date and
// the name it had here), whether it was made here, came for a text held
// here or for one never held here, and an index that earlier versions wrote
// with long deletions still loads.
#include "StoreFixture.h"
#include "support/EarlierDeletion.h"
#include "support/LogCapture.h"
#include "support/SmallFileCap.h"

#include <QJsonObject>
#include <QSet>
#include <functional>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using DeletionsStaySmall = StoreFixture;

const QString kWords = QStringLiteral("the keeper climbs the stair ").repeated(12).trimmed();

// The keys of every deletion in the index as written, each set once.
QSet<QStringList> deletionShapes(const QJsonArray& index)
{
    QSet<QStringList> shapes;
    for (const QJsonValue& record : index) {
        const QJsonObject object = record.toObject();
        if (object.contains(QStringLiteral("deletedAt"))) {
            QStringList keys = object.keys();
            keys.removeAll(QStringLiteral("needsContentUpload"));
            shapes.insert(keys);
        }
    }
    return shapes;
}

const QSet<QStringList> kShortShape{{QStringLiteral("deletedAt"), QStringLiteral("id"), QStringLiteral("name")}};

}  // namespace

TEST_F(DeletionsStaySmall, EveryDeletionIsItsIdDateAndName)
{
    store().applyRemoteContent(makeText(1), kWords);
    store().applyRemoteContent(makeText(2), kWords);
    const QDateTime at = clock.nowDate().addSecs(-60);
    // A page from the sync folder: 300 texts deleted elsewhere that this
    // library never held (every other one with its name), and text 1.
    constexpr int kNeverHeld = 300;
    store().beginRemoteChanges();
    for (int n = 100; n < 100 + kNeverHeld; ++n)
        store().applyRemoteDeletion(idFor(n), at,
                                    n % 2 ? std::optional(QStringLiteral("Notes %1").arg(n)) : std::nullopt);
    store().applyRemoteDeletion(idFor(1), at, QStringLiteral("Text 1"));
    store().endRemoteChanges();
    // Text 2, deleted here.
    clock.advance(5);
    store().deleteText(idFor(2));

    EXPECT_EQ(deletionShapes(indexArray()), kShortShape);
    const qint64 perDeletion = indexBytes().size() / (kNeverHeld + 2);
    EXPECT_LE(perDeletion, 160) << "bytes of the index per deletion";

    // What each deletion tells: the name it had here, or none for a text
    // never held here that came without one; only text 2's goes up.
    EXPECT_EQ(store().textName(idFor(1)), QStringLiteral("Text 1"));
    EXPECT_EQ(store().textName(idFor(2)), QStringLiteral("Text 2"));
    EXPECT_EQ(store().textName(idFor(101)), QStringLiteral("Notes 101"));
    EXPECT_EQ(store().textName(idFor(100)), std::nullopt);
    EXPECT_EQ(store().pendingContentUploadIds(), QStringList{idFor(2)});
    for (const int n : {1, 2, 100, 101})
        EXPECT_TRUE(store().entryIncludingDeleted(idFor(n))->isDeleted()) << n;

    // Kept for good, and read back as they were held.
    const QList<CustomText> held = store().entries();
    destroyStore();
    store().loadIfNeeded();
    EXPECT_EQ(store().entries(), held);
}

TEST_F(DeletionsStaySmall, AnIndexEarlierVersionsWroteWithLongDeletionsStillLoads)
{
    const QDateTime at = clock.nowDate().addDays(-3);
    QJsonArray index{makeText(1).toJson(), earlierDeletion(idFor(2), QStringLiteral("Old notes"), at, true),
                     earlierDeletion(idFor(3), QStringLiteral("Custom Text (unavailable)"), at)};
    writeBytes(indexPath(), QJsonDocument(index).toJson());

    store().loadIfNeeded();
    QStringList ids = entryIds();
    ids.sort();
    ASSERT_EQ(ids, (QStringList{idFor(1), idFor(2), idFor(3)}));
    EXPECT_TRUE(store().entryIncludingDeleted(idFor(2))->isDeleted());
    EXPECT_TRUE(store().entryIncludingDeleted(idFor(3))->isDeleted());
    EXPECT_EQ(store().entryIncludingDeleted(idFor(2))->deletedAt, at);
    EXPECT_EQ(store().textName(idFor(2)), QStringLiteral("Old notes"));
    // The deletion that had not gone up still goes up.
    EXPECT_EQ(store().pendingContentUploadIds(), QStringList{idFor(2)});
    EXPECT_TRUE(filesStartingWith(QStringLiteral("index.json.")).isEmpty()) << "nothing set aside";

    // The next save writes them short, and they read back the same.
    store().rename(idFor(1), QStringLiteral("Harbour log"));
    EXPECT_EQ(deletionShapes(indexArray()), kShortShape);
    const QList<CustomText> held = store().entries();
    destroyStore();
    store().loadIfNeeded();
    EXPECT_EQ(store().entries(), held);
}

// Thousands of deletions taken in once made the index pass its cap: every
// save after failed with a log line, and a rename shown was gone at the
// relaunch. Scaled down with the cap.
TEST_F(DeletionsStaySmall, ARenameOutlastsTheRelaunchWithManyDeletionsInTheIndex)
{
    const SmallFileCap small(CustomTextStore::indexCap);
    store().applyRemoteContent(makeText(1), kWords);
    constexpr int kDeletions = 80;
    ASSERT_GT(kDeletions * QJsonDocument(QJsonArray{earlierDeletion(idFor(2), {}, clock.nowDate())}).toJson().size(),
              CustomTextStore::indexCap.bytes())
        << "as many as the earlier form could not hold";
    LogCapture logs;
    store().beginRemoteChanges();
    for (int n = 100; n < 100 + kDeletions; ++n)
        store().applyRemoteDeletion(idFor(n), clock.nowDate(), std::nullopt);
    store().endRemoteChanges();
    store().rename(idFor(1), QStringLiteral("Harbour log"));

    destroyStore();
    store().loadIfNeeded();
    EXPECT_EQ(store().textName(idFor(1)), QStringLiteral("Harbour log"));
    EXPECT_EQ(store().entries().size(), 1 + kDeletions);
    EXPECT_FALSE(logs.contains(QStringLiteral("com.tavlo.CustomTextStore"), QStringLiteral("index.json save failed")));
}

// Texts are found by id through the ids' places in the list, which every
// change of the list must keep true: each lookup answers what a walk of the
// list from its start finds.
TEST_F(DeletionsStaySmall, EveryLookupFindsWhatTheListHolds)
{
    const auto check = [this](const char* step) {
        SCOPED_TRACE(step);
        QSet<QString> seen;
        for (const CustomText& text : store().entries()) {
            if (seen.contains(text.id))
                continue;
            seen.insert(text.id);
            EXPECT_EQ(store().entryIncludingDeleted(text.id), text);
            EXPECT_EQ(store().entry(text.id).has_value(),
                      !text.isDeleted() && text.profileId == store().activeProfileId());
        }
        EXPECT_EQ(store().entryIncludingDeleted(idFor(999)), std::nullopt);
        EXPECT_EQ(store().textName(idFor(999)), std::nullopt);
    };
    QStringList ids;
    for (const char* name : {"Cedar", "Birch", "Alder"})
        ids.append(store().commitImport(CustomTextStore::prepareTextImport(QString::fromLatin1(name), kWords)).id);
    check("imported");
    store().reorder({ids[2], ids[0], ids[1]});
    check("reordered");
    store().deleteText(ids[0]);
    check("deleted here");
    store().beginRemoteChanges();
    CustomText fetched = makeText(7, -1);
    store().applyRemoteContent(fetched, kWords);
    store().applyRemoteDeletion(idFor(8), clock.nowDate(), std::nullopt);
    store().applyRemoteDeletion(ids[1], clock.nowDate(), std::nullopt);
    check("within a page");
    store().endRemoteChanges();
    check("a page taken in");
    store().reload();
    check("read again");
    destroyStore();
    store().loadInBackground();
    store().createEmptyText();
    check("a change made while the load ran");
    deliverQueued();
    check("the load in");
}

/*
 * Checks the side of the store that cloud sync talks to: listing what waits for upload, clearing
 * flags once an upload is confirmed, and taking in content, deletions and positions from other
 * devices. Most tests write an index file, let the store load it, make one call, and compare the
 * whole entry and often the raw index bytes. Dropping the store and loading again shows what
 * really reached the disk. Nothing here may request an upload through the hooks, as that would
 * make sync trigger itself.
 */
#include "StoreFixture.h"

using namespace tavlo;
using namespace tavlo::test;

using CustomTextCloudHooks = StoreFixture;

namespace {

// The cast drops any fraction, so these dates fall on whole seconds in UTC.
QDateTime at(double seconds)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
}

}  // namespace

TEST_F(CustomTextCloudHooks, PendingListsAndMarkAllCoverProfilesAndTombstones)
{
    CustomText content = makeText(1);
    content.needsContentUpload = true;
    CustomText tombstone = makeText(2);
    tombstone.deletedAt = clock.nowDate();
    tombstone.needsContentUpload = true;
    // Set on purpose on a deleted text: the position list below must leave it out all the same.
    tombstone.needsPositionUpload = true;
    CustomText otherProfile = makeText(3);
    otherProfile.profileId = QStringLiteral("kid");
    otherProfile.needsPositionUpload = true;
    CustomText clean = makeText(4);
    writeIndex({content, tombstone, otherProfile, clean});

    store().loadIfNeeded();
    // Text 3 belongs to another profile and still shows up in the position list, so pending
    // uploads are gathered across profiles and not just for the active one.
    EXPECT_EQ(store().pendingContentUploadIds(), QStringList({idFor(1), idFor(2)}));
    EXPECT_EQ(store().pendingPositionUploadIds(), QStringList({idFor(3)}));

    store().markAllForUpload();
    // The tombstone is marked for content, which is how a deletion travels, but not for a
    // position. That makes four ids in the first list and three in the second.
    EXPECT_EQ(store().pendingContentUploadIds(), QStringList({idFor(1), idFor(2), idFor(3), idFor(4)}));
    EXPECT_EQ(store().pendingPositionUploadIds(), QStringList({idFor(1), idFor(3), idFor(4)}));
    destroyStore();  // both flags were saved
    store().loadIfNeeded();
    EXPECT_EQ(store().pendingContentUploadIds().size(), 4);
    EXPECT_EQ(store().pendingPositionUploadIds().size(), 3);
    // Hook calls are queued, so they must be delivered before their absence means anything.
    deliverQueued();
    EXPECT_TRUE(hooks.calls.isEmpty());
}

// There is no entry to mark, yet the call must still write the index, as an empty array.
TEST_F(CustomTextCloudHooks, MarkAllSavesAnEmptyLibrary)
{
    store().markAllForUpload();
    EXPECT_EQ(indexArray(), QJsonArray());
    EXPECT_TRUE(QFile::exists(indexPath()));
}

TEST_F(CustomTextCloudHooks, ContentAcknowledgementClearsOnlyTheUploadedVersion)
{
    CustomText text = makeText(1);
    text.needsContentUpload = true;
    text.profileId = QStringLiteral("kid");
    writeIndex({text}, QJsonDocument::Compact);
    const QByteArray before = indexBytes();
    store().loadIfNeeded();
    // A copy of the entry as the upload would have seen it. Its stamps are what the later
    // acknowledgements send back.
    const CustomText stored = *store().entryIncludingDeleted(idFor(1));
    const auto acknowledge = [&](const QString& id, const cloud::VersionStamp& name, const cloud::VersionStamp& words,
                                 bool deleted) { store().markContentUploaded(id, name, words, deleted); };

    // Unknown ids and stale versions change and write nothing (a save would
    // rewrite the compact file indented).
    acknowledge(idFor(9), stored.nameStamp, stored.wordsStamp, false);
    // Each of the next three calls is wrong in one respect: a name stamp one step older, the right
    // time from another device, and matching stamps that report a deletion for a text that is
    // alive.
    acknowledge(idFor(1), {stored.nameStamp.at - 1, stored.nameStamp.device}, stored.wordsStamp, false);
    acknowledge(idFor(1), stored.nameStamp, {stored.wordsStamp.at, QStringLiteral("other")}, false);
    acknowledge(idFor(1), stored.nameStamp, stored.wordsStamp, true);
    EXPECT_EQ(indexBytes(), before);
    EXPECT_TRUE(store().entryIncludingDeleted(idFor(1))->needsContentUpload);

    // Renamed while the upload ran: the acknowledgement is stale.
    clock.advance(5);
    // Only the name's stamp moves on, so the old pair of stamps no longer matches and the flag has
    // to survive. Clearing it here would leave the new name on this device alone.
    store().setName(idFor(1), true, true, QStringLiteral("New name"));
    acknowledge(idFor(1), stored.nameStamp, stored.wordsStamp, false);
    EXPECT_TRUE(store().entryIncludingDeleted(idFor(1))->needsContentUpload);

    const CustomText renamed = *store().entryIncludingDeleted(idFor(1));
    EXPECT_GT(renamed.nameStamp, stored.nameStamp);
    EXPECT_EQ(renamed.wordsStamp, stored.wordsStamp) << "a rename leaves the words' stamp";
    // Now both stamps and the deletion state agree with the entry, which is what it takes to clear
    // the flag.
    acknowledge(idFor(1), renamed.nameStamp, renamed.wordsStamp, false);
    EXPECT_FALSE(store().entryIncludingDeleted(idFor(1))->needsContentUpload);
    // A missing key also reads as false, so this holds whether the store writes the flag as false
    // or leaves it out.
    EXPECT_FALSE(indexArray().at(0).toObject().value(QStringLiteral("needsContentUpload")).toBool());
}

// A position counts as the uploaded one when its cursor date, its remember setting and its last
// use all match. The cursor index is not passed at all, so a move is noticed through its date.
TEST_F(CustomTextCloudHooks, PositionAcknowledgementComparesTheThreeVersionFields)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> cursorUpdatedAt;  // acknowledged values
        bool rememberPosition;
        std::optional<QDateTime> lastUsedAt;
        bool cleared;
    };
    const QDateTime cursorAt = at(kStart + 10);
    const QDateTime usedAt = at(kStart + 20);
    // Every row after the first changes one value, so each field is shown to block the
    // acknowledgement by itself.
    const Case cases[] = {
        {"same values", cursorAt, true, usedAt, true},
        {"cursor moved since", at(kStart + 9), true, usedAt, false},
        {"record had no cursor date", std::nullopt, true, usedAt, false},
        {"start mode changed since", cursorAt, false, usedAt, false},
        {"used since", cursorAt, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        CustomText text = makeText(1);
        text.needsPositionUpload = true;
        text.cursorIndex = 12;
        text.cursorUpdatedAt = cursorAt;
        text.lastUsedAt = usedAt;
        // The compact form makes any save visible, since the store writes the index indented.
        writeIndex({text}, QJsonDocument::Compact);
        const QByteArray before = indexBytes();
        store().markPositionUploaded(idFor(1), c.cursorUpdatedAt, c.rememberPosition, c.lastUsedAt);
        EXPECT_EQ(store().entryIncludingDeleted(idFor(1))->needsPositionUpload, !c.cleared);
        // The file must change exactly when the flag is cleared; a stale acknowledgement may not
        // even cause a save.
        EXPECT_EQ(indexBytes() == before, !c.cleared);
    }

    // Absent equals absent.
    startOver();
    CustomText fresh = makeText(1);
    fresh.needsPositionUpload = true;
    writeIndex({fresh});
    // These values would match text 1, so the only reason its flag stays on is the unknown id. The
    // same call with the right id then clears it.
    store().markPositionUploaded(idFor(9), std::nullopt, true, std::nullopt);
    EXPECT_TRUE(store().entryIncludingDeleted(idFor(1))->needsPositionUpload);
    store().markPositionUploaded(idFor(1), std::nullopt, true, std::nullopt);
    EXPECT_FALSE(store().entryIncludingDeleted(idFor(1))->needsPositionUpload);
}

TEST_F(CustomTextCloudHooks, InboundContentKeepsTheLocalReadingState)
{
    // 500 words, at word 400: the position is cut to the fetched count, and
    // keeps the word it was made at for words long enough again.
    CustomText local = makeText(1, 3, 500);
    local.cursorIndex = 400;
    local.cursorUpdatedAt = at(kStart - 50);
    local.startModeRaw = QStringLiteral("beginning");
    local.rememberPosition = false;
    local.lastUsedAt = at(kStart - 40);
    local.needsPositionUpload = true;
    writeIndex({makeText(2, 1), local, makeText(3, 5)});
    // 500 words, to agree with the count in the index entry.
    const QByteArray oldWords = QByteArrayLiteral(" old").repeated(500);
    writeBytes(filePath(idFor(1) + ".txt"), oldWords);
    const QStringList filesBefore = filesStartingWith(QStringLiteral("custom_"));

    CustomText incoming = makeText(1, 0, 250);
    incoming.name = QStringLiteral("From the cloud");
    incoming.updatedAt = at(kStart + 100);
    // 83 x 3 + 1 = 250 words, the count the incoming entry claims.
    const QString cloudWords = QStringLiteral("cloud words here ").repeated(83) + QStringLiteral("end");
    store().applyRemoteContent(incoming, cloudWords);

    // Starting from the incoming entry says what the cloud decides: name, order, count and dates
    // of the content. The lines below put back what belongs to this device, namely the reading
    // position, start mode, last use and the pending position upload.
    CustomText expected = incoming;
    // Word 400 does not exist in 250 words, so the cursor stops at 250 while the position index
    // remembers 400.
    expected.cursorIndex = 250;
    expected.positionIndex = 400;
    // The digest is taken from the fetched words, not copied from the incoming entry.
    expected.wordsDigest = CustomText::digestOfWords(cloudWords.toUtf8());
    expected.cursorUpdatedAt = local.cursorUpdatedAt;
    expected.startModeRaw = local.startModeRaw;
    expected.rememberPosition = false;
    expected.lastUsedAt = local.lastUsedAt;
    expected.needsPositionUpload = true;
    expected.needsContentUpload = false;
    expected.userModified = true;
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);
    EXPECT_EQ(entryIds(), QStringList({idFor(1), idFor(2), idFor(3)}));  // sorted by its new order
    // The .txt file still holds the old words at this point, so the store has to answer from the
    // words it was handed.
    EXPECT_EQ(store().cleanedText(idFor(1)), cloudWords);
    EXPECT_EQ(store().tokens(idFor(1))->size(), 250);
    EXPECT_EQ(filesStartingWith(QStringLiteral("custom_")), filesBefore);  // the service writes the files
    EXPECT_EQ(readBytes(filePath(idFor(1) + ".txt")), oldWords);
    EXPECT_EQ(indexIds(), entryIds());
    // The position flag is still on, but taking in remote content does not itself ask for an
    // upload.
    deliverQueued();
    EXPECT_TRUE(hooks.calls.isEmpty());
}

TEST_F(CustomTextCloudHooks, InboundContentForAnUnknownTextIsAddedAtItsOrder)
{
    writeIndex({makeText(2, 0), makeText(3, 2)});
    CustomText incoming = makeText(1, 1, 10);
    // The incoming entry carries a cursor past its ten words and both upload flags. For a new text
    // the cursor is cut to 10 and the flags are dropped, because there is no local state that
    // would need to go up.
    incoming.cursorIndex = 30;
    incoming.needsPositionUpload = true;
    incoming.needsContentUpload = true;
    store().applyRemoteContent(incoming, QStringLiteral("one two three four five six seven eight nine ten"));

    const CustomText added = *store().entryIncludingDeleted(idFor(1));
    // Its order of 1 puts it between the texts with orders 0 and 2, not at the end.
    EXPECT_EQ(entryIds(), QStringList({idFor(2), idFor(1), idFor(3)}));
    EXPECT_EQ(added.cursorIndex, 10);
    EXPECT_FALSE(added.needsPositionUpload);
    EXPECT_FALSE(added.needsContentUpload);
    EXPECT_TRUE(added.userModified);
    EXPECT_EQ(indexIds(), entryIds());
}

TEST_F(CustomTextCloudHooks, InboundDeletionOfALiveText)
{
    CustomText text = makeText(1, 0, 1);  // its one word
    text.needsContentUpload = true;
    text.needsPositionUpload = true;
    writeIndex({text});
    writeBytes(filePath(idFor(1) + ".txt"), "cleaned");
    writeBytes(filePath(idFor(1) + ".raw.txt"), "raw");
    // Reading the words first puts them in the cache; without this, the later check that they are
    // gone would prove nothing about it.
    ASSERT_EQ(store().cleanedText(idFor(1)), QStringLiteral("cleaned"));

    const QDateTime deletedAt = at(kStart + 300);
    // The clock is set past the deletion date, so an entry stamped with the local time instead of
    // the given one would fail the comparison.
    clock.advance(600);
    store().applyRemoteDeletion(idFor(1), deletedAt, QStringLiteral("ignored name"));
    // What a deletion keeps: the name it had here.
    CustomText expected = text.asDeletion(deletedAt);
    // The deletion came from the cloud, so it must not go back up, even though the text had a
    // content upload waiting.
    expected.needsContentUpload = false;
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);
    EXPECT_EQ(store().textName(idFor(1)), text.name);
    EXPECT_TRUE(filesStartingWith(idFor(1)).isEmpty());
    EXPECT_EQ(store().cleanedText(idFor(1)), std::nullopt);  // the cache went too
    EXPECT_TRUE(store().visibleEntries().isEmpty());

    // A second deletion changes nothing, not even the file.
    const QByteArray saved = indexBytes();
    // A later date does not move the first one: the tombstone keeps kStart + 300.
    store().applyRemoteDeletion(idFor(1), at(kStart + 900));
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);
    EXPECT_EQ(indexBytes(), saved);
}

TEST_F(CustomTextCloudHooks, InboundDeletionOfAnUnknownTextLeavesATombstone)
{
    // With another profile active, the tombstones below must still land in "default" and not in
    // the active one.
    store().setActiveProfileId(QStringLiteral("kid"));
    const QDateTime deletedAt = at(kStart - 3600);
    store().applyRemoteDeletion(idFor(1), deletedAt);
    // The name is used only because this device has none of its own for the text; for a text it
    // knows, the local name wins.
    store().applyRemoteDeletion(idFor(2), deletedAt, QStringLiteral("Notes"));

    // A deletion of the id alone: it knows no name of the text.
    CustomText unknown;
    unknown.id = idFor(1);
    CustomText expected = unknown.asDeletion(deletedAt);
    expected.needsContentUpload = false;
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);
    EXPECT_EQ(store().textName(idFor(1)), std::nullopt);
    EXPECT_EQ(store().entryIncludingDeleted(idFor(2))->name, QStringLiteral("Notes"));
    EXPECT_EQ(store().entryIncludingDeleted(idFor(2))->profileId, QStringLiteral("default"));
    EXPECT_TRUE(store().visibleEntries().isEmpty());

    const QByteArray saved = indexBytes();
    // Neither the later date nor the name now offered is taken over, since a tombstone is already
    // there.
    store().applyRemoteDeletion(idFor(1), at(kStart), QStringLiteral("Other"));
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);
    EXPECT_EQ(indexBytes(), saved);
    destroyStore();
    store().loadIfNeeded();
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);
}

TEST_F(CustomTextCloudHooks, InboundPositionIsClampedAndTakenWhole)
{
    struct Case {
        qint64 cursor;
        qint64 stored;
    };
    // A cursor of -3 becomes 0 and 9,999 becomes 500, the word count, while 120 fits and stays.
    for (const Case& c : {Case{-3, 0}, Case{9'999, 500}, Case{120, 120}}) {
        SCOPED_TRACE(c.cursor);
        startOver();
        CustomText text = makeText(1, 0, 500);
        text.cursorUpdatedAt = at(kStart - 10);
        text.startModeRaw = QStringLiteral("random");
        text.rememberPosition = false;
        text.lastUsedAt = at(kStart - 5);
        text.needsPositionUpload = true;
        writeIndex({text, makeText(2, 1)});

        // Start mode, remember setting and last use are left at the struct's defaults, and the
        // store has to take those too instead of mixing them with local values.
        CustomTextCloudCodec::InboundPosition position;
        position.textId = idFor(1);
        position.cursorIndex = c.cursor;
        position.cursorUpdatedAt = at(kStart + 7);
        store().applyRemotePosition(position);

        CustomText expected = text;
        expected.cursorIndex = c.stored;
        // The position as its version made it, where the words cut it.
        if (c.cursor > c.stored)
            expected.positionIndex = c.cursor;
        expected.cursorUpdatedAt = position.cursorUpdatedAt;
        expected.startModeRaw = std::nullopt;  // absent in the record clears it
        expected.rememberPosition = true;
        expected.lastUsedAt = std::nullopt;
        // The local position was waiting to go up, but it has just been replaced, so there is
        // nothing left to send.
        expected.needsPositionUpload = false;
        expected.userModified = true;
        EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);  // updatedAt untouched
        EXPECT_EQ(entryIds(), QStringList({idFor(1), idFor(2)}));
        // Comparing the full entry again after a fresh load shows that the uncut position index is
        // saved as well.
        destroyStore();
        store().loadIfNeeded();
        EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);
    }
}

TEST_F(CustomTextCloudHooks, InboundPositionForUnknownOrDeletedTextsIsIgnored)
{
    CustomText written = makeText(1);
    written.deletedAt = clock.nowDate();
    writeIndex({written}, QJsonDocument::Compact);
    // Loading reduces a deleted entry to what a deletion keeps, so the expected value is that form
    // and not the entry as it was written.
    const CustomText deleted = written.asDeletion(*written.deletedAt);
    const QByteArray before = indexBytes();
    for (const QString& id : {idFor(1), idFor(9)}) {
        CustomTextCloudCodec::InboundPosition position;
        position.textId = id;
        position.cursorIndex = 5;
        position.cursorUpdatedAt = clock.nowDate();
        store().applyRemotePosition(position);
    }
    EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), deleted);
    // The bytes were taken before the store first loaded, so this also shows that loading a
    // tombstone does not rewrite the file.
    EXPECT_EQ(indexBytes(), before);
}

TEST_F(CustomTextCloudHooks, SetLanguageCodeIsAFieldUpdate)
{
    struct Case {
        bool touch;
        bool userChange;
    };
    // The two switches are independent: the first moves the stamps and the date, the second marks
    // the text as changed by the user. The content flag is set in all four combinations.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "touch " << c.touch << " user " << c.userChange);
        startOver();
        CustomText text = makeText(1);
        text.languageCode = QStringLiteral("en");
        writeIndex({text});
        // Moves the time away from the entry's own dates, so that a touched entry can be told from
        // an untouched one.
        clock.advance(30);
        store().setLanguageCode(idFor(1), c.touch, c.userChange, QStringLiteral("nl"));
        CustomText expected = text;
        expected.languageCode = QStringLiteral("nl");
        expected.needsContentUpload = true;
        if (c.touch) {
            // The language goes with the words.
            expected.wordsBasis.prepend(expected.wordsStamp);
            expected.wordsStamp = {clock.nowDate().toMSecsSinceEpoch(), {}};
            expected.updatedAt = clock.nowDate();
        }
        expected.userModified = c.userChange;
        EXPECT_EQ(store().entryIncludingDeleted(idFor(1)), expected);

        // No value is a real setting here: it clears the language, and the cleared state has to
        // survive a reload.
        store().setLanguageCode(idFor(1), c.touch, c.userChange, std::nullopt);
        EXPECT_EQ(store().entryIncludingDeleted(idFor(1))->languageCode, std::nullopt);
        destroyStore();
        store().loadIfNeeded();
        EXPECT_EQ(store().entryIncludingDeleted(idFor(1))->languageCode, std::nullopt);
    }

    const QByteArray saved = indexBytes();
    store().setLanguageCode(idFor(9), true, true, QStringLiteral("de"));
    EXPECT_EQ(indexBytes(), saved);
    deliverQueued();
    EXPECT_TRUE(hooks.calls.isEmpty());  // the caller queues the upload
}

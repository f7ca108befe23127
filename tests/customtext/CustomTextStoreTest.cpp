/*
 * Exercises CustomTextStore against real files in the fixture's folder: loading and saving
 * index.json, setting unusable data aside, background loading, visibility, text and token caches,
 * and the editing lock. A test usually writes files first, then drives the store and compares its
 * entries with the bytes on disk. Background results and deferred requests arrive when
 * deliverQueued() runs, so the point of that call decides which state a test sees. The shared
 * thread is that data on disk must survive: what cannot be read is moved away, and a save must not
 * replace an index that has not been dealt with. The last test checks how AppViewModel uses the
 * store when it restores a selection.
 */
#include "StoreFixture.h"
#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextCleaner.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/SourcePaths.h"

#include <QSignalSpy>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kCategory = QStringLiteral("com.tavlo.CustomTextStore");

}  // namespace

using CustomTextStoreTest = StoreFixture;

TEST_F(CustomTextStoreTest, NoIndexGivesAnEmptyLibraryQuietly)
{
    LogCapture log;
    // The spy and the log capture must exist before the load, or the single signal and any log
    // line would be missed.
    QSignalSpy loaded(&store(), &CustomTextStore::isLoadedChanged);
    store().loadIfNeeded();
    EXPECT_TRUE(store().isLoaded());
    EXPECT_TRUE(store().entries().isEmpty());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(log.lines(kCategory).isEmpty());
    // The prefix also covers files set aside, so this shows that loading an empty library neither
    // creates an index nor leaves a damaged or rejected copy.
    EXPECT_TRUE(filesStartingWith(QStringLiteral("index.json")).isEmpty());
}

TEST_F(CustomTextStoreTest, UnreadableRecordsAreLeftOutAndKeptAside)
{
    const QByteArray good1 = QJsonDocument(makeText(1).toJson()).toJson(QJsonDocument::Compact);
    const QByteArray good3 = QJsonDocument(makeText(3).toJson()).toJson(QJsonDocument::Compact);
    const QByteArray badId = R"({"id": "custom_not-a-uuid", "name": "Bad id"})";
    const QByteArray badOrder = R"({"id": ")" + idFor(2).toUtf8() + R"(", "name": "Bad order", "order": "3"})";
    // Three unusable elements sit between two good ones: an id of the wrong form, an order of the
    // wrong kind, and 17, which is not an object at all. The good records on both sides must
    // survive.
    writeBytes(indexPath(), "[" + good1 + "," + badId + "," + badOrder + ", 17," + good3 + "]");

    LogCapture log;
    store().loadIfNeeded();
    EXPECT_EQ(entryIds(), (QStringList{idFor(1), idFor(3)}));

    const QStringList rejected = filesStartingWith(QStringLiteral("index.json.rejected-"));
    // The suffix is the test clock's time in UTC, 2023-11-14 22:13:20, which makes the file name
    // predictable.
    ASSERT_EQ(rejected, QStringList{QStringLiteral("index.json.rejected-20231114-221320")});
    const QJsonArray kept = QJsonDocument::fromJson(readBytes(filePath(rejected.first()))).array();
    // The rejected elements are kept with their content and in their order, including the bare
    // number, so nothing from the old index is lost.
    EXPECT_EQ(kept,
              (QJsonArray{QJsonDocument::fromJson(badId).object(), QJsonDocument::fromJson(badOrder).object(), 17}));
    // One warning covers the whole load, not one for each rejected record.
    ASSERT_EQ(log.lines(kCategory).size(), 1);
    EXPECT_EQ(log.lines(kCategory).first().type, QtWarningMsg);

    // With the rejected records stored elsewhere, saving is allowed again and writes the good ones
    // alone.
    store().saveIndex();
    EXPECT_EQ(indexIds(), (QStringList{idFor(1), idFor(3)}));
}

TEST_F(CustomTextStoreTest, AnUnusableIndexIsSetAsideAndNeverOverwritten)
{
    // Three ways for the whole file to be unusable: JSON that breaks off, valid JSON whose top
    // level is an object and not an array, and bytes that are not text.
    const QByteArray cases[] = {"[{\"id\": ", "{\"id\": \"x\"}", "\xFF\xFE"};
    for (const QByteArray& damaged : cases) {
        SCOPED_TRACE(damaged.constData());
        startOver();
        writeBytes(indexPath(), damaged);
        // A file set aside in this same second earlier keeps its name.
        writeBytes(filePath(QStringLiteral("index.json.damaged-20231114-221320")), "older");

        LogCapture log;
        store().loadIfNeeded();
        EXPECT_TRUE(store().entries().isEmpty());
        // The file is moved, not copied, which frees the index path for the next save.
        EXPECT_FALSE(QFileInfo::exists(indexPath()));
        EXPECT_EQ(readBytes(filePath(QStringLiteral("index.json.damaged-20231114-221320"))), "older");
        // The plain name is taken by the older file, so a counter is added. Replacing that file
        // would lose what an earlier load had saved.
        EXPECT_EQ(readBytes(filePath(QStringLiteral("index.json.damaged-20231114-221320-2"))), damaged);

        // Creating a text saves the index at once. The new file must hold just this text and leave
        // the damaged copy as it was.
        const CustomText created = store().createEmptyText();
        EXPECT_EQ(indexIds(), QStringList{created.id});
        EXPECT_EQ(readBytes(filePath(QStringLiteral("index.json.damaged-20231114-221320-2"))), damaged);
        EXPECT_FALSE(log.lines(kCategory).isEmpty());
    }
}

TEST_F(CustomTextStoreTest, WhatCannotBeSetAsideBlocksSavesUntilALoadSucceeds)
{
    const QByteArray badRecord = R"([{"id": ")" + idFor(1).toUtf8() + R"(", "name": 5}])";
    // Both routes to setting something aside are covered: a file that is damaged as a whole, and a
    // readable array with a rejected record, whose name is a number.
    const QByteArray cases[] = {"not json", badRecord};
    for (const QByteArray& unusable : cases) {
        SCOPED_TRACE(unusable.constData());
        startOver();
        writeBytes(indexPath(), unusable);
        LogCapture log;
        {
            ReadOnlyFolder readOnly(folder());
            // Some accounts can write despite the folder's permissions. Setting the file aside
            // would then succeed, and the test would have nothing to check.
            if (!readOnly.effective())
                GTEST_SKIP() << "this environment writes into read-only folders";
            store().loadIfNeeded();
        }
        // The load could not move or copy anything, so the original must still be in place, byte
        // for byte.
        EXPECT_EQ(indexBytes(), unusable);

        // Writable again, but the file is still in the way.
        store().createEmptyText();
        // createEmptyText() already tried to save. This explicit save must be refused as well,
        // since either one would overwrite the sole copy of the unusable data.
        store().saveIndex();
        EXPECT_EQ(indexBytes(), unusable);
        EXPECT_TRUE(log.contains(kCategory,
                                 QStringLiteral("index.json save refused: an unusable index could not be set aside")));

        // With the folder writable, this load can set the file aside, which lifts the block. It
        // also replaces the entries in memory, so the text created while saves were refused is
        // gone and the index below holds just the new one.
        store().reload();
        EXPECT_TRUE(store().entries().isEmpty());
        const CustomText created = store().createEmptyText();
        EXPECT_EQ(indexIds(), QStringList{created.id});
    }
}

TEST_F(CustomTextStoreTest, AFailedSaveIsLoggedAndTheNextSaveWritesEverything)
{
    writeIndex({makeText(1)});
    const QByteArray before = indexBytes();
    store().loadIfNeeded();
    LogCapture log;
    {
        ReadOnlyFolder readOnly(folder());
        if (!readOnly.effective())
            GTEST_SKIP() << "this environment writes into read-only folders";
        // rename() saves by itself, and that save fails here. The new name must stay in memory
        // although the file keeps the old one.
        store().rename(idFor(1), QStringLiteral("Renamed"));
    }
    EXPECT_EQ(indexBytes(), before);
    EXPECT_EQ(store().textName(idFor(1)), QStringLiteral("Renamed"));
    const auto lines = log.lines(kCategory);
    // Exactly one critical line, so a failed save is neither silent nor reported twice.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().type, QtCriticalMsg);
    EXPECT_TRUE(lines.first().message.startsWith(QStringLiteral("index.json save failed: ")));

    // A failed save does not block later ones, unlike an index that could not be set aside. Each
    // save writes the entries as they are in memory, so the rename need not be repeated.
    store().saveIndex();
    EXPECT_EQ(indexArray().at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Renamed"));
}

// Dates keep their milliseconds when they have any (the rename's stamp), and
// whole seconds are written as before.
TEST_F(CustomTextStoreTest, GoldenIndexHasSortedKeysMillisecondDatesAndNoAbsentOptionals)
{
    CustomText plain = makeText(1, 0, 120);
    CustomText full = makeText(2, 1, 80);
    // Non-ASCII letters and quotation marks show how strings are encoded and escaped in the file.
    full.name = QStringLiteral("Ünïcode \"quoted\"");
    full.languageCode = QStringLiteral("de");
    full.startModeRaw = QStringLiteral("random");
    full.rememberPosition = false;
    full.cursorIndex = 7;
    full.byteSize = 4096;
    full.lastUsedAt = clock.nowDate().addSecs(60);
    full.cursorUpdatedAt = clock.nowDate().addSecs(30);
    full.cleanup.removeHeadings = true;
    full.cleanup.maxWords = 500;
    full.profileId = QStringLiteral("kid");
    full.isSample = true;
    full.userModified = true;
    // A deletion keeps its id, date and name, and its flag while it is set.
    CustomText gone = makeText(3, 2, 10);
    gone.deletedAt = clock.nowDate().addSecs(120);
    gone.needsContentUpload = true;
    // The full record comes first in the file although its order is 1. After loading, the plain
    // one with order 0 leads, which is why entries().first() below is the renamed text.
    writeIndex({full, plain, gone}, QJsonDocument::Compact);

    // The rename's updatedAt has a fraction in memory; it comes after every
    // date the library holds (the deletion's, two minutes on).
    clock.set(kStart + 180.75);
    // First use of the store in this test: rename() has to load the index before it can change and
    // save it.
    store().rename(idFor(1), QStringLiteral("Plain"));
    EXPECT_EQ(store().entries().first().updatedAt.time().msec(), 750);
    // The whole file is compared, so a change in key order, indentation, date format or escaping
    // fails here. Going through QString keeps the differing text readable in the failure message.
    EXPECT_EQ(QString::fromUtf8(indexBytes()),
              QString::fromUtf8(readBytes(test::dataPath(QStringLiteral("golden-index.json")))));
}

TEST_F(CustomTextStoreTest, ATextCreatedDuringABackgroundLoadIsKeptWithTheFilesTexts)
{
    writeIndex({makeText(1, 0), makeText(2, 1)});
    store().loadInBackground();
    // isLoaded() is already true while the result is still on its way, so it does not mean that
    // the file's entries have been merged.
    EXPECT_TRUE(store().isLoaded());
    // Creating a text needs the file's entries, so it completes the load first. The orders 0 and 1
    // are taken, hence the new text gets 2.
    const CustomText created = store().createEmptyText();
    EXPECT_EQ(entryIds(), (QStringList{idFor(1), idFor(2), created.id}));
    EXPECT_EQ(created.order, 2);
    deliverQueued();  // the late background result changes nothing
    EXPECT_EQ(entryIds(), (QStringList{idFor(1), idFor(2), created.id}));
    EXPECT_EQ(indexIds(), (QStringList{idFor(1), idFor(2), created.id}));
}

TEST_F(CustomTextStoreTest, ASaveDuringABackgroundLoadWaitsForTheMerge)
{
    writeIndex({makeText(1)}, QJsonDocument::Compact);
    const QByteArray before = indexBytes();
    QSignalSpy changed(&store(), &CustomTextStore::entriesChanged);
    store().loadInBackground();
    // Nothing has been merged yet, so writing now would replace the file with an empty library.
    // The save is remembered and carried out after the merge.
    store().saveIndex();
    EXPECT_EQ(indexBytes(), before);
    EXPECT_TRUE(store().entries().isEmpty());
    deliverQueued();
    EXPECT_EQ(entryIds(), QStringList{idFor(1)});
    EXPECT_GE(changed.count(), 1);
    // The fixture wrote the file in compact form and the store formats it differently, so changed
    // bytes prove that the deferred save took place even though the library is the same.
    EXPECT_NE(indexBytes(), before);
    EXPECT_EQ(indexIds(), QStringList{idFor(1)});
}

TEST_F(CustomTextStoreTest, LoadingBlockingWhileABackgroundLoadRunsGivesTheWholeLibrary)
{
    writeIndex({makeText(1), makeText(2)});
    store().loadInBackground();
    // The blocking load must not return early because another one is under way. The late result
    // delivered below must then not add the same texts a second time.
    store().loadIfNeeded();
    EXPECT_EQ(entryIds(), (QStringList{idFor(1), idFor(2)}));
    deliverQueued();
    EXPECT_EQ(entryIds(), (QStringList{idFor(1), idFor(2)}));
}

TEST_F(CustomTextStoreTest, AStoreGoneBeforeItsBackgroundReadEndsDropsTheResult)
{
    writeIndex({makeText(1)}, QJsonDocument::Compact);
    const QByteArray before = indexBytes();
    store().loadInBackground();
    store().saveIndex();  // deferred until the merge, which never comes
    destroyStore();
    // The result arrives when there is no store to receive it. It has to be dropped, and the
    // deferred save with it, so the file stays unchanged.
    deliverQueued();
    EXPECT_EQ(indexBytes(), before);
}

TEST_F(CustomTextStoreTest, EqualOrdersSortByCreationThenKeepFileOrder)
{
    CustomText late = makeText(1, 0);
    late.createdAt = clock.nowDate().addSecs(5);
    CustomText first = makeText(2, 0);
    CustomText second = makeText(3, 0);
    CustomText last = makeText(4, 1);
    last.createdAt = clock.nowDate().addSecs(-100);
    // The expected sequence is 2, 3, 1, 4. Text 4 was created earliest, but its order of 1 puts it
    // last; among the rest, 1 is five seconds younger; 2 and 3 tie on both, so their place in the
    // file decides, which needs a stable sort.
    writeIndex({last, late, first, second});
    store().loadIfNeeded();
    EXPECT_EQ(entryIds(), (QStringList{idFor(2), idFor(3), idFor(1), idFor(4)}));
}

TEST_F(CustomTextStoreTest, TombstonesAndOtherProfilesAreNamedButNotVisible)
{
    CustomText deleted = makeText(1);
    deleted.deletedAt = clock.nowDate();
    CustomText other = makeText(2);
    other.profileId = QStringLiteral("kid");
    CustomText short49 = makeText(3, 0, 49);
    CustomText long50 = makeText(4, 0, 50);
    writeIndex({deleted, other, short49, long50});
    store().loadIfNeeded();

    // Deleted texts and those of another profile cannot be opened or counted, but their names
    // still resolve for places that refer to them by id.
    for (const QString& id : {idFor(1), idFor(2)}) {
        EXPECT_EQ(store().entry(id), std::nullopt);
        EXPECT_EQ(store().entryWordCount(id), std::nullopt);
        EXPECT_TRUE(store().textName(id).has_value());
    }
    EXPECT_EQ(store().textName(idFor(9)), std::nullopt);
    EXPECT_EQ(store().entry(idFor(3))->name, short49.name);
    EXPECT_EQ(store().visibleEntries().size(), 2);
    deliverQueued();  // offered once their words are counted
    // Both short49 and long50 are visible, but practice requires at least 50 words, so just the
    // second is offered.
    ASSERT_EQ(store().practiceSources().size(), 1);
    EXPECT_EQ(store().practiceSources().first().id, idFor(4));

    QSignalSpy profile(&store(), &CustomTextStore::activeProfileIdChanged);
    store().setActiveProfileId(QStringLiteral("kid"));
    // Setting the same profile again must not emit a second change signal.
    store().setActiveProfileId(QStringLiteral("kid"));
    EXPECT_EQ(profile.count(), 1);
    EXPECT_EQ(store().entry(idFor(2))->id, idFor(2));
    EXPECT_EQ(store().entry(idFor(3)), std::nullopt);
}

TEST_F(CustomTextStoreTest, CleanedTextsMustBeStrictUtf8AndFailuresCacheNothing)
{
    writeIndex({makeText(1)});
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> expected;
    };
    // Decoding must fail as a whole instead of putting in replacement characters. The last three
    // cases are a lead byte without its continuation, a character encoded in more bytes than
    // needed, and a surrogate code point, which UTF-8 does not allow.
    const Case cases[] = {
        {"valid", "h\xC3\xA9llo", QStringLiteral("h\u00E9llo")},
        {"invalid byte", "h\xFFllo", std::nullopt},
        {"cut final sequence", "h\xC3", std::nullopt},
        {"overlong", "\xC0\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
    };
    const QString path = filePath(idFor(1) + QStringLiteral(".txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case cached; otherwise a valid text would be returned again in
        // place of the new bytes.
        store().reload();
        writeBytes(path, c.bytes);
        EXPECT_EQ(store().cleanedText(idFor(1)), c.expected);
        EXPECT_EQ(store().tokens(idFor(1)).has_value(), c.expected.has_value());
        writeBytes(path, "fixed");
        // The file has changed without a reload. A text that decoded is still served from the
        // cache, while a failure left nothing there, so the repaired file is read.
        EXPECT_EQ(store().cleanedText(idFor(1)), c.expected ? *c.expected : QStringLiteral("fixed"));
    }
    QFile::remove(path);
    store().reload();
    EXPECT_EQ(store().cleanedText(idFor(1)), std::nullopt);
    writeBytes(filePath(QStringLiteral("custom_x.txt")), "not a text id");
    // The file exists, so it is the form of the id that is refused here. The id becomes part of a
    // file name, and textFilePath() gives no path for one of the wrong form either.
    EXPECT_EQ(store().cleanedText(QStringLiteral("custom_x")), std::nullopt);
    EXPECT_EQ(store().textFilePath(QStringLiteral("custom_../") + idFor(1), CustomTextStore::TextFile::raw),
              std::nullopt);
}

TEST_F(CustomTextStoreTest, ReloadReadsAgainAndKeepsTheEditingLock)
{
    writeIndex({makeText(1)});
    const QString path = filePath(idFor(1) + QStringLiteral(".txt"));
    writeBytes(path, "one two");
    store().setEditingLockId(idFor(1));
    // Fills the text and token caches, so that the changes on disk below can show whether they are
    // still in use.
    EXPECT_EQ(store().tokens(idFor(1)), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

    writeBytes(path, "three");
    writeIndex({makeText(1), makeText(2)});
    EXPECT_EQ(store().cleanedText(idFor(1)), QStringLiteral("one two"));
    store().reload();
    EXPECT_EQ(store().cleanedText(idFor(1)), QStringLiteral("three"));
    EXPECT_EQ(store().tokens(idFor(1)), QStringList{QStringLiteral("three")});
    EXPECT_EQ(entryIds(), (QStringList{idFor(1), idFor(2)}));
    // The lock is not read from the files, so a reload has no reason to clear it, even while the
    // entries and caches are replaced.
    EXPECT_EQ(store().editingLockId(), idFor(1));
}

TEST_F(CustomTextStoreTest, TheTokenCacheHoldsOneText)
{
    writeBytes(filePath(idFor(1) + QStringLiteral(".txt")), "a b");
    writeBytes(filePath(idFor(2) + QStringLiteral(".txt")), "c");
    // Holding this copy keeps its data block alive. isSharedWith() can then tell a cached list,
    // which shares the block, from one with equal words that was split again.
    const QStringList a = *store().tokens(idFor(1));
    EXPECT_TRUE(store().tokens(idFor(1))->isSharedWith(a));
    EXPECT_EQ(store().tokens(idFor(3)), std::nullopt);  // missing: the cache stays
    EXPECT_TRUE(store().tokens(idFor(1))->isSharedWith(a));

    // A successful read of another text takes the single slot, so text 1 has to be split again
    // below: equal words in a new block.
    EXPECT_EQ(store().tokens(idFor(2)), QStringList{QStringLiteral("c")});
    const QStringList again = *store().tokens(idFor(1));
    EXPECT_EQ(again, a);
    EXPECT_FALSE(again.isSharedWith(a));

    // Invalidation goes by id: naming a text that is not in the cache leaves the cached one alone.
    store().invalidateTokens(idFor(2));
    EXPECT_TRUE(store().tokens(idFor(1))->isSharedWith(again));
    store().invalidateTokens(idFor(1));
    EXPECT_FALSE(store().tokens(idFor(1))->isSharedWith(again));
}

TEST_F(CustomTextStoreTest, ReleasingTheEditingLockAsksForHeldBackContentAfterwards)
{
    store().setEditingLockId(idFor(1));
    // A release for a text that does not hold the lock must change nothing and ask for nothing.
    store().releaseEditingLock(idFor(2));
    deliverQueued();
    EXPECT_EQ(store().editingLockId(), idFor(1));
    EXPECT_TRUE(hooks.calls.isEmpty());

    store().releaseEditingLock(idFor(1));
    EXPECT_EQ(store().editingLockId(), std::nullopt);
    // The request is queued, not made within releaseEditingLock(), so the lock is already clear
    // when the hook is called.
    EXPECT_TRUE(hooks.calls.isEmpty());
    deliverQueued();
    EXPECT_EQ(hooks.requests(), QStringList{QStringLiteral("deferredContent ") + idFor(1)});
}

TEST_F(CustomTextStoreTest, ImportErrorMessages)
{
    using E = CustomTextStore::ImportError;
    EXPECT_EQ(E::tooLarge().message(), QStringLiteral("This text is larger than the 5 MB limit."));
    // Only the beginning is compared, so the rest of the wording can change. The 50 words match
    // the practice limit tested above.
    EXPECT_TRUE(E::emptyAfterCleaning().message().startsWith(
        QStringLiteral("After cleanup this text has fewer than 50 words")));
}

TEST_F(CustomTextStoreTest, AppViewModelKeepsOnlyAPractisableSelectedText)
{
    writeIndex({makeText(1, 0, 49), makeText(2, 1, 50)});
    // With 49 words the saved selection is given up for "en_200"; with 50 it is kept.
    const std::pair<QString, QString> cases[] = {{idFor(1), QStringLiteral("en_200")}, {idFor(2), idFor(2)}};
    for (const auto& [selected, expected] : cases) {
        SCOPED_TRACE(selected.toStdString());
        // Each round needs a store that has not loaded yet, or the isLoaded() check below would
        // prove nothing about the model.
        destroyStore();
        UserDefaults defaults;
        defaults.setBool(QStringLiteral("profile.default.hasAppliedFirstLaunchDefaults"), true);
        defaults.setString(QStringLiteral("profile.default.selectedWordSetId"), selected);
        // The model is given a pointer to the store, so it must not outlive it. Declared inside
        // the loop, it is gone before the next round destroys the store.
        AppViewModel model(defaults, {.customTexts = &store()});
        EXPECT_TRUE(store().isLoaded());
        EXPECT_EQ(model.selectedWordSetId(), expected);
    }
}

/*
 * Covers what a user does to the library: creating, renaming, editing, recleaning, reordering and
 * deleting texts. Each operation is expected to change the entry, save the index and text files,
 * and only then have its upload requested, which is why tests call deliverQueued before looking at
 * the hooks. The recorded calls include the index as it was on disk at that moment, so the order
 * of save and upload can be checked. Operations that are refused must leave the entries and files
 * as they were.
 */
#include "StoreFixture.h"
#include "customtext/CustomTextCleaner.h"

#include <QFileInfo>
#include <functional>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Sixty words in plain punctuation and single spaces. It is long enough for the language to be
// guessed, and cleaning gives it back unchanged, which the recleaning test relies on when it
// compares the file with this text.
const QString kEnglish60 = QStringLiteral(
    "The old lighthouse keeper climbed the narrow stairs every evening before the sun went down. He trimmed "
    "the wick, polished the great lens and watched the ships pass along the rocky coast. In winter the storms "
    "were fierce and the waves broke over the rocks, but the light never failed while he kept it burning through the "
    "long dark night.");

int wordCount(const QString& text)
{
    return CustomTextCleaner::tokenize(text).size();
}

// Fails when nothing is thrown as well as when the wrong import error is. An exception of another
// type is not caught here and ends the test.
void expectImportError(const std::function<void()>& operation, const CustomTextStore::ImportError& expected)
{
    try {
        operation();
        ADD_FAILURE() << "no error";
    } catch (const CustomTextStore::ImportError& error) {
        EXPECT_EQ(error, expected);
    }
}

}  // namespace

using CustomTextEditing = StoreFixture;

TEST_F(CustomTextEditing, CreatingTextsNamesThemInTurnAndUploadsAfterTheSave)
{
    // Other tests build their numbers on this count, so a change to the sample text or to the
    // tokenizer shows up here first.
    ASSERT_EQ(wordCount(kEnglish60), 60);
    QList<CustomText> created;
    for (int i = 0; i < 3; ++i)
        created.append(store().createEmptyText());
    EXPECT_TRUE(hooks.calls.isEmpty());  // queued behind the operation
    deliverQueued();

    const QString names[] = {QStringLiteral("Untitled Text"), QStringLiteral("Untitled Text 2"),
                             QStringLiteral("Untitled Text 3")};
    for (int i = 0; i < 3; ++i) {
        const CustomText& text = created[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(CustomTextStore::isValidTextId(text.id));
        // Upper-casing the whole id also changes its prefix, so the prefix is put back. The two
        // sides then agree only if everything after it was in capitals already.
        EXPECT_EQ(text.id, text.id.toUpper().replace(QStringLiteral("CUSTOM_"), QStringLiteral("custom_")));
        EXPECT_EQ(text.name, names[i]);
        EXPECT_EQ(text.order, i);
        EXPECT_EQ(text.createdAt, clock.nowDate());
        EXPECT_TRUE(text.needsContentUpload && text.needsPositionUpload && text.rememberPosition);
        EXPECT_FALSE(text.userModified);
        EXPECT_EQ(readBytes(filePath(text.id + QStringLiteral(".txt"))), QByteArray());
        EXPECT_TRUE(QFileInfo::exists(filePath(text.id + QStringLiteral(".raw.txt"))));
        // An empty text has words that are an empty string, which is different from having no
        // words to read.
        EXPECT_EQ(store().cleanedText(text.id), QString());
        EXPECT_EQ(store().entry(text.id), text);
        // Must stop the test on failure, because the next lines index into the list.
        ASSERT_EQ(hooks.calls.size(), 3);
        EXPECT_EQ(hooks.calls[i].request + hooks.calls[i].id, QStringLiteral("content") + text.id);
        // The id is already in the file when the upload is requested, so a sync that reads the
        // index will find the text.
        EXPECT_TRUE(hooks.calls[i].indexOnDisk.contains(text.id.toUtf8()));
    }
    EXPECT_EQ(indexIds().size(), 3);
}

TEST_F(CustomTextEditing, TheFiftiethVisibleTextIsTheLast)
{
    QList<CustomText> texts;
    for (int i = 1; i <= 49; ++i)
        texts.append(makeText(i, i));
    // Six entries that must not count toward the limit: the odd numbers are deleted and the even
    // ones belong to another profile.
    for (int i = 50; i <= 55; ++i) {
        CustomText hidden = makeText(i, i);
        if (i % 2)
            hidden.deletedAt = clock.nowDate();
        else
            hidden.profileId = QStringLiteral("kid");
        texts.append(hidden);
    }
    writeIndex(texts);
    const CustomText fiftieth = store().createEmptyText();
    // One more than 49, the highest visible order. The hidden texts reach 55 and do not push it
    // further.
    EXPECT_EQ(fiftieth.order, 50);
    const QByteArray before = indexBytes();
    expectImportError([&] { store().createEmptyText(); }, CustomTextStore::ImportError::libraryFull(50));
    EXPECT_EQ(indexBytes(), before);
    // 49 visible, 6 hidden and the one that was created; the refused call added nothing.
    EXPECT_EQ(store().entries().size(), 56);
}

TEST_F(CustomTextEditing, UniqueName)
{
    const QStringList inUse{QStringLiteral("Notes"), QStringLiteral("Notes 2"), QStringLiteral("Caf\u00E9"),
                            QStringLiteral("Untitled Text")};
    const QString long130 = QString(130, u'x');
    struct Case {
        QString proposed;
        QString expected;
    };
    // Endings are removed wherever they stand, in one pass: taking ".txt" out of "x.tx.txtt"
    // leaves "x.txt", which is not cut again. Their case matters, so "LOUD.TXT" stays. A name with
    // nothing left falls back to the untitled one and is numbered like any other. An accent typed
    // as two code points clashes with the composed form, yet the proposed spelling is kept. The
    // cut to 120 counts characters, so 120 accented pairs fit although they take 240 code units.
    const Case cases[] = {
        {QStringLiteral("Diary.txt"), QStringLiteral("Diary")},
        {QStringLiteral("a.md.rtf b.txt"), QStringLiteral("a b")},
        {QStringLiteral("x.tx.txtt"), QStringLiteral("x.txt")},
        {QStringLiteral("LOUD.TXT"), QStringLiteral("LOUD.TXT")},
        {QStringLiteral(" \n Diary \t"), QStringLiteral("Diary")},
        {QStringLiteral(".txt"), QStringLiteral("Untitled Text 2")},
        {QStringLiteral("Notes"), QStringLiteral("Notes 3")},
        {QStringLiteral("notes"), QStringLiteral("notes")},
        {QStringLiteral("Cafe\u0301"), QStringLiteral("Cafe\u0301 2")},
        {long130, QString(120, u'x')},
        {QStringLiteral("e\u0301").repeated(121), QStringLiteral("e\u0301").repeated(120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed.toStdString());
        EXPECT_EQ(CustomTextStore::uniqueName(c.proposed, inUse), c.expected);
    }
    const QString full(120, u'y');
    // The number is added after the cut, so a name may end up longer than the limit, here 122
    // characters.
    EXPECT_EQ(CustomTextStore::uniqueName(full, {full}), full + QStringLiteral(" 2"));
}

TEST_F(CustomTextEditing, RenameIsUniqueAmongTheOtherVisibleTextsOnly)
{
    CustomText a = makeText(1, 0);
    a.name = QStringLiteral("Alpha");
    CustomText b = makeText(2, 1);
    b.name = QStringLiteral("Beta");
    CustomText gone = makeText(3, 2);
    gone.name = QStringLiteral("Gone");
    gone.deletedAt = clock.nowDate();
    CustomText other = makeText(4, 3);
    other.name = QStringLiteral("Theirs");
    other.profileId = QStringLiteral("kid");
    writeIndex({a, b, gone, other});

    struct Case {
        QString newName;
        QString stored;
    };
    // The rows rename the same text one after another, so each starts from the name the row before
    // stored. Names of deleted texts and of another profile's texts are free to take.
    const Case cases[] = {
        {QStringLiteral("Beta"), QStringLiteral("Beta 2")},   {QStringLiteral("Gone"), QStringLiteral("Gone")},
        {QStringLiteral("Theirs"), QStringLiteral("Theirs")}, {QStringLiteral("Alpha"), QStringLiteral("Alpha")},
        {QStringLiteral("Book.txt"), QStringLiteral("Book")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName.toStdString());
        // Without a step in time, an unchanged date from the previous row would pass the check
        // below.
        clock.advance(10);
        store().rename(idFor(1), c.newName);
        const auto entry = store().entry(idFor(1));
        EXPECT_EQ(entry->name, c.stored);
        EXPECT_EQ(entry->updatedAt, clock.nowDate());
        EXPECT_TRUE(entry->userModified && entry->needsContentUpload);
        EXPECT_EQ(indexArray().at(0).toObject().value(QStringLiteral("name")).toString(), c.stored);
    }
    deliverQueued();
    EXPECT_EQ(hooks.calls.size(), 5);
}

TEST_F(CustomTextEditing, SavingAnEditedTextCountsWordsAndGuessesAMissingLanguage)
{
    CustomText unknown = makeText(1, 0, 100);
    unknown.cursorIndex = 40;
    // A value that no real file here would give, so that any attempt to recompute it during a save
    // would be noticed.
    unknown.byteSize = 999;
    CustomText german = makeText(2, 1, 100);
    german.languageCode = QStringLiteral("de");
    writeIndex({unknown, german});
    writeBytes(filePath(idFor(1) + QStringLiteral(".raw.txt")), "raw stays");
    // Its 100 words: the 60 of the edit, then 40 more the edit removes.
    writeBytes(filePath(idFor(1) + QStringLiteral(".txt")),
               (kEnglish60 + QStringLiteral(" more").repeated(40)).toUtf8());
    // Also brings the 100 words into memory, so the later count of 60 shows that a save replaces
    // them.
    ASSERT_EQ(store().tokens(idFor(1))->size(), 100);

    store().saveCleanedText(idFor(1), kEnglish60);
    store().saveCleanedText(idFor(2), kEnglish60);
    auto first = store().entry(idFor(1));
    EXPECT_EQ(first->languageCode, QStringLiteral("en"));
    EXPECT_EQ(first->wordCount, 60);
    // Word 40 still exists among 60, so the cursor stays.
    EXPECT_EQ(first->cursorIndex, 40);
    EXPECT_EQ(first->byteSize, 999);
    // The new words are English, but a language that is already set is not guessed again.
    EXPECT_EQ(store().entry(idFor(2))->languageCode, QStringLiteral("de"));
    EXPECT_EQ(readBytes(filePath(idFor(1) + QStringLiteral(".txt"))), kEnglish60.toUtf8());
    EXPECT_EQ(readBytes(filePath(idFor(1) + QStringLiteral(".raw.txt"))), "raw stays");
    EXPECT_EQ(store().tokens(idFor(1))->size(), 60);

    const QString tenWords = QStringLiteral("one two three four five six seven eight nine ten");
    store().saveCleanedText(idFor(1), tenWords);
    first = store().entry(idFor(1));
    EXPECT_EQ(first->wordCount, 10);
    // Forty is now past the end and is cut to the new count.
    EXPECT_EQ(first->cursorIndex, 10);
    store().saveCleanedText(idFor(1), tenWords, 12);  // the editor's own count wins
    EXPECT_EQ(store().entry(idFor(1))->wordCount, 12);

    // A short text on an entry without a language is not guessed.
    CustomText blank = makeText(3, 2, 0);
    writeIndex({blank});
    // The index was rewritten behind a store that is already loaded, so it has to be told to read
    // the file again.
    store().reload();
    store().saveCleanedText(idFor(3), QStringLiteral("Ein kurzer deutscher Satz."));
    EXPECT_EQ(store().entry(idFor(3))->languageCode, std::nullopt);
}

TEST_F(CustomTextEditing, RecleaningStartsFromTheRawFileAndFailsWithoutAChange)
{
    // At the end of the four words the editor left.
    CustomText text = makeText(1, 0, 4);
    text.cursorIndex = 4;
    writeIndex({text});
    const QString raw = QStringLiteral("CHAPTER ONE\n\n") + kEnglish60;
    writeBytes(filePath(idFor(1) + QStringLiteral(".raw.txt")), raw.toUtf8());
    writeBytes(filePath(idFor(1) + QStringLiteral(".txt")), "edited in the editor");
    store().loadIfNeeded();
    const QList<CustomText> before = store().entries();

    CustomTextCleanupOptions thirty;
    // Thirty words would be left, yet the store refuses them with the same error as an empty
    // result, so this error also covers texts that come out too short. The full 60 words are
    // accepted further down.
    thirty.maxWords = 30;
    expectImportError([&] { store().reclean(idFor(1), thirty); }, CustomTextStore::ImportError::emptyAfterCleaning());
    QFile::remove(filePath(idFor(1) + QStringLiteral(".raw.txt")));
    // A missing raw file is reported the same way as one that cannot be decoded.
    expectImportError([&] { store().reclean(idFor(1), {}); }, CustomTextStore::ImportError::unreadableEncoding());
    // The byte E9 opens a three-byte sequence in UTF-8, and a space cannot continue it, so the
    // file does not decode.
    writeBytes(filePath(idFor(1) + QStringLiteral(".raw.txt")), "caf\xE9 au lait");
    expectImportError([&] { store().reclean(idFor(1), {}); }, CustomTextStore::ImportError::unreadableEncoding());
    EXPECT_EQ(store().entries(), before);
    EXPECT_EQ(store().cleanedText(idFor(1)), QStringLiteral("edited in the editor"));

    // The raw file was removed and then spoiled above, so it is restored for the run that should
    // succeed.
    writeBytes(filePath(idFor(1) + QStringLiteral(".raw.txt")), raw.toUtf8());
    CustomTextCleanupOptions headingsOff;
    headingsOff.removeHeadings = true;
    clock.advance(5);
    store().reclean(idFor(1), headingsOff);
    const auto after = store().entry(idFor(1));
    EXPECT_EQ(after->cleanup, headingsOff);
    EXPECT_EQ(after->wordCount, 60);
    // The cursor stood after word 4 of 4. Keeping the number would leave it near the start of the
    // longer text, so it moves to the new end, 60 of 60.
    EXPECT_EQ(after->cursorIndex, 60);
    // Stamped now, just after the position that moved with the words.
    EXPECT_GE(after->updatedAt, clock.nowDate());
    EXPECT_LT(after->updatedAt, clock.nowDate().addMSecs(10));
    EXPECT_EQ(readBytes(filePath(idFor(1) + QStringLiteral(".txt"))), kEnglish60.toUtf8());
    deliverQueued();
    // The position followed the words to their end, and goes up too.
    EXPECT_EQ(hooks.requests(),
              (QStringList{QStringLiteral("position ") + idFor(1), QStringLiteral("content ") + idFor(1)}));
}

TEST_F(CustomTextEditing, ReorderMarksOnlyTextsWhoseRankChanged)
{
    struct Case {
        const char* name;
        QList<int> newOrder;  // text numbers
        QList<int> changed;
    };
    // What counts is the rank among the texts, not the stored number. Orders 10, 20, 30, 40 become
    // 0, 1, 2, 3 in the third row without marking anything. In the last row the unknown id still
    // takes up a place, so texts 2, 3 and 4 land on 2, 3 and 4 instead of 1, 2 and 3 and are
    // marked.
    const Case cases[] = {
        {"last to front", {4, 1, 2, 3}, {4, 1, 2, 3}},
        {"swap the first two", {2, 1, 3, 4}, {2, 1}},
        {"unchanged with gaps", {1, 2, 3, 4}, {}},
        {"unknown ids are skipped", {1, 9, 2, 3, 4}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store goes first, so that the next call loads the index written below instead of
        // keeping the previous row's entries.
        destroyStore();
        hooks.calls.clear();
        QList<CustomText> texts;
        for (int n = 1; n <= 4; ++n)
            texts.append(makeText(n, n * 10));
        // A sample text is marked as changed by the user when it moves, but it is never sent up.
        texts[2].isSample = true;  // text 3
        writeIndex(texts);
        clock.advance(60);

        QStringList ids;
        for (int n : c.newOrder)
            ids.append(idFor(n));
        store().reorder(ids);
        QStringList expectedUploads;
        for (int n : c.newOrder) {
            if (n == 9)
                continue;
            const CustomText text = *store().entry(idFor(n));
            SCOPED_TRACE(n);
            // The order is the place in the list that was passed in, gaps for unknown ids
            // included.
            EXPECT_EQ(text.order, ids.indexOf(idFor(n)));
            const bool changed = c.changed.contains(n);
            EXPECT_EQ(text.userModified, changed);
            // Each change of the one moment stamped just after the one before.
            EXPECT_EQ(text.updatedAt >= clock.nowDate(), changed);
            EXPECT_EQ(text.needsContentUpload, changed && n != 3);
            if (changed && n != 3)
                expectedUploads.append(QStringLiteral("content ") + idFor(n));
        }
        deliverQueued();
        EXPECT_EQ(hooks.requests(), expectedUploads);
        // Matches the text of the indented index, including the space after the colon. It shows
        // that the new order was saved before an upload was requested.
        for (const auto& call : hooks.calls)
            EXPECT_TRUE(call.indexOnDisk.contains("\"userModified\": true"));
    }
}

TEST_F(CustomTextEditing, DeletingLeavesASavedTombstoneAndRemovesTheFiles)
{
    writeIndex({makeText(1), makeText(2)});
    for (const char* suffix : {".txt", ".raw.txt"})
        writeBytes(filePath(idFor(1) + QLatin1String(suffix)), "text");
    // Loads the words into memory, so that their absence after the deletion shows the cached copy
    // was dropped along with the files.
    ASSERT_TRUE(store().cleanedText(idFor(1)).has_value());
    store().deleteText(idFor(1));

    EXPECT_EQ(store().entry(idFor(1)), std::nullopt);
    // The text is no longer visible as an entry, but its tombstone still knows the name.
    EXPECT_EQ(store().textName(idFor(1)), QStringLiteral("Text 1"));
    EXPECT_EQ(store().cleanedText(idFor(1)), std::nullopt);
    EXPECT_EQ(filesStartingWith(idFor(1)), QStringList());
    const QJsonObject saved = indexArray().at(0).toObject();
    // In the moment the text was made: just after its stamp.
    EXPECT_EQ(saved.value(QStringLiteral("deletedAt")).toString(), QStringLiteral("2023-11-14T22:13:20.001Z"));
    EXPECT_EQ(saved.value(QStringLiteral("needsContentUpload")).toBool(), true);

    // An unknown id saves nothing but still asks for an upload.
    const QByteArray before = indexBytes();
    store().deleteText(idFor(7));
    EXPECT_EQ(indexBytes(), before);
    deliverQueued();
    EXPECT_EQ(hooks.requests(),
              (QStringList{QStringLiteral("content ") + idFor(1), QStringLiteral("content ") + idFor(7)}));
    // The tombstone is on disk before its upload is requested, so the deletion is not lost if the
    // app stops in between.
    EXPECT_TRUE(hooks.calls[0].indexOnDisk.contains("deletedAt"));
}

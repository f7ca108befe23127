// The custom-text merge of a restore: which side's content and position
// win, and that the library's files and index change only together.
#include "ArchiveTestSupport.h"

#include "backup/CustomTextMerge.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavlo {
namespace {

// Noon UTC, counted from 1 March 2024, so mergeDay(3) is 4 March at 12:00. A fixed base makes
// stamps from the two sides compare the same on every run and in every time zone.
QDateTime mergeDay(int day)
{
    return QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC).addDays(day);
}

// An entry of text n: content stamp, position stamp (0: none), cursor, words.
CustomText mergeEntry(int n, int updated, int cursorDay = 0, qint64 cursor = 0, qint64 words = 100)
{
    CustomText text = test::libraryEntry(test::textId(n), n, mergeDay(0));
    // The second half of the stamp stays empty, so two entries made for the same day carry equal
    // stamps. The tie cases depend on that.
    text.stampWhole({mergeDay(updated).toMSecsSinceEpoch(), {}});
    // Day 0 means no position stamp at all, so a position made at mergeDay(0) can't be asked for
    // here; use day 1 or later.
    if (cursorDay)
        text.cursorUpdatedAt = mergeDay(cursorDay);
    text.cursorIndex = cursor;
    text.wordCount = words;
    // Both upload marks start cleared, so a mark in a merged entry was set by the merge. Expected
    // entries add theirs through flagged().
    text.needsContentUpload = false;
    text.needsPositionUpload = false;
    return text;
}

// Live text 1 as its file "live one" holds it: two words.
CustomText liveOne()
{
    // Content is stamped day 1, so a package entry of day 2 beats it. Tests use it where the
    // package wins but its files can't be brought over, and this entry has to return unchanged.
    return mergeEntry(1, 1, 0, 0, 2);
}

// Gives the expected form of an entry the merge took from the package. Both marks are the default;
// a package position alone is written flagged(entry, false, true), and a deletion is written
// flagged(entry, true, false).
CustomText flagged(CustomText text, bool content = true, bool position = true)
{
    text.needsContentUpload = content;
    text.needsPositionUpload = position;
    return text;
}

QStringList ids(const QSet<QString>& set)
{
    // A QSet has no defined order, so the ids are sorted before they are compared with a literal
    // list.
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// Runs the merge decision on plain lists, with no folder or file involved. Content and position
// are judged by separate stamps, so one merged entry can take its words from one side and its
// place from the other.
TEST(CustomTextMerge, MergeEntriesPicksContentAndPositionApart)
{
    // Content and position are both of day 1, at word 40. The two start settings are given values
    // here so that the expected entry can show them following the live position, although the
    // content comes from the package.
    const CustomText live4 = [] {
        CustomText t = mergeEntry(1, 1, 1, 40);
        t.rememberPosition = false;
        t.startModeRaw = QStringLiteral("beginning");
        return t;
    }();
    // Newer content without a position stamp, so its cursor 3 must be ignored. Its 10 words are
    // fewer than the live cursor 40, which forces the cut: the cursor becomes 10 while
    // positionIndex stays 40.
    const CustomText pkg4 = mergeEntry(1, 2, 0, 3, 10);
    const CustomText expected4 = [&] {
        CustomText t = flagged(pkg4);
        // Cut to the package's words; the position keeps the word it was made at.
        t.cursorIndex = 10;
        t.positionIndex = 40;
        t.cursorUpdatedAt = live4.cursorUpdatedAt;
        t.rememberPosition = false;
        t.startModeRaw = QStringLiteral("beginning");
        return t;
    }();
    // Mirror of the case above: live content of day 2 beats the package's day 1, while the package
    // position of day 3 beats the live day 1. Word 70 lies within the live text's 100 words, so
    // nothing is cut.
    const CustomText live5 = mergeEntry(1, 2, 1, 5);
    const CustomText pkg5 = [] {
        CustomText t = mergeEntry(1, 1, 3, 70);
        t.lastUsedAt = mergeDay(3);
        t.name = QStringLiteral("package name");
        return t;
    }();
    // The package name is lost along with its older content, but lastUsedAt moves to the package's
    // later day 3. Only the position mark is set, because the live content didn't change.
    const CustomText expected5 = [&] {
        CustomText t = live5;
        t.cursorIndex = 70;
        t.cursorUpdatedAt = mergeDay(3);
        t.lastUsedAt = mergeDay(3);
        t.needsPositionUpload = true;
        return t;
    }();
    // Deleted on day 1, so the package text of day 2 is newer than the deletion.
    const CustomText liveTombstone = [] {
        CustomText t = mergeEntry(1, 1);
        t.deletedAt = mergeDay(1);
        return t;
    }();
    // Serves on both sides: as the live entry it is newer than the package text that still
    // replaces it, and as the package entry it deletes an older live text.
    const CustomText pkgTombstone = [] {
        CustomText t = mergeEntry(1, 2);
        t.deletedAt = mergeDay(2);
        return t;
    }();
    // An id the merge doesn't accept. The same entry is put on both sides, and neither copy may
    // reach the merged list or the won ids.
    const CustomText invalid = [] {
        CustomText t = mergeEntry(1, 1);
        t.id = QStringLiteral("custom_nope");
        return t;
    }();
    auto named = [](CustomText t, const char* name) {
        t.name = QString::fromLatin1(name);
        return t;
    };
    // Sets both sort keys. In the sorting case texts 2 and 3 share order 0 with days 5 and 2, so 3
    // comes before 2, and live text 1 with order 1 comes last.
    auto placed = [](CustomText t, qint64 order, int createdDay) {
        t.order = order;
        t.createdAt = mergeDay(createdDay);
        return t;
    };

    // The merged list is compared in order, as the merge sorts it. The won ids are sorted before
    // comparing, so write them in ascending order.
    struct Case {
        const char* what;
        QList<CustomText> live, package, merged;
        QStringList won;
    };
    // An id counts as won when the package's words, or its deletion, replace the live ones or fill
    // a gap. A package name or position taken on its own changes the entry but leaves won empty.
    const Case cases[] = {
        {"package only", {}, {mergeEntry(1, 1)}, {flagged(mergeEntry(1, 1))}, {test::textId(1)}},
        {"live only", {mergeEntry(1, 1)}, {}, {mergeEntry(1, 1)}, {}},
        {"content and position newer",
         {mergeEntry(1, 1, 1, 5)},
         {mergeEntry(1, 2, 2, 7)},
         {flagged(mergeEntry(1, 2, 2, 7))},
         {test::textId(1)}},
        {"content newer, no package position", {live4}, {pkg4}, {expected4}, {test::textId(1)}},
        {"live content newer, package position newer", {live5}, {pkg5}, {expected5}, {}},
        {"everything equal", {mergeEntry(1, 1, 1, 5)}, {mergeEntry(1, 1, 1, 5)}, {mergeEntry(1, 1, 1, 5)}, {}},
        // Equal stamps of different values end the same on every computer.
        {"one position stamp, two places: the greater",
         {mergeEntry(1, 1, 1, 5)},
         {mergeEntry(1, 1, 1, 9)},
         {flagged(mergeEntry(1, 1, 1, 9), false, true)},
         {}},
        {"a newer name and newer words from either side both stay",
         {[] {
             // The live side holds the newer words, day 3 against the package's day 1, and keeps
             // its name stamp of day 1.
             CustomText t = mergeEntry(1, 1);
             t.wordsStamp = {mergeDay(3).toMSecsSinceEpoch(), {}};
             t.wordCount = 30;
             return t;
         }()},
         {[&] {
             // The package holds the newer name, day 2 against the live day 1, with its words
             // still of day 1.
             CustomText t = named(mergeEntry(1, 1), "renamed in the package");
             t.nameStamp = {mergeDay(2).toMSecsSinceEpoch(), {}};
             return t;
         }()},
         {[&] {
             // Each part keeps the stamp of the side it came from, and updatedAt becomes the later
             // of the two, day 3. The entry is marked for upload, yet the id isn't won because the
             // words, and so the text file, stay live.
             CustomText t = flagged(named(mergeEntry(1, 1), "renamed in the package"));
             t.nameStamp = {mergeDay(2).toMSecsSinceEpoch(), {}};
             t.wordsStamp = {mergeDay(3).toMSecsSinceEpoch(), {}};
             t.updatedAt = mergeDay(3);
             t.wordCount = 30;
             return t;
         }()},
         {}},
        {"invalid ids ignored", {invalid}, {invalid}, {}, {}},
        {"live duplicate: the later fills the table",
         {named(mergeEntry(1, 1), "first"), named(mergeEntry(1, 1), "second")},
         {},
         {named(mergeEntry(1, 1), "second")},
         {}},
        {"package duplicate compared with the first",
         {},
         {named(mergeEntry(1, 3), "newer"), named(mergeEntry(1, 2), "older")},
         {flagged(named(mergeEntry(1, 3), "newer"))},
         {test::textId(1)}},
        {"newer package text over a live tombstone",
         {liveTombstone},
         {mergeEntry(1, 2)},
         {flagged(mergeEntry(1, 2))},
         {test::textId(1)}},
        // The archive brings back what was deleted here since, whatever the
        // stamps; a deletion the folder holds applies again after.
        {"older package text over a newer live tombstone",
         {pkgTombstone},
         {mergeEntry(1, 1)},
         {flagged(mergeEntry(1, 1))},
         {test::textId(1)}},
        {"newer package tombstone over a live text",
         {mergeEntry(1, 1)},
         {pkgTombstone},
         {flagged(pkgTombstone)},
         {test::textId(1)}},
        {"negative word count gives cursor 0",
         {mergeEntry(1, 1, 1, 5)},
         {mergeEntry(1, 2, 0, 0, -3)},
         [] {
             // The live position of day 1 survives under the package's content. Cutting cursor 5
             // to a count of -3 must stop at 0 instead of going negative, while positionIndex
             // still remembers 5.
             CustomText t = flagged(mergeEntry(1, 2, 1, 0, -3));
             t.positionIndex = 5;
             return QList<CustomText>{t};
         }(),
         {test::textId(1)}},
        {"sorted by order, then createdAt",
         {placed(mergeEntry(1, 1), 1, 0)},
         {placed(mergeEntry(2, 1), 0, 5), placed(mergeEntry(3, 1), 0, 2)},
         {flagged(placed(mergeEntry(3, 1), 0, 2)), flagged(placed(mergeEntry(2, 1), 0, 5)),
          placed(mergeEntry(1, 1), 1, 0)},
         {test::textId(2), test::textId(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CustomTextMerge::Entries result = CustomTextMerge::mergeEntries(c.live, c.package);
        EXPECT_EQ(result.merged, c.merged);
        EXPECT_EQ(ids(result.won), c.won);
    }
}

// A package "P.tavloarchive/CustomTexts" and a live library folder.
struct MergeFixture {
    // Must stay the first member: the paths below are built from it in their initializers, which
    // run in declaration order. The folder is removed when the fixture goes.
    QTemporaryDir root;
    QString package = root.filePath(QStringLiteral("P.tavloarchive"));
    QString archived = package + QStringLiteral("/CustomTexts");
    QString live = root.filePath(QStringLiteral("data/CustomTexts"));
    // This is 14 November 2023, 22:13:20 UTC. The merge puts this time in the names of indexes it
    // sets aside, so changing it breaks the file names expected at the end of this file.
    ManualClock clock{1'700'000'000.0};
    // Works on the real files until a test calls failOn, which makes one operation on one file
    // name fail.
    test::FailingFileOps ops;

    MergeFixture()
    {
        QDir().mkpath(archived);
        QDir().mkpath(live);
    }
    void writeIndex(const QString& folder, const QList<CustomText>& entries)
    {
        // Uses the library's own encoder, so the entries are well formed. Tests that need a
        // damaged index or a bad record write the bytes themselves.
        test::writeBytes(folder + QStringLiteral("/index.json"), CustomTextStore::encodeIndex(entries));
    }
    // The suffix picks the form: ".txt" for the cleaned text, ".raw.txt" for the raw one.
    void writeText(const QString& folder, int n, const char* suffix, const QByteArray& bytes)
    {
        test::writeBytes(folder + QLatin1Char('/') + test::textId(n) + QLatin1String(suffix), bytes);
    }
    QByteArray liveText(int n, const char* suffix) const
    {
        return test::readBytes(live + QLatin1Char('/') + test::textId(n) + QLatin1String(suffix));
    }
    // The index the merge wrote, as written.
    QList<CustomText> liveEntries() const { return test::indexEntries(live + QStringLiteral("/index.json"), clock); }
    MergeOutcome merge(const ArchiveLimits& limits = {})
    {
        return CustomTextMerge::mergeCustomTexts(archived, live, package, ops, clock, limits);
    }
    // Lists leftover staging files, hidden ones included. It must be empty after every merge,
    // whether it succeeded or failed.
    QStringList staged() const
    {
        return QDir(live).entryList({QStringLiteral("*.restore-tmp")}, QDir::Files | QDir::Hidden);
    }
};

// Unlike ids(), this keeps the list's order, so a comparison also checks how the store orders its
// entries.
QStringList liveIds(const QList<CustomText>& entries)
{
    QStringList list;
    for (const CustomText& e : entries)
        list.append(e.id);
    return list;
}

TEST(CustomTextMerge, WonTextsBringTheirFilesAndTheStoreLoadsTheResult)
{
    MergeFixture f;
    f.writeIndex(f.live, {mergeEntry(1, 1)});
    f.writeText(f.live, 1, ".txt", "live one");
    // The package brings no raw file for text 1, so this one has no replacement and must be gone
    // after the merge.
    f.writeText(f.live, 1, ".raw.txt", "live one raw");
    f.writeIndex(f.archived, {mergeEntry(1, 2), mergeEntry(2, 1)});
    f.writeText(f.archived, 1, ".txt", "package one");
    f.writeText(f.archived, 2, ".txt", "package two");
    f.writeText(f.archived, 2, ".raw.txt", "package two raw");
    // Neither this file nor the next belongs to an entry of the package index. Files are brought
    // over by entry, so neither may be copied.
    test::writeBytes(f.archived + QStringLiteral("/notes.md"), "ignored");
    test::writeBytes(f.archived + QStringLiteral("/custom_bad.txt"), "ignored");
    // Taken before the merge and compared after it: a restore only reads the package and must
    // leave it unchanged.
    const auto packageBefore = test::treeHashes(f.package);

    const MergeOutcome outcome = f.merge();

    EXPECT_TRUE(outcome.merged);
    EXPECT_TRUE(outcome.notRestoredIds.isEmpty());
    EXPECT_TRUE(outcome.notRestoredFiles.isEmpty());
    EXPECT_EQ(f.liveText(1, ".txt"), "package one");
    // The old raw form would bring the replaced text back on a re-clean.
    EXPECT_FALSE(QFileInfo::exists(f.live + QLatin1Char('/') + test::textId(1) + QStringLiteral(".raw.txt")));
    EXPECT_EQ(f.liveText(2, ".txt"), "package two");
    EXPECT_EQ(f.liveText(2, ".raw.txt"), "package two raw");
    EXPECT_FALSE(QFileInfo::exists(f.live + QStringLiteral("/notes.md")));
    EXPECT_TRUE(f.staged().isEmpty());
    EXPECT_EQ(f.liveEntries(), (QList<CustomText>{flagged(mergeEntry(1, 2)), flagged(mergeEntry(2, 1))}));
    EXPECT_EQ(test::treeHashes(f.package), packageBefore);

    // Opens the folder with a fresh store, to show that what the merge wrote is a library the app
    // itself can load.
    CustomTextStore store(f.live, f.clock);
    store.loadIfNeeded();
    EXPECT_EQ(liveIds(store.entries()), (QStringList{test::textId(1), test::textId(2)}));
}

// The package wins on content for all six entries, but only 3 and 6 can be restored: 3 is a
// deletion and needs no file, 6 has a good one. Text 1 falls back to its live entry; 2, 4 and 5
// have no live copy and are dropped.
TEST(CustomTextMerge, WonTextsWhoseFilesDoNotLandKeepTheLiveEntryOrAreDropped)
{
    MergeFixture f;
    f.writeIndex(f.live, {liveOne()});
    f.writeText(f.live, 1, ".txt", "live one");
    CustomText tombstone = mergeEntry(3, 1);
    tombstone.deletedAt = mergeDay(1);
    f.writeIndex(f.archived,
                 {mergeEntry(1, 2), mergeEntry(2, 1), tombstone, mergeEntry(4, 1), mergeEntry(5, 1), mergeEntry(6, 1)});
    // 1 and 2 have no cleaned file; 4 is over the limit; 5 is a link out.
    f.writeText(f.archived, 1, ".raw.txt", "raw only");
    // One byte over the limit of 10 set below, while "fine" for text 6 is 4 bytes and fits.
    f.writeText(f.archived, 4, ".txt", QByteArray(11, 'x'));
    // Lies outside both the package and the library. The link made next points here, and following
    // it would copy this content into the library.
    test::writeBytes(f.root.filePath(QStringLiteral("secret.txt")), "outside");
    ASSERT_TRUE(QFile::link(f.root.filePath(QStringLiteral("secret.txt")),
                            f.archived + QLatin1Char('/') + test::textId(5) + QStringLiteral(".txt")));
    f.writeText(f.archived, 6, ".txt", "fine");
    ArchiveLimits limits;
    limits.customTextFile = 10;
    test::LogCapture log;

    const MergeOutcome outcome = f.merge(limits);

    const QString category = QStringLiteral("com.tavlo.ExportArchiveService");
    EXPECT_TRUE(log.contains(
        category,
        QStringLiteral("Archive won %1 but its file didn't land — keeping the live copy").arg(test::textId(1))));
    EXPECT_TRUE(
        log.contains(category, QStringLiteral("Archive entry %1 has no content file — dropped").arg(test::textId(2))));
    EXPECT_TRUE(
        log.contains(category, QStringLiteral("Skipping archived custom text %1.txt: Incompatible archive: %1.txt "
                                              "exceeds 10 byte limit")
                                   .arg(test::textId(4))));
    EXPECT_TRUE(
        log.contains(category, QStringLiteral("Skipping archived custom text %1.txt: Incompatible archive: %1.txt "
                                              "is not a regular file")
                                   .arg(test::textId(5))));
    // A deletion keeps no place in the list and no position: it sorts first.
    EXPECT_EQ(f.liveEntries(), (QList<CustomText>{flagged(tombstone.asDeletion(*tombstone.deletedAt), true, false),
                                                  liveOne(), flagged(mergeEntry(6, 1))}));
    EXPECT_EQ(f.liveText(1, ".txt"), "live one");
    EXPECT_EQ(f.liveText(6, ".txt"), "fine");
    EXPECT_FALSE(QFileInfo::exists(f.live + QLatin1Char('/') + test::textId(5) + QStringLiteral(".txt")));
    QStringList notRestored = outcome.notRestoredIds;
    notRestored.sort();
    // Text 1 is named although it is still in the library, because the package's version of it
    // didn't arrive. The deletion, text 3, isn't missing anything.
    EXPECT_EQ(notRestored, (QStringList{test::textId(1), test::textId(2), test::textId(4), test::textId(5)}));
    QStringList skipped = outcome.notRestoredFiles;
    skipped.sort();
    // Only files that were there but refused are named. The absent cleaned files of 1 and 2 show
    // up through their ids alone.
    EXPECT_EQ(skipped, (QStringList{test::textId(4) + ".txt", test::textId(5) + ".txt"}));
    EXPECT_TRUE(f.staged().isEmpty());
}

TEST(CustomTextMerge, FailuresLeaveTheLiveLibraryAsItWas)
{
    struct Case {
        const char* what;
        // Without a name no failure is injected, so the list operation in the last two rows is
        // just a filler.
        FileOps::Op op;
        QString name;             // empty: no injected failure
        QByteArray packageIndex;  // empty: the normal index
        qint64 indexLimit;
        // False means the merge gave up as a whole, and the live folder must then hash the same as
        // before it.
        bool merged;
    };
    const QString raw = test::textId(1) + QStringLiteral(".raw.txt");
    // One good record beside one whose id is a number. A single bad record in the package's index
    // refuses the whole merge, whereas in the live index only that record is set aside.
    QJsonArray oneBad;
    oneBad.append(mergeEntry(1, 2).toJson());
    oneBad.append(QJsonObject{{"id", 7}});
    // In the first row text 1's cleaned file could be copied but its raw file can't. The two
    // belong together, so text 1 keeps both live files while text 2 still arrives. The 100-byte
    // limit is below the size of the normal two-entry index.
    const Case cases[] = {
        {"raw file copy fails", FileOps::Op::copyFile, raw, {}, 16'777'216, true},
        {"index write fails", FileOps::Op::writeFile, QStringLiteral("index.json.restore-tmp"), {}, 16'777'216, false},
        {"package index over the limit", FileOps::Op::list, {}, {}, 100, false},
        {"package index with a bad record", FileOps::Op::list, {}, QJsonDocument(oneBad).toJson(), 16'777'216, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeFixture f;
        f.writeIndex(f.live, {liveOne()});
        f.writeText(f.live, 1, ".txt", "live one");
        f.writeText(f.live, 1, ".raw.txt", "live one raw");
        f.writeIndex(f.archived, {mergeEntry(1, 2), mergeEntry(2, 1)});
        // Replaces the normal index written just above.
        if (!c.packageIndex.isEmpty())
            test::writeBytes(f.archived + QStringLiteral("/index.json"), c.packageIndex);
        f.writeText(f.archived, 1, ".txt", "package one");
        f.writeText(f.archived, 1, ".raw.txt", "package one raw");
        f.writeText(f.archived, 2, ".txt", "package two");
        if (!c.name.isEmpty())
            f.ops.failOn(c.op, c.name);
        const auto before = test::treeHashes(f.live);
        ArchiveLimits limits;
        limits.customTextIndex = c.indexLimit;

        const MergeOutcome outcome = f.merge(limits);

        EXPECT_EQ(outcome.merged, c.merged);
        EXPECT_TRUE(f.staged().isEmpty());
        if (c.merged) {
            // Text 1 kept whole (both files), text 2 arrived.
            EXPECT_EQ(f.liveText(1, ".txt"), "live one");
            EXPECT_EQ(f.liveText(1, ".raw.txt"), "live one raw");
            EXPECT_EQ(f.liveText(2, ".txt"), "package two");
            EXPECT_EQ(f.liveEntries(), (QList<CustomText>{liveOne(), flagged(mergeEntry(2, 1))}));
            EXPECT_EQ(outcome.notRestoredFiles, QStringList{raw});
        } else {
            // The hashes cover the index and the text files alike, so a half-applied merge would
            // show here.
            EXPECT_EQ(test::treeHashes(f.live), before);
        }
    }
}

// A live index that can't be read, wholly or in part, doesn't stop the merge. Whatever is usable
// takes part, and the rest is kept in a file beside the index.
TEST(CustomTextMerge, UnusableLiveIndexIsSetAsideNotLost)
{
    {
        SCOPED_TRACE("damaged");
        MergeFixture f;
        test::writeBytes(f.live + QStringLiteral("/index.json"), "{ damaged");
        f.writeIndex(f.archived, {mergeEntry(2, 1)});
        f.writeText(f.archived, 2, ".txt", "package two");
        EXPECT_TRUE(f.merge().merged);
        // The suffix is the fixture clock's time in UTC. The file must hold the old bytes exactly
        // as they were.
        EXPECT_EQ(test::readBytes(f.live + QStringLiteral("/index.json.damaged-20231114-221320")), "{ damaged");
        EXPECT_EQ(f.liveEntries(), QList<CustomText>{flagged(mergeEntry(2, 1))});
    }
    {
        SCOPED_TRACE("one bad record");
        MergeFixture f;
        // The good record must come through as live text 1 with no upload marks; the record with a
        // numeric id is the only one set aside.
        QJsonArray records;
        records.append(liveOne().toJson());
        records.append(QJsonObject{{"id", 7}});
        test::writeBytes(f.live + QStringLiteral("/index.json"), QJsonDocument(records).toJson());
        f.writeText(f.live, 1, ".txt", "live one");
        f.writeIndex(f.archived, {mergeEntry(2, 1)});
        f.writeText(f.archived, 2, ".txt", "package two");
        EXPECT_TRUE(f.merge().merged);
        EXPECT_EQ(f.liveEntries(), (QList<CustomText>{liveOne(), flagged(mergeEntry(2, 1))}));
        // Compared as parsed JSON, so the layout of the rejected file doesn't matter, only that it
        // is an array holding just the bad record.
        const QJsonArray rejected =
            QJsonDocument::fromJson(test::readBytes(f.live + QStringLiteral("/index.json.rejected-20231114-221320")))
                .array();
        EXPECT_EQ(rejected, (QJsonArray{QJsonObject{{"id", 7}}}));
    }
}

}  // namespace
}  // namespace tavlo

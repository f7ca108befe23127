// The archive export: what a package holds, the library's fallbacks, and
// that a failure at any step leaves the previous package as it was.
#include "ArchiveTestSupport.h"

#include "db/DatabaseError.h"
#include "db/DatabasePool.h"
#include "db/ForwardingWriter.h"
#include "platform/Files.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <atomic>
#include <future>
#include <thread>

using tavlo::test::ArchiveFixture;

namespace tavlo {
namespace {

// Noon-free fixed UTC times in October 2023, so a higher day sorts later whatever the machine's
// time zone. exportDay(4), for instance, deletes the text created on exportDay(3).
QDateTime exportDay(int day)
{
    return QDateTime(QDate(2023, 10, day), QTime(9, 0), Qt::UTC);
}

// A library with a text with both files, one without a raw file, a deletion
// record, an invalid id, and an entry whose cleaned file is missing.
QList<CustomText> writeLibrary(const ArchiveFixture& f)
{
    // The entries are returned in index order, so a test can compare by position: 0 and 1 are kept
    // as they are, 2 is kept as a deletion record, and 3 and 4 are left out.
    const QString lib = f.library();
    QList<CustomText> entries;
    entries.append(test::libraryEntry(test::textId(1), 0, exportDay(1)));
    entries.append(test::libraryEntry(test::textId(2), 1, exportDay(2)));
    CustomText deleted = test::libraryEntry(test::textId(3), 2, exportDay(3));
    deleted.deletedAt = exportDay(4);
    entries.append(deleted);
    // This entry does get a text file below, so its absence from the package comes from the id and
    // not from a missing file.
    entries.append(test::libraryEntry(QStringLiteral("custom_not-a-uuid"), 3, exportDay(5)));
    entries.append(test::libraryEntry(test::textId(5), 4, exportDay(6)));
    test::writeBytes(lib + QStringLiteral("/index.json"), CustomTextStore::encodeIndex(entries));
    test::writeBytes(lib + QLatin1Char('/') + test::textId(1) + QStringLiteral(".txt"), "one cleaned");
    test::writeBytes(lib + QLatin1Char('/') + test::textId(1) + QStringLiteral(".raw.txt"), "one raw");
    test::writeBytes(lib + QLatin1Char('/') + test::textId(2) + QStringLiteral(".txt"), "two cleaned");
    test::writeBytes(lib + QStringLiteral("/custom_not-a-uuid.txt"), "invalid");
    // Text 5 has its raw file but no cleaned one. The export is expected to drop both the entry
    // and this raw file.
    test::writeBytes(lib + QLatin1Char('/') + test::textId(5) + QStringLiteral(".raw.txt"), "raw without cleaned");
    return entries;
}

// Bytes that don't parse as a JSON object give an empty object, from which toInteger() reads 0 and
// toString() an empty string.
QJsonObject readManifest(const QString& package)
{
    return QJsonDocument::fromJson(test::readBytes(package + QStringLiteral("/manifest.json"))).object();
}

// Staging folders start with a dot, so QDir::Hidden is needed; without it the list would be empty
// on Unix even with a folder left behind.
QStringList stagingLeftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".tavlo-export-*")}, QDir::AllEntries | QDir::Hidden);
}

// The live pool's database whose backup always fails: the database copy.
class FailingBackupDatabase final : public test::ForwardingWriter {
public:
    using test::ForwardingWriter::ForwardingWriter;
    // Throws before the destination connection is touched. Code 13 is SQLite's SQLITE_FULL,
    // matching the message.
    void backup(Connection&) override { throw DatabaseError(13, 13, QStringLiteral("database or disk is full")); }
};

// One export of a filled data folder is checked from several sides: the complete list of names,
// the kept index, the manifest and the copied database. Comparing the complete list also catches
// entries that should have stayed out, such as the files of the invalid id.
TEST(ArchiveExport, PackageHoldsTheDatabaseLearnFilesAndKeptTexts)
{
    // Three sessions, the number expected again in the manifest, in the copied database and in the
    // log line.
    ArchiveFixture f(3);
    // Rows still in the WAL: the copy must carry them.
    ASSERT_TRUE(QFileInfo::exists(f.data + QStringLiteral("/tavlo.db-wal")));
    test::writeBytes(f.data + QStringLiteral("/learn_progress.json"), "{\"a\":1}");
    test::writeBytes(f.data + QStringLiteral("/learn_progress_p2.json"), "{\"b\":2}");
    // Has the learn files' name prefix but not their .json ending, so it is missing from the
    // expected names below.
    test::writeBytes(f.data + QStringLiteral("/learn_progress_p2.txt"), "not a learn file");
    const QList<CustomText> live = writeLibrary(f);
    const QString package = f.outPath(QStringLiteral("Backup.tavloarchive"));
    test::LogCapture log;

    f.service().exportArchive(package);

    const QString t1 = test::textId(1), t2 = test::textId(2);
    QStringList expected = {QStringLiteral("CustomTexts"),
                            QStringLiteral("CustomTexts/index.json"),
                            QStringLiteral("CustomTexts/") + t1 + QStringLiteral(".raw.txt"),
                            QStringLiteral("CustomTexts/") + t1 + QStringLiteral(".txt"),
                            QStringLiteral("CustomTexts/") + t2 + QStringLiteral(".txt"),
                            QStringLiteral("learn_progress.json"),
                            QStringLiteral("learn_progress_p2.json"),
                            QStringLiteral("manifest.json"),
                            QStringLiteral("tavlo.db")};
    // Sorted here so the literal list need not depend on how the generated ids order against each
    // other.
    expected.sort();
    EXPECT_EQ(test::treeNames(package), expected);
    EXPECT_EQ(test::readBytes(package + QStringLiteral("/learn_progress_p2.json")), "{\"b\":2}");

    const QList<CustomText> kept = test::indexEntries(package + QStringLiteral("/CustomTexts/index.json"), f.clock);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0], live[0]);
    EXPECT_EQ(kept[1], live[1]);
    EXPECT_EQ(kept[2], live[2].asDeletion(*live[2].deletedAt));

    const QByteArray manifestBytes = test::readBytes(package + QStringLiteral("/manifest.json"));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestBytes).object();
    // QJsonObject returns its keys sorted, so this proves the exact set of fields but says nothing
    // about their order in the file. The byte positions below do that.
    EXPECT_EQ(manifest.keys(), (QStringList{"appVersion", "customTextCount", "databaseBytes", "exportedAt", "format",
                                            "schemaVersion", "sessionCount"}));
    // Sorted in the file itself, not only in the parsed object.
    EXPECT_LT(manifestBytes.indexOf("appVersion"), manifestBytes.indexOf("customTextCount"));
    EXPECT_LT(manifestBytes.indexOf("schemaVersion"), manifestBytes.indexOf("sessionCount"));
    EXPECT_EQ(manifest.value("exportedAt").toString(), QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(manifest.value("format").toString(), QStringLiteral("tavloarchive/1"));
    // The upper end of the range that the restore accepts, 1...10.
    EXPECT_EQ(manifest.value("schemaVersion").toInteger(), 10);
    EXPECT_EQ(manifest.value("sessionCount").toInteger(), 3);
    // Two, although the index holds three entries: the deletion record is carried along but not
    // counted as a text.
    EXPECT_EQ(manifest.value("customTextCount").toInteger(), 2);
    EXPECT_FALSE(manifest.value("appVersion").toString().isEmpty());
    EXPECT_NO_THROW(ExportArchiveService::Manifest::fromJson(manifestBytes));

    {
        // The live database is in WAL mode. The copy must answer "delete", because a package holds
        // a single database file without companions; a copy left in WAL mode would create -wal and
        // -shm files when opened.
        Connection copy(package + QStringLiteral("/tavlo.db"), Connection::Mode::readWrite, {});
        EXPECT_EQ(copy.fetchValue(QStringLiteral("PRAGMA journal_mode"))->toText(), QStringLiteral("delete"));
        EXPECT_EQ(copy.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"))->toInteger(), 3);
    }
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/tavlo.db-wal")));
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/tavlo.db-shm")));
    EXPECT_TRUE(stagingLeftovers(f.out).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("com.tavlo.ExportArchiveService"),
                             QStringLiteral("Exported archive (3 sessions) to Backup.tavloarchive")));
}

// Without an index the text folder is left out, even if it holds a text file. With an index that
// can't be decoded, the export can't tell which texts to keep, so it copies the folder as it
// stands and reports a count of 0.
TEST(ArchiveExport, LibraryWithoutIndexOrWithAnUndecodableOne)
{
    {
        SCOPED_TRACE("no index");
        ArchiveFixture f;
        test::writeBytes(f.library() + QLatin1Char('/') + test::textId(1) + QStringLiteral(".txt"), "orphan");
        const QString package = f.outPath(QStringLiteral("A.tavloarchive"));
        f.service().exportArchive(package);
        EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/CustomTexts")));
        EXPECT_EQ(readManifest(package).value("customTextCount").toInteger(), 0);
    }
    // The first record is valid and the second has a number as its id. One bad record is enough to
    // make the index undecodable: the result must be the full copy, not a package with just the
    // good entry.
    const QByteArray oneBadRecord = [] {
        QJsonArray records;
        records.append(test::libraryEntry(test::textId(1), 0, exportDay(1)).toJson());
        records.append(QJsonObject{{"id", 5}});
        return QJsonDocument(records).toJson();
    }();
    // Three ways to fail: not JSON, JSON that is an object instead of an array, and an array with
    // one bad record.
    for (const QByteArray& index : {QByteArray("{ not json"), QByteArray("{\"an\":\"object\"}"), oneBadRecord}) {
        SCOPED_TRACE(index.left(20).toStdString());
        ArchiveFixture f;
        test::writeBytes(f.library() + QStringLiteral("/index.json"), index);
        test::writeBytes(f.library() + QLatin1Char('/') + test::textId(1) + QStringLiteral(".txt"), "kept");
        // No index entry could ever name this file, so finding it in the package shows that the
        // folder was copied without selection.
        test::writeBytes(f.library() + QStringLiteral("/notes.bin"), "anything");
        ASSERT_TRUE(
            QFile::link(f.root.filePath(QStringLiteral("outside.txt")), f.library() + QStringLiteral("/link.txt")));
        const QString package = f.outPath(QStringLiteral("B.tavloarchive"));
        f.service().exportArchive(package);
        const QString copied = package + QStringLiteral("/CustomTexts");
        EXPECT_EQ(test::treeHashes(copied), test::treeHashes(f.library()));
        // QFile::link doesn't need its target to exist, and this test doesn't create outside.txt.
        // isSymLink looks at the entry itself, whereas exists() would follow the link and answer
        // false.
        EXPECT_TRUE(QFileInfo(copied + QStringLiteral("/link.txt")).isSymLink());
        EXPECT_EQ(readManifest(package).value("customTextCount").toInteger(), 0);
    }
}

TEST(ArchiveExport, WrongExtensionsAreRefusedBeforeAnythingIsWritten)
{
    ArchiveFixture f;
    // The comparison is case-sensitive and looks at the end of the name: the upper-case form and a
    // trailing .zip are both refused.
    for (const char* name : {"Backup.zip", "Backup.TAVLOARCHIVE", "Backup.tavloarchive.zip", "Backup"}) {
        SCOPED_TRACE(name);
        try {
            f.service().exportArchive(f.outPath(QString::fromLatin1(name)));
            // Reached when the export returns without throwing; without this line such a run would
            // pass unnoticed.
            ADD_FAILURE() << "exported";
        } catch (const ExportError& error) {
            EXPECT_EQ(error.kind(), ExportError::Kind::invalidArchiveExtension);
            EXPECT_EQ(error.errorDescription(), QStringLiteral("The archive must have the .tavloarchive extension"));
        }
        // The four names share one output folder, so this also catches something left by an
        // earlier round.
        EXPECT_TRUE(test::treeNames(f.out).isEmpty());
    }
    // An inner .zip does no harm, since the last extension decides.
    EXPECT_NO_THROW(f.service().exportArchive(f.outPath(QStringLiteral("Backup.zip.tavloarchive"))));
}

// The old package holds two entries that a fresh export of this fixture doesn't write. Merging
// into the old folder would leave them in place, while replacing it leaves just the manifest and
// the database.
TEST(ArchiveExport, ExportOverAnExistingPackageReplacesItWhole)
{
    ArchiveFixture f;
    const QString package = f.outPath(QStringLiteral("Backup.tavloarchive"));
    test::writeBytes(package + QStringLiteral("/old-entry.txt"), "old");
    test::writeBytes(package + QStringLiteral("/CustomTexts/stale.txt"), "old");
    f.service().exportArchive(package);
    EXPECT_EQ(test::treeNames(package), (QStringList{"manifest.json", "tavlo.db"}));
    // Hidden entries are listed so that a staging folder or an old package set aside under a
    // dotted name would show up as a second entry.
    EXPECT_EQ(QDir(f.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Backup.tavloarchive"});
}

// Each failure leaves the previous package byte-identical and no staging
// folder beside it.
TEST(ArchiveExport, FailuresLeaveThePreviousPackageUntouched)
{
    // One planned failure. When failDatabaseCopy is set, op, name and nth are not read. Otherwise
    // an empty name stands for the text's file name, which is built in the loop because it depends
    // on textId(1).
    struct Case {
        const char* what;
        FileOps::Op op;
        const char* name;
        // Which matching call fails. Replacing a package takes two moves that match its name: the
        // first sets the old package aside, the second puts the new one in its place.
        int nth;
        bool failDatabaseCopy;
    };
    const Case cases[] = {
        {"database copy", FileOps::Op::list, "", 0, true},
        {"manifest write", FileOps::Op::writeFile, "manifest.json", 1, false},
        {"final rename", FileOps::Op::move, "Backup.tavloarchive", 2, false},
        {"moving the old package aside", FileOps::Op::move, "Backup.tavloarchive", 1, false},
        {"text copy", FileOps::Op::copyFile, "", 1, false},
    };
    // A new fixture for each case keeps a planned failure from reaching the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveFixture f;
        // Gives the export a text to copy; without it the "text copy" case would have nothing to
        // fail on.
        test::writeBytes(f.library() + QStringLiteral("/index.json"),
                         CustomTextStore::encodeIndex({test::libraryEntry(test::textId(1), 0, exportDay(1))}));
        test::writeBytes(f.library() + QLatin1Char('/') + test::textId(1) + QStringLiteral(".txt"), "text");
        const QString package = f.outPath(QStringLiteral("Backup.tavloarchive"));
        // Runs before a failure is armed and produces the previous package that must survive.
        f.service().exportArchive(package);
        // Hashes the whole output folder and not just the package, so stray files beside it would
        // count as a change too.
        const auto before = test::treeHashes(f.out);
        // Makes the data differ from the first export. The clock stands still, so a package
        // wrongly replaced could otherwise look much like the old one.
        test::insertSessions(*f.pool, 2);

        // Stays empty except in the database copy case, where it wraps the fixture's pool in the
        // failing writer.
        DatabaseProvider provider;
        if (c.failDatabaseCopy)
            provider = [inner = f.pool] { return std::make_shared<FailingBackupDatabase>(inner); };
        else if (QByteArray(c.name).isEmpty())
            f.ops.failOn(c.op, test::textId(1) + QStringLiteral(".txt"), c.nth);
        else
            f.ops.failOn(c.op, QString::fromLatin1(c.name), c.nth);
        // The exception's type is left open, because the steps fail in different ways. What counts
        // is that the failure reaches the caller.
        EXPECT_ANY_THROW(f.service({}, provider).exportArchive(package));
        EXPECT_EQ(test::treeHashes(f.out), before);
        EXPECT_TRUE(stagingLeftovers(f.out).isEmpty());
    }
}

// Unlike a text or the database, a learn file that can't be copied doesn't stop the export. The
// call must return normally and the other learn file must still be in the package.
TEST(ArchiveExport, FailingLearnFileCopyLeavesOnlyThatFileOut)
{
    ArchiveFixture f;
    test::writeBytes(f.data + QStringLiteral("/learn_progress.json"), "{}");
    test::writeBytes(f.data + QStringLiteral("/learn_progress_p2.json"), "{}");
    f.ops.failOn(FileOps::Op::copyFile, QStringLiteral("learn_progress_p2.json"));
    const QString package = f.outPath(QStringLiteral("Backup.tavloarchive"));
    f.service().exportArchive(package);
    EXPECT_EQ(test::treeNames(package), (QStringList{"learn_progress.json", "manifest.json", "tavlo.db"}));
}

// An export also clears old staging folders in its output folder. Two days is past the limit and
// gets removed; one hour may belong to an export still running and has to stay.
TEST(ArchiveExport, StagingLeftoversOlderThanADayAreRemoved)
{
    ArchiveFixture f;
    const QString old = f.outPath(QStringLiteral(".tavlo-export-old"));
    const QString fresh = f.outPath(QStringLiteral(".tavlo-export-fresh"));
    test::writeBytes(old + QStringLiteral("/Backup.tavloarchive/tavlo.db"), "half");
    test::writeBytes(fresh + QStringLiteral("/Backup.tavloarchive/tavlo.db"), "running");
    // Set after the files are written, because creating entries inside a folder moves its
    // modification time forward.
    test::setModified(old, f.clock.nowDate().addDays(-2));
    test::setModified(fresh, f.clock.nowDate().addSecs(-3600));
    f.service().exportArchive(f.outPath(QStringLiteral("Backup.tavloarchive")));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh));
}

// Replacing a package takes two renames, and between them no package stands under the final name.
// The next export must finish the job when it finds such a staging folder, instead of deleting the
// last copies with it.
TEST(ArchiveExport, AKillBetweenTheTwoRenamesLosesNoPackage)
{
    ArchiveFixture f;
    // What a kill after the old package was set aside leaves behind.
    const QString staging = f.outPath(QStringLiteral(".tavlo-export-killed"));
    test::writeBytes(staging + QStringLiteral("/previous/manifest.json"), "old");
    // The finished package already carries its final name inside the staging folder, which tells
    // the recovery where it belongs. Both versions are there, and the new one is expected to win.
    test::writeBytes(staging + QStringLiteral("/Weekly.tavloarchive/manifest.json"), "new");
    test::setModified(staging, f.clock.nowDate().addDays(-2));
    // Exports under another name, so Weekly.tavloarchive can reappear only through the recovery.
    f.service().exportArchive(f.outPath(QStringLiteral("Other.tavloarchive")));
    EXPECT_EQ(test::readBytes(f.outPath(QStringLiteral("Weekly.tavloarchive/manifest.json"))), "new");
    EXPECT_FALSE(QFileInfo::exists(staging));
}

// The export applies the restore's byte limits to its own result, so that a package too large to
// be restored fails now and not on the day it is needed.
TEST(ArchiveExport, PackagesTheRestoreWouldRefuseFailVisibly)
{
    {
        SCOPED_TRACE("database");
        ArchiveFixture f;
        const QString package = f.outPath(QStringLiteral("Backup.tavloarchive"));
        f.service().exportArchive(package);
        const auto before = test::treeHashes(f.out);
        ArchiveLimits limits;
        // Lowers just the database limit below the size of the copied tavlo.db; the other limits
        // keep their defaults.
        limits.database = 1000;
        try {
            f.service(limits).exportArchive(package);
            ADD_FAILURE() << "exported";
        } catch (const ExportError& error) {
            EXPECT_EQ(error.kind(), ExportError::Kind::exceedsRestoreLimit);
            EXPECT_EQ(error.errorDescription(),
                      QStringLiteral("This archive couldn't be restored later: tavlo.db exceeds 1000 byte limit"));
        }
        EXPECT_EQ(test::treeHashes(f.out), before);
        EXPECT_TRUE(stagingLeftovers(f.out).isEmpty());
    }
    {
        SCOPED_TRACE("index");
        ArchiveFixture f;
        QList<CustomText> entries;
        // Deletion records need no text files, so the index is the one thing that grows. Twenty
        // entries pass 2,000 bytes as soon as they average more than 100 bytes.
        for (int i = 0; i < 20; ++i) {
            CustomText tombstone = test::libraryEntry(test::textId(i), i, exportDay(1));
            tombstone.deletedAt = exportDay(2);
            entries.append(tombstone);
        }
        test::writeBytes(f.library() + QStringLiteral("/index.json"), CustomTextStore::encodeIndex(entries));
        ArchiveLimits limits;
        limits.customTextIndex = 2000;
        try {
            f.service(limits).exportArchive(f.outPath(QStringLiteral("Backup.tavloarchive")));
            ADD_FAILURE() << "exported";
        } catch (const ExportError& error) {
            EXPECT_EQ(error.errorDescription(),
                      QStringLiteral("This archive couldn't be restored later: index.json exceeds 2000 byte limit"));
        }
        // There was no earlier package here, so a refused export must leave the folder empty.
        EXPECT_TRUE(test::treeNames(f.out).isEmpty());
    }
}

// Both exports share one service, one pool and one output folder, so their staging folders must
// not collide or sweep each other away.
TEST(ArchiveExport, TwoExportsAtOnceBothSucceed)
{
    ArchiveFixture f(20);
    const ExportArchiveService service = f.service();
    auto run = [&service](const QString& path) {
        // std::launch::async forces a thread of its own; a deferred task would run inside get(),
        // one export after the other. The path is captured by value because the caller's temporary
        // is gone before the thread is done with it.
        return std::async(std::launch::async, [&service, path] { service.exportArchive(path); });
    };
    auto a = run(f.outPath(QStringLiteral("A.tavloarchive")));
    auto b = run(f.outPath(QStringLiteral("B.tavloarchive")));
    // get() waits for the thread and rethrows what the export threw there.
    EXPECT_NO_THROW(a.get());
    EXPECT_NO_THROW(b.get());
    EXPECT_EQ(readManifest(f.outPath(QStringLiteral("A.tavloarchive"))).value("sessionCount").toInteger(), 20);
    EXPECT_EQ(readManifest(f.outPath(QStringLiteral("B.tavloarchive"))).value("sessionCount").toInteger(), 20);
}

// A writer thread stays inside an open transaction until the backup is finished. A backup that
// waited for the writer would hang this test, since the release comes after it.
TEST(ArchiveExport, OnlineBackupDoesNotWaitForAWriteInProgress)
{
    ArchiveFixture f(2);
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::thread writer([&] {
        f.pool->write([&](Connection& c) {
            c.execute(QStringLiteral("DELETE FROM sessions"));
            // Signalled after the DELETE, so the backup starts while the change exists but is not
            // committed.
            entered.set_value();
            released.wait();
        });
    });
    entered.get_future().wait();
    {
        Connection destination(f.root.filePath(QStringLiteral("copy.db")), Connection::Mode::readWrite, {});
        f.pool->backup(destination);
        // The copy is the last committed state, not the write under way.
        EXPECT_EQ(destination.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"))->toInteger(), 2);
    }
    // Must come before join(), because the writer waits for it inside its transaction.
    release.set_value();
    writer.join();
}

TEST(ArchiveExport, TimestampIsAsciiLocalTimeAndMatchesTheDatabaseSnapshots)
{
    // An Arabic locale can format digits as Arabic-Indic ones, which would end up in file names.
    // The default locale is shared by the whole process, so it is set back at the end for the
    // tests that follow.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    ArchiveFixture f;
    DatabaseManager::Dependencies d;
    d.folder = f.root.filePath(QStringLiteral("db"));
    d.clock = &f.clock;
    d.executor = [](std::function<void()> work) { work(); };
    DatabaseManager manager(d);
    // The fixture's clock stands at 2023-11-14T22:13:20Z, the exportedAt value of the manifest.
    // Nine hours ahead in local time gives 07:13:20 on the 15th.
    EXPECT_EQ(f.service().timestamp(), QStringLiteral("2023-11-15-071320"));
    EXPECT_EQ(f.service().timestamp(), manager.snapshotTimestamp());
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace tavlo

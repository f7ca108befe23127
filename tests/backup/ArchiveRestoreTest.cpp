// The archive restore: a package is checked before anything changes, the
// live database is replaced only by renames that roll back, and what the
// running app still holds can no longer write over the restored data.
#include "ArchiveTestSupport.h"

#include "backup/CustomTextMerge.h"
#include "db/DatabaseError.h"
#include "db/RelaunchRequired.h"
#include "model/LearnProgress.h"
#include "platform/SerialQueue.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo {
namespace {

// The fixture clock's 1,700,000,000 seconds as local time. Safety copies and the folder of
// set-aside learn files carry it in their names.
const QString kStamp = QStringLiteral("2023-11-15-071320");

// A package exported from a source library of three sessions, and a live
// data folder of five sessions whose pool stays open (WAL companions
// present), with its own learn file and library.
struct RestoreFixture {
    // Declared first because the package and data paths are built from it. Members are destroyed
    // in reverse, so the pool closes before this folder is deleted.
    QTemporaryDir root;
    test::ArchiveFixture source{3};
    QString package = root.filePath(QStringLiteral("B.tavloarchive"));
    QString data;
    ManualClock clock{1'700'000'000.0};
    test::FailingFileOps ops;
    std::shared_ptr<DatabaseWriter> pool;

    // Tests that involve the app's learn store pass its data folder here; the others get a folder
    // inside root.
    explicit RestoreFixture(const QString& dataFolder = {})
        : data(dataFolder.isEmpty() ? root.filePath(QStringLiteral("live")) : dataFolder)
    {
        // Written before the export so that the package carries it. Its content differs from the
        // live file's, which shows later which of the two is in place.
        test::writeBytes(source.data + QStringLiteral("/learn_progress.json"), "{\"from\":\"package\"}");
        source.service().exportArchive(package);
        QDir().mkpath(data);
        pool = std::make_shared<DatabasePool>(data + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*pool);
        // Five sessions against the package's three, so a count tells which database was opened.
        test::insertSessions(*pool, 5);
        test::writeBytes(data + QStringLiteral("/learn_progress.json"), "{\"from\":\"live\"}");
        // Has no counterpart in the package, so a restore must set it aside without putting
        // anything in its place.
        test::writeBytes(data + QStringLiteral("/learn_progress_p2.json"), "{\"from\":\"live p2\"}");
    }

    // Builds a new service on each call. The provider captures its own reference to the pool, so a
    // service kept in a variable would hold the pool open even after pool.reset().
    ExportArchiveService service(ArchiveLimits limits = {})
    {
        return ExportArchiveService([db = pool] { return db; }, [folder = data] { return folder; }, ops, clock, limits);
    }
    QString live(const QString& name) const { return data + QLatin1Char('/') + name; }
    QString inPackage(const QString& name) const { return package + QLatin1Char('/') + name; }
    // Changes the exported manifest in place. The other fields stay true, so a refusal can be put
    // down to the one change.
    void setManifest(const std::function<void(QJsonObject&)>& change)
    {
        QJsonObject manifest = QJsonDocument::fromJson(test::readBytes(inPackage("manifest.json"))).object();
        change(manifest);
        test::writeBytes(inPackage("manifest.json"), QJsonDocument(manifest).toJson());
    }
};

// The error text a restore throws, "" when it succeeds.
QString restoreError(const ExportArchiveService& service, const QString& package)
{
    // A DatabaseError is returned as its bare name, which matches none of the expected texts: a
    // database failure must reach the user as an archive error. It has its own handler ahead of
    // the general one for that reason.
    try {
        service.restore(package);
        return {};
    } catch (const DatabaseError&) {
        return QStringLiteral("DatabaseError");
    } catch (const std::exception& error) {
        return archiveErrorDescription(error);
    }
}

// The data folder's entries with their bytes, but only the presence of the
// WAL index ("-shm"): it is shared memory that every read of the open pool
// writes to, never data.
QMap<QString, QByteArray> liveFolderState(const QString& folder)
{
    // A constant replaces the hash of the -shm file, so a missing or additional one still shows as
    // a difference while changed content doesn't.
    auto hashes = test::treeHashes(folder);
    for (auto it = hashes.begin(); it != hashes.end(); ++it) {
        if (it.key().endsWith(QLatin1String("-shm")))
            it.value() = "wal index";
    }
    return hashes;
}

// Overwrites 64 bytes at offset 8,192, the start of the third 4,096-byte page. The file must be
// longer than 12,288 bytes so that this page is complete. Its size stays the same, so a comparison
// with the declared size can't find the damage.
void damagePage(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), 3 * 4096);
    file.seek(2 * 4096);
    file.write(QByteArray(64, '\xff'));
}

// Each case spoils a good package in one way, tries to restore it and then compares the data
// folder and the package with their state before the attempt.
TEST(ArchiveRestore, BadPackagesChangeNothing)
{
    const QString missingManifest = QStringLiteral("Incompatible archive: missing or unreadable manifest");
    struct Case {
        const char* what;
        std::function<void(RestoreFixture&)> spoil;
        QString error;  // exact text; "quick_check" for any quick-check answer
    };
    const Case cases[] = {
        {"no manifest", [](RestoreFixture& f) { QFile::remove(f.inPackage("manifest.json")); }, missingManifest},
        {"manifest a folder",
         [](RestoreFixture& f) {
             QFile::remove(f.inPackage("manifest.json"));
             QDir().mkpath(f.inPackage("manifest.json"));
         },
         missingManifest},
        {"manifest a link",
         [](RestoreFixture& f) {
             // The link leads to the genuine manifest, so its content is fine and the refusal is
             // due to the link.
             QFile::rename(f.inPackage("manifest.json"), f.root.filePath("manifest.json"));
             QFile::link(f.root.filePath("manifest.json"), f.inPackage("manifest.json"));
         },
         missingManifest},
        {"manifest of 256,001 bytes",
         [](RestoreFixture& f) {
             QByteArray bytes = test::readBytes(f.inPackage("manifest.json"));
             // Spaces after the closing brace keep the JSON valid, which leaves the size as the
             // one thing wrong: a single byte over the 256,000 that the edge test accepts.
             bytes.append(QByteArray(256'001 - bytes.size(), ' '));
             test::writeBytes(f.inPackage("manifest.json"), bytes);
         },
         missingManifest},
        {"manifest not JSON", [](RestoreFixture& f) { test::writeBytes(f.inPackage("manifest.json"), "format?"); },
         missingManifest},
        {"manifest without format",
         [](RestoreFixture& f) { f.setManifest([](QJsonObject& m) { m.remove("format"); }); }, missingManifest},
        {"format 2", [](RestoreFixture& f) { f.setManifest([](QJsonObject& m) { m["format"] = "tavloarchive/2"; }); },
         QStringLiteral("Incompatible archive: unrecognised format \"tavloarchive/2\"")},
        {"schema 0", [](RestoreFixture& f) { f.setManifest([](QJsonObject& m) { m["schemaVersion"] = 0; }); },
         QStringLiteral("Incompatible archive: schema version 0 is outside supported range (1...10)")},
        {"schema 11", [](RestoreFixture& f) { f.setManifest([](QJsonObject& m) { m["schemaVersion"] = 11; }); },
         QStringLiteral("Incompatible archive: schema version 11 is outside supported range (1...10)")},
        {"no database", [](RestoreFixture& f) { QFile::remove(f.inPackage("tavlo.db")); },
         QStringLiteral("The archive doesn't contain a database file")},
        {"database a folder",
         [](RestoreFixture& f) {
             QFile::remove(f.inPackage("tavlo.db"));
             QDir().mkpath(f.inPackage("tavlo.db"));
         },
         QStringLiteral("Incompatible archive: tavlo.db is not a regular file")},
        {"database a link to one outside",
         [](RestoreFixture& f) {
             QFile::remove(f.inPackage("tavlo.db"));
             // The target is a real, usable database, so nothing but the link can be the reason
             // for the refusal.
             QFile::link(f.source.data + "/tavlo.db", f.inPackage("tavlo.db"));
         },
         QStringLiteral("Incompatible archive: tavlo.db is not a regular file")},
        {"database grown past its declared size",
         [](RestoreFixture& f) {
             QFile file(f.inPackage("tavlo.db"));
             // Adds one zero-filled page while databaseBytes in the manifest keeps the old size.
             file.resize(file.size() + 4096);
         },
         QStringLiteral("quick_check")},
        {"not SQLite", [](RestoreFixture& f) { test::writeBytes(f.inPackage("tavlo.db"), QByteArray(8192, 'x')); },
         QStringLiteral("quick_check")},
        {"cut to half",
         [](RestoreFixture& f) {
             QFile file(f.inPackage("tavlo.db"));
             file.resize(file.size() / 2);
         },
         QStringLiteral("quick_check")},
        {"one damaged page", [](RestoreFixture& f) { damagePage(f.inPackage("tavlo.db")); },
         QStringLiteral("quick_check")},
        {"empty, from before sizes were declared",
         [](RestoreFixture& f) {
             // SQLite takes a file of zero bytes for a valid empty database, so a check for damage
             // finds nothing. The declared size has to go as well, or the mismatch would be
             // reported first. What remains is the refusal for having no session history.
             test::writeBytes(f.inPackage("tavlo.db"), {});
             f.setManifest([](QJsonObject& m) { m.remove("databaseBytes"); });
         },
         QStringLiteral("Incompatible archive: the archive's database holds no session history")},
        {"hot journal and WAL beside a damaged database",
         [](RestoreFixture& f) {
             damagePage(f.inPackage("tavlo.db"));
             // SQLite looks for files with these names when it opens a database and may replay or
             // delete them. The comparison of the package below shows that checking it left them
             // alone.
             test::writeBytes(f.inPackage("tavlo.db-journal"), QByteArray(4096, '\x01'));
             test::writeBytes(f.inPackage("tavlo.db-wal"), QByteArray(8192, '\x02'));
         },
         QStringLiteral("quick_check")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreFixture f;
        c.spoil(f);
        // Taken after the package was spoiled, so the damage belongs to the starting state and
        // just the restore's own changes count.
        const auto dataBefore = test::treeHashes(f.data);
        const auto packageBefore = test::treeHashes(f.package);
        const QString error = restoreError(f.service(), f.package);
        // The cases marked this way share one message, whatever the check found, because the user
        // can do nothing with the details.
        if (c.error == QLatin1String("quick_check")) {
            EXPECT_EQ(error, QStringLiteral("This archive is damaged and can't be restored; nothing was changed."));
        } else {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(test::treeHashes(f.data), dataBefore);
        EXPECT_EQ(test::treeHashes(f.package), packageBefore);
        // A refused package must not leave the running app with a database it can no longer write
        // to.
        EXPECT_FALSE(f.pool->writesSuspended());
    }
}

// The counterpart to the refused packages: values exactly on a limit, and a field that may be
// absent, must not stop a restore.
TEST(ArchiveRestore, EdgeValuesThatPass)
{
    struct Case {
        const char* what;
        std::function<void(RestoreFixture&)> change;
    };
    const Case cases[] = {
        {"manifest of exactly 256,000 bytes",
         [](RestoreFixture& f) {
             QByteArray bytes = test::readBytes(f.inPackage("manifest.json"));
             // Pads to exactly 256,000 bytes, the largest manifest accepted.
             bytes.append(QByteArray(256'000 - bytes.size(), ' '));
             test::writeBytes(f.inPackage("manifest.json"), bytes);
         }},
        {"schema 1", [](RestoreFixture& f) { f.setManifest([](QJsonObject& m) { m["schemaVersion"] = 1; }); }},
        {"schema 10", [](RestoreFixture& f) { f.setManifest([](QJsonObject& m) { m["schemaVersion"] = 10; }); }},
        {"no customTextCount",
         [](RestoreFixture& f) { f.setManifest([](QJsonObject& m) { m.remove("customTextCount"); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreFixture f;
        c.change(f);
        EXPECT_EQ(restoreError(f.service(), f.package), QString());
        // Opens the file anew by its path, because f.pool still holds the database that was moved
        // aside. Three sessions mean the package's database is in place.
        EXPECT_EQ(
            test::countSessions(*std::make_shared<DatabasePool>(f.live("tavlo.db"), DatabaseManager::configuration())),
            3);
    }
}

TEST(ArchiveRestore, InstallsTheCopyKeepsASafetyCopyAndStopsStaleWrites)
{
    // Must come before the fixture, whose data folder is derived from TAVLO_HOME.
    test::TempHome home;
    // The learn store writes into the data folder of TAVLO_HOME.
    RestoreFixture f(DatabaseManager::databaseFolder());
    // The database really holds three sessions. A wrong count in the manifest is logged but
    // doesn't stop the restore, and the outcome reports the number found in the installed
    // database.
    f.setManifest([](QJsonObject& m) { m["sessionCount"] = 4; });
    test::LogCapture log;

    const auto outcome = f.service().restore(f.package);

    EXPECT_EQ(outcome.safetyCopy, QStringLiteral("tavlo.db.before-restore-") + kStamp);
    EXPECT_EQ(outcome.installedSessionCount, 3);
    EXPECT_TRUE(outcome.notRestored.isEmpty());
    // The WAL can hold commits that are not yet in the main file, so the companions have to move
    // along under the same new name for the safety copy to be complete.
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_TRUE(QFileInfo::exists(f.live(outcome.safetyCopy + QLatin1String(suffix)))) << suffix;
    // The staged database is renamed into place and leaves nothing behind under its temporary
    // name.
    EXPECT_TRUE(QDir(f.data).entryList({QStringLiteral("tavlo.db.incoming-*")}).isEmpty());
    EXPECT_TRUE(QDir(f.data).entryList({QStringLiteral("*.restore-tmp")}, QDir::Files | QDir::Hidden).isEmpty());
    const QString category = QStringLiteral("com.tavlo.ExportArchiveService");
    EXPECT_TRUE(
        log.contains(category, QStringLiteral("Restore sessionCount mismatch: manifest claims 4, installed DB has 3")));
    EXPECT_TRUE(log.contains(category, QStringLiteral("Restored archive from B.tavloarchive. Old DB preserved as ")
                                           + outcome.safetyCopy));

    // Learn files: the package's one replaced the live one; the live files
    // are kept aside.
    EXPECT_EQ(test::readBytes(f.live("learn_progress.json")), "{\"from\":\"package\"}");
    // The package has no such file, so the live one is gone from its place and survives just in
    // the folder set aside.
    EXPECT_FALSE(QFileInfo::exists(f.live("learn_progress_p2.json")));
    const QString learnAside = f.live(QStringLiteral("learn_progress.before-restore-") + kStamp);
    EXPECT_EQ(test::readBytes(learnAside + "/learn_progress.json"), "{\"from\":\"live\"}");
    EXPECT_EQ(test::readBytes(learnAside + "/learn_progress_p2.json"), "{\"from\":\"live p2\"}");

    // The pool the app still holds: reads go on, writes fail visibly, and
    // no session starts until the relaunch.
    EXPECT_TRUE(RelaunchRequired::shared().isRequired());
    // Renaming a file doesn't affect connections that have it open, so the pool still reads the
    // old five sessions while the path already leads to the new database.
    EXPECT_EQ(test::countSessions(*f.pool), 5);
    try {
        test::insertSessions(*f.pool, 1);
        ADD_FAILURE() << "wrote after the restore";
    } catch (const DatabaseError& error) {
        // Code 8 is SQLite's SQLITE_READONLY. Failing here matters because a write through the old
        // pool would land in the safety copy and be missing after the relaunch.
        EXPECT_EQ(error.resultCode(), 8);
        EXPECT_EQ(error.message(), QStringLiteral("The history database was replaced by a restore. Quit and reopen "
                                                  "Tavlo to use it."));
    }
    // The refused insert left no row behind.
    EXPECT_EQ(test::countSessions(*f.pool), 5);
    {
        Connection restored(f.live("tavlo.db"), Connection::Mode::readOnly, {});
        EXPECT_EQ(restored.fetchValue("SELECT COUNT(*) FROM sessions")->toInteger(), 3);
    }
    // A learn save from the progress held in memory is dropped.
    LearnProgress::save(LearnProgress::defaultProgress(QStringLiteral("default")));
    // Waits for queued work, so a save still on its way would have reached the file before it is
    // read.
    SerialQueue::drainAll();
    EXPECT_EQ(test::readBytes(f.live("learn_progress.json")), "{\"from\":\"package\"}");
}

// Makes one step of the installation fail and expects the data folder, the pool and the learn
// store to be as usable as before.
TEST(ArchiveRestore, InstallFailuresRollBackEveryFile)
{
    struct Case {
        const char* what;
        FileOps::Op op;
        QString name;
        int nth;
        QString error;
    };
    const QString installFailed =
        QStringLiteral("Incompatible archive: failed to install restored database (your original data was preserved)");
    // Two moves match "tavlo.db": the first sets the live database aside and the second installs
    // the copy, hence the 2. The staged copy fails earlier and reports the cause, while the two
    // moves share a general message.
    const Case cases[] = {
        {"moving the copy into place", FileOps::Op::move, QStringLiteral("tavlo.db"), 2, installFailed},
        {"moving the -shm aside", FileOps::Op::move, QStringLiteral("tavlo.db-shm"), 1, installFailed},
        {"the staged copy", FileOps::Op::copyFile, QStringLiteral("tavlo.db"), 1,
         QStringLiteral("Incompatible archive: failed to stage archive database: Couldn't copy “tavlo.db”: No space "
                        "left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempHome home;
        RestoreFixture f(DatabaseManager::databaseFolder());
        // Uses the variant that ignores the content of the -shm file, since the open pool may
        // write to it between the two snapshots.
        const auto before = liveFolderState(f.data);
        f.ops.failOn(c.op, c.name, c.nth);
        EXPECT_EQ(restoreError(f.service(), f.package), c.error);
        // Shows that the planned failure really happened. Without it, a file name that no longer
        // matched would let the case test nothing.
        EXPECT_EQ(f.ops.failures(), 1);
        EXPECT_EQ(liveFolderState(f.data), before);
        // Still the app's working database and learn store, and sessions
        // start again.
        EXPECT_FALSE(RelaunchRequired::shared().isRequired());
        // Proves that writing is possible again: five sessions plus this one make six.
        EXPECT_NO_THROW(test::insertSessions(*f.pool, 1));
        EXPECT_EQ(test::countSessions(*f.pool), 6);
        // Writes to the data folder directly, and the changed content shows that the block on
        // learn saves was lifted.
        LearnProgress::saveNow(LearnProgress::defaultProgress(QStringLiteral("default")));
        EXPECT_NE(test::readBytes(f.live("learn_progress.json")), "{\"from\":\"live\"}");
    }
}

// Learn files are handled one by one: the live ones are set aside as a group, and a packaged file
// that can't be accepted is reported without stopping the rest.
TEST(ArchiveRestore, LearnFilesOfThePackage)
{
    {
        SCOPED_TRACE("package without learn files");
        RestoreFixture f;
        // Even with nothing to put in their place, the live learn files are set aside, so the
        // result matches the package and doesn't mix two states.
        QFile::remove(f.inPackage("learn_progress.json"));
        EXPECT_TRUE(f.service().restore(f.package).notRestored.isEmpty());
        EXPECT_TRUE(QDir(f.data).entryList({QStringLiteral("learn_progress*.json")}, QDir::Files).isEmpty());
        EXPECT_EQ(test::treeNames(f.live(QStringLiteral("learn_progress.before-restore-") + kStamp)),
                  (QStringList{"learn_progress.json", "learn_progress_p2.json"}));
    }
    {
        SCOPED_TRACE("one over the limit, one a link out");
        RestoreFixture f;
        // One byte over the limit of 5,000,000.
        test::writeBytes(f.inPackage("learn_progress_big.json"), QByteArray(5'000'001, ' '));
        test::writeBytes(f.root.filePath("outside.json"), "{\"outside\":true}");
        QFile::link(f.root.filePath("outside.json"), f.inPackage("learn_progress_link.json"));
        test::LogCapture log;
        const auto outcome = f.service().restore(f.package);
        QStringList skipped = outcome.notRestored;
        // Sorted because the order in which skipped files are reported is not part of the
        // contract.
        skipped.sort();
        EXPECT_EQ(skipped, (QStringList{"learn_progress_big.json", "learn_progress_link.json"}));
        EXPECT_EQ(test::readBytes(f.live("learn_progress.json")), "{\"from\":\"package\"}");
        EXPECT_FALSE(QFileInfo::exists(f.live("learn_progress_big.json")));
        EXPECT_FALSE(QFileInfo::exists(f.live("learn_progress_link.json")));
        EXPECT_TRUE(log.contains("com.tavlo.ExportArchiveService",
                                 "Skipping archived learn_progress_big.json: Incompatible archive: "
                                 "learn_progress_big.json exceeds 5000000 byte limit"));
    }
}

// Three older safety copies plus the one made by this restore give four, of which the two newest
// stay: the new one and old3.
TEST(ArchiveRestore, KeepsTheTwoNewestSafetyCopies)
{
    RestoreFixture f;
    // The real time, not the fixture's clock: files written during the test get real modification
    // times, and ages are compared with those.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("tavlo.db.before-restore-old%1").arg(i);
        for (const char* suffix : {"", "-wal", "-shm"})
            test::writeBytes(f.live(name + QLatin1String(suffix)), "old");
        // Gives ages of 9, 8 and 7 days for old1, old2 and old3, so old3 is the newest of the
        // three.
        test::setModified(f.live(name), now.addDays(-10 + i));
        QDir().mkpath(f.live(QStringLiteral("learn_progress.before-restore-old%1").arg(i)));
        test::setModified(f.live(QStringLiteral("learn_progress.before-restore-old%1").arg(i)), now.addDays(-10 + i));
    }
    const auto outcome = f.service().restore(f.package);
    // The -wal and -shm files go or stay together with their database.
    QStringList expected = {outcome.safetyCopy,
                            outcome.safetyCopy + "-shm",
                            outcome.safetyCopy + "-wal",
                            "tavlo.db.before-restore-old3",
                            "tavlo.db.before-restore-old3-shm",
                            "tavlo.db.before-restore-old3-wal"};
    expected.sort();
    EXPECT_EQ(QDir(f.data).entryList({QStringLiteral("tavlo.db.before-restore-*")}, QDir::Files, QDir::Name), expected);
    EXPECT_EQ(
        QDir(f.data).entryList({QStringLiteral("learn_progress.before-restore-*")}, QDir::Dirs, QDir::Name),
        (QStringList{QStringLiteral("learn_progress.before-restore-") + kStamp, "learn_progress.before-restore-old3"}));
}

// The fixture's clock stands still, so both restores get the same stamp. The second must choose a
// free name by adding "-2", or it would overwrite the first safety copy, which holds the user's
// original data.
TEST(ArchiveRestore, TwoRestoresInOneSecondKeepBothSafetyCopies)
{
    RestoreFixture f;
    const auto first = f.service().restore(f.package);
    const auto second = f.service().restore(f.package);
    EXPECT_EQ(first.safetyCopy, QStringLiteral("tavlo.db.before-restore-") + kStamp);
    EXPECT_EQ(second.safetyCopy, QStringLiteral("tavlo.db.before-restore-") + kStamp + QStringLiteral("-2"));
    EXPECT_TRUE(QFileInfo::exists(f.live(first.safetyCopy)));
    EXPECT_TRUE(QFileInfo::exists(f.live(second.safetyCopy)));
}

// A package without texts leaves the live ones alone, one text that can't be restored doesn't hold
// back another, and a linked folder is not followed.
TEST(ArchiveRestore, CustomTextsAreMergedOnlyFromInsideThePackage)
{
    {
        SCOPED_TRACE("no CustomTexts in the package");
        RestoreFixture f;
        // Not a valid index, which is fine here, since the folder must come through the restore
        // byte for byte.
        test::writeBytes(f.live("CustomTexts/index.json"), "live index");
        const auto before = test::treeHashes(f.live("CustomTexts"));
        f.service().restore(f.package);
        EXPECT_EQ(test::treeHashes(f.live("CustomTexts")), before);
    }
    {
        SCOPED_TRACE("texts merged, one skipped");
        RestoreFixture f;
        const QDateTime at(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
        test::writeBytes(f.inPackage("CustomTexts/index.json"),
                         CustomTextStore::encodeIndex(
                             {test::libraryEntry(test::textId(1), 0, at), test::libraryEntry(test::textId(2), 1, at)}));
        test::writeBytes(f.inPackage("CustomTexts/" + test::textId(1) + ".txt"), "one");
        // Valid entry and file name, but far larger than the first text. It must be reported as
        // not restored while the first text is still merged.
        test::writeBytes(f.inPackage("CustomTexts/" + test::textId(2) + ".txt"), QByteArray(6'242'881, 'x'));
        const auto outcome = f.service().restore(f.package);
        EXPECT_EQ(test::readBytes(f.live("CustomTexts/" + test::textId(1) + ".txt")), "one");
        // The skipped text is reported both by its id and by its file name.
        EXPECT_TRUE(outcome.notRestored.contains(test::textId(2)));
        EXPECT_TRUE(outcome.notRestored.contains(test::textId(2) + ".txt"));
    }
    {
        SCOPED_TRACE("CustomTexts and a learn file linked outside");
        RestoreFixture f;
        const QString outside = f.root.filePath("outside");
        // The index and the text outside are well-formed, so they would be merged if the link were
        // followed.
        test::writeBytes(
            outside + "/index.json",
            CustomTextStore::encodeIndex({test::libraryEntry(test::textId(1), 0, QDateTime::currentDateTimeUtc())}));
        test::writeBytes(outside + "/" + test::textId(1) + ".txt", "outside text");
        test::writeBytes(outside + "/learn.json", "{\"outside\":1}");
        QFile::link(outside, f.inPackage("CustomTexts"));
        QFile::link(outside + "/learn.json", f.inPackage("learn_progress_x.json"));
        // A regular file beside the linked ones. It must still be restored, because refusing one
        // item doesn't affect its neighbours.
        test::writeBytes(f.inPackage("learn_progress_y.json"), "{}");
        const auto outcome = f.service().restore(f.package);
        // The database is installed even though two other items were refused.
        EXPECT_EQ(
            test::countSessions(*std::make_shared<DatabasePool>(f.live("tavlo.db"), DatabaseManager::configuration())),
            3);
        EXPECT_TRUE(outcome.notRestored.contains("CustomTexts"));
        EXPECT_TRUE(outcome.notRestored.contains("learn_progress_x.json"));
        EXPECT_FALSE(QFileInfo::exists(f.live("CustomTexts/" + test::textId(1) + ".txt")));
        EXPECT_FALSE(QFileInfo::exists(f.live("learn_progress_x.json")));
        EXPECT_EQ(test::readBytes(f.live("learn_progress_y.json")), "{}");
    }
}

// Starts a new DatabaseManager on what a restore left behind, either finished or stopped halfway,
// and counts sessions to see which database it opened: 3 for the package's, 5 for the original.
TEST(ArchiveRestore, TheNextLaunchOpensTheRestoredOrRecoversTheSafetyCopy)
{
    // The folder can be replaced to open a copy of the data. The executor runs its work at once on
    // the calling thread, so no background task outlives a check.
    auto openManager = [](RestoreFixture& f, const QString& folder = {}) {
        DatabaseManager::Dependencies d;
        d.folder = folder.isEmpty() ? f.data : folder;
        d.clock = &f.clock;
        d.executor = [](std::function<void()> work) { work(); };
        return std::make_unique<DatabaseManager>(d);
    };
    {
        SCOPED_TRACE("restored database present");
        RestoreFixture f;
        f.service().restore(f.package);
        // Lets go of the old pool first, as quitting the app would.
        f.pool.reset();
        EXPECT_EQ(test::countSessions(*openManager(f)->dbPool()), 3);
    }
    {
        SCOPED_TRACE("killed after the live database moved aside");
        RestoreFixture f;
        f.service().restore(f.package);
        f.pool.reset();
        // Removing the installed database leaves the state between the two renames: the original
        // is set aside and nothing stands in its place. The manager must then bring back the
        // safety copy.
        QFile::remove(f.live("tavlo.db"));
        EXPECT_EQ(test::countSessions(*openManager(f)->dbPool()), 5);
    }
    {
        SCOPED_TRACE("stopped after moving only tavlo.db aside, roll-back failing too");
        RestoreFixture f;
        f.ops.failOn(FileOps::Op::move, QStringLiteral("tavlo.db-wal"));
        // No copy is installed in this run, because moving the WAL already failed. The second move
        // matching "tavlo.db" is therefore the one that rolls back.
        f.ops.failOn(FileOps::Op::move, QStringLiteral("tavlo.db"), 2);
        EXPECT_FALSE(restoreError(f.service(), f.package).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(f.live("tavlo.db")));
        // The two halves now lie under different names: the database under its safety name, its
        // WAL still under the live one.
        EXPECT_TRUE(QFileInfo::exists(f.live("tavlo.db-wal")));
        // What a kill leaves on disk: the files as they are now, the pool's
        // WAL not merged into the moved file.
        const QString after = f.root.filePath("after-kill");
        // A copy is needed because f.pool stays open. Closing it could merge the WAL and so remove
        // the very state to be tested.
        QDir().mkpath(after);
        for (const QString& name : QDir(f.data).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(f.live(name), after + "/" + name));
        auto manager = openManager(f, after);
        EXPECT_TRUE(QFileInfo::exists(after + "/tavlo.db"));
        // All five sessions are back only if the database was returned to its own name, next to
        // the WAL that belongs to it.
        EXPECT_EQ(test::countSessions(*manager->dbPool()), 5);
    }
}

}  // namespace
}  // namespace tavlo

// The backup tab's flows on real archives: the export's names and errors,
// the restore pick, the restore's reload, upload queue and relaunch request,
// its failures, the library's saves held meanwhile, and forgetting the
// local backup folder.
#include "ArchiveTestSupport.h"
#include "support/PoolSupport.h"

#include "backup/BackupService.h"
#include "backup/BackupTabController.h"
#include "customtext/CustomTextSyncHooks.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/FileDialogs.h"
#include "platform/RevealFile.h"
#include "platform/UserDefaults.h"
#include "support/ObservedTextSync.h"
#include "support/TempHome.h"
#include "sync/CustomTextSyncService.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo {
namespace {

// Answers each dialog with the next queued answer (none: cancelled) and
// records what it was shown.
class QueuedAnswerDialogs final : public FileDialogs {
public:
    // Taken from the front, one per dialog. An empty queue and a queued empty optional both mean
    // cancelled.
    QList<std::optional<QString>> answers;
    FileDialogTexts lastTexts;
    // Empty after an open dialog, because just the save dialog passes a suggested name.
    QString lastSuggested;
    void chooseFolder(QObject*, const FileDialogTexts& t, const QString&, Completion done) override
    {
        answer(t, {}, std::move(done));
    }
    void chooseFileOrFolder(QObject*, const FileDialogTexts& t, const QString&, const QStringList&,
                            Completion done) override
    {
        answer(t, {}, std::move(done));
    }
    void chooseSaveLocation(QObject*, const FileDialogTexts& t, const QString& suggested, const QStringList&,
                            Completion done) override
    {
        answer(t, suggested, std::move(done));
    }

private:
    void answer(const FileDialogTexts& t, const QString& suggested, Completion done)
    {
        // Recorded before done() runs, because the completion calls straight back into the code
        // under test.
        lastTexts = t;
        lastSuggested = suggested;
        done(answers.isEmpty() ? std::nullopt : answers.takeFirst());
    }
};

// Takes the place of the real upload queue. Both kinds of request go into one list in order of
// arrival, so a test can compare ids, kinds and order at once; deferred content and positions are
// ignored.
class RecordingTextHooks final : public CustomTextSyncHooks {
public:
    QStringList calls;
    void queueContentUpload(const QString& id) override { calls << QStringLiteral("content ") + id; }
    void queuePositionUpload(const QString& id) override { calls << QStringLiteral("position ") + id; }
    void applyDeferredContent(const QString&) override {}
    void applyDeferredPosition(const QString&) override {}
};

// A package of a two-session library with one text of its own, and a live
// data folder of five sessions with a library of one text, the controller
// over both.
struct TabControllerFixture {
    test::TempHome home;
    test::ArchiveFixture source{2};
    test::ArchiveFixture live{5};
    QString package = source.outPath(QStringLiteral("B.tavloarchive"));
    UserDefaults defaults;
    AppActivation activation;
    QueuedAnswerDialogs dialogs;
    RecordingTextHooks hooks;
    // The constructor builds these from top to bottom, as later ones receive pointers or
    // references to earlier ones. Destruction runs the other way, so the controller goes first and
    // the store outlives the text sync that points to it.
    std::unique_ptr<ExportArchiveService> exporter;
    std::unique_ptr<BackupService> backup;
    std::unique_ptr<CustomTextStore> store;
    std::unique_ptr<CustomTextSyncService> textSync;
    std::unique_ptr<BackupTabController> controller;
    QStringList revealed;
    int quits = 0;

    // The limits reach just the live side's exporter. The package comes from the source's own
    // service, so a test can make exports fail and still have a good package.
    explicit TabControllerFixture(ArchiveLimits limits = {})
    {
        // The export comes first because the library files are then written into the finished
        // package. They give it text 7, while the live library holds text 1, so a restore has an
        // entry to add.
        source.service().exportArchive(package);
        const QDateTime at(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
        test::writeBytes(package + QStringLiteral("/CustomTexts/index.json"),
                         CustomTextStore::encodeIndex({test::libraryEntry(test::textId(7), 0, at)}));
        test::writeBytes(package + QStringLiteral("/CustomTexts/") + test::textId(7) + QStringLiteral(".txt"),
                         "from the package");
        // Has to be on disk before loadIfNeeded() below, or the store would start without text 1.
        test::writeBytes(live.library() + QStringLiteral("/index.json"),
                         CustomTextStore::encodeIndex({test::libraryEntry(test::textId(1), 0, at)}));
        test::writeBytes(live.library() + QStringLiteral("/") + test::textId(1) + QStringLiteral(".txt"),
                         test::textOfWords(100, QStringLiteral("live")));

        exporter = std::make_unique<ExportArchiveService>([db = live.pool] { return db; },
                                                          [d = live.data] { return d; }, live.ops, live.clock, limits);
        backup =
            std::make_unique<BackupService>(defaults, live.clock, live.data, *exporter, live.ops, &dialogs, activation);
        store = std::make_unique<CustomTextStore>(live.library(), live.clock);
        // The store now holds a one-entry index in memory, which would drop restored texts if it
        // were saved over a merged index. That is the situation the held saves are tested against.
        store->loadIfNeeded();
        CustomTextSyncService::Dependencies sync;
        sync.store = store.get();
        sync.defaults = &defaults;
        textSync = std::make_unique<test::ObservedTextSync>(hooks, sync);
        BackupTabController::Dependencies deps;
        deps.exporter = exporter.get();
        deps.backup = backup.get();
        deps.dialogs = &dialogs;
        deps.store = store.get();
        deps.textSync = textSync.get();
        deps.defaults = &defaults;
        deps.quit = [this] { ++quits; };
        controller = std::make_unique<BackupTabController>(deps);
        RevealFile::setHandler([this](const QString& path) { revealed << path; });
    }
    ~TabControllerFixture()
    {
        // A running export or restore may still use the store, the hooks and the exporter, so it
        // is waited for before any member goes.
        settle();
        RevealFile::setHandler({});
    }
    void settle()
    {
        // The background work comes first and the events it posted run after it; in the opposite
        // order the upload requests would be missed.
        test::settleSharedPool();
        // The upload requests a finished restore queued.
        QCoreApplication::processEvents();
    }
    // Reads the entries in memory, not the index on disk, so it shows whether the store was
    // reloaded.
    QStringList libraryIds() const
    {
        QStringList ids;
        for (const CustomText& text : store->entries())
            ids << text.id;
        return ids;
    }
};

TEST(BackupTabController, ExportNamesRevealsAndReportsFailures)
{
    {
        SCOPED_TRACE("cancel");
        TabControllerFixture f;
        // Nothing is queued, so the dialog is cancelled: no file is revealed and no error is set.
        f.controller->exportArchive();
        f.settle();
        EXPECT_EQ(f.dialogs.lastSuggested, QStringLiteral("Tavlo-2023-11-15-071320.tavloarchive"));
        EXPECT_EQ(f.dialogs.lastTexts.title, QStringLiteral("Export Tavlo Archive"));
        EXPECT_EQ(f.dialogs.lastTexts.acceptLabel, QStringLiteral("Save"));
        EXPECT_TRUE(f.revealed.isEmpty());
        EXPECT_FALSE(f.controller->importError());
    }
    // The extension is added unless the name already ends in exactly ".tavloarchive". The match is
    // case-sensitive, so the upper-case name gets a second one. The first and last rows lead to
    // the same path, so the last also exports over an existing package.
    const struct {
        const char* typed;
        const char* written;
    } names[] = {
        {"Backup", "Backup.tavloarchive"},
        {"Backup.zip", "Backup.zip.tavloarchive"},
        {"Backup.TAVLOARCHIVE", "Backup.TAVLOARCHIVE.tavloarchive"},
        {"Backup.tavloarchive", "Backup.tavloarchive"},
    };
    TabControllerFixture f;
    for (const auto& name : names) {
        SCOPED_TRACE(name.typed);
        // The rows share one fixture, so reveals from the row before have to go.
        f.revealed.clear();
        f.dialogs.answers = {f.live.outPath(QString::fromLatin1(name.typed))};
        f.controller->exportArchive();
        f.settle();
        const QString written = f.live.outPath(QString::fromLatin1(name.written));
        EXPECT_EQ(f.revealed, QStringList{written});
        // Said in the tab too: no file manager may answer the reveal.
        EXPECT_EQ(f.controller->lastExport(), written);
        EXPECT_TRUE(QFileInfo::exists(written + QStringLiteral("/manifest.json")));
        EXPECT_FALSE(f.controller->importError());
    }
    {
        SCOPED_TRACE("an export the restore would refuse");
        ArchiveLimits small;
        // A real database exceeds a limit of 1, so the export itself fails. The checks below want
        // a reason of its own after the common prefix, not the general text for file errors.
        small.database = 1;
        TabControllerFixture g(small);
        g.dialogs.answers = {g.live.outPath(QStringLiteral("Small"))};
        g.controller->exportArchive();
        g.settle();
        ASSERT_TRUE(g.controller->importError());
        EXPECT_TRUE(g.controller->importError()->startsWith(QStringLiteral("Couldn't export the archive: ")));
        EXPECT_NE(*g.controller->importError(),
                  QStringLiteral("Couldn't export the archive: the file couldn't be saved"));
        EXPECT_TRUE(g.revealed.isEmpty());
    }
    {
        SCOPED_TRACE("a file error");
        // The parent folder does not exist and the export does not create it.
        f.dialogs.answers = {f.live.outPath(QStringLiteral("missing-folder/Backup"))};
        f.controller->exportArchive();
        f.settle();
        EXPECT_EQ(f.controller->importError(),
                  QStringLiteral("Couldn't export the archive: the file couldn't be saved"));
    }
}

TEST(BackupTabController, OnlyATavloarchiveIsOfferedForRestore)
{
    TabControllerFixture f;
    // Neither file is created: the pick is judged by the name's ending alone, and the upper-case
    // ending is refused.
    for (const char* name : {"notes.txt", "Old.TAVLOARCHIVE"}) {
        SCOPED_TRACE(name);
        f.dialogs.answers = {f.source.outPath(QString::fromLatin1(name))};
        f.controller->pickArchiveForRestore();
        EXPECT_FALSE(f.controller->pendingRestoreURL());
        EXPECT_EQ(f.controller->importError(),
                  QStringLiteral("That doesn't look like a Tavlo archive (expected .tavloarchive extension)."));
        // Cleared so the next round cannot pass on the message from this one.
        f.controller->setImportError(std::nullopt);
    }
    EXPECT_EQ(f.dialogs.lastTexts.title, QStringLiteral("Choose a Tavlo archive"));
    EXPECT_EQ(f.dialogs.lastTexts.acceptLabel, QStringLiteral("Open"));
    f.controller->pickArchiveForRestore();  // cancelled
    EXPECT_FALSE(f.controller->pendingRestoreURL());
    EXPECT_FALSE(f.controller->importError());
    f.dialogs.answers = {f.package};
    f.controller->pickArchiveForRestore();
    // Picking records the path and no more; the restore is a separate call, restoreArchive().
    EXPECT_EQ(f.controller->pendingRestoreURL(), f.package);
}

TEST(BackupTabController, ARestoreReloadsTheLibraryQueuesItsUploadsAndAsksForARelaunch)
{
    TabControllerFixture f;
    // This file is 5'000'001 spaces long. The restore passes it over and lists it in notRestored()
    // instead of failing as a whole.
    test::writeBytes(f.package + QStringLiteral("/learn_progress_big.json"), QByteArray(5'000'001, ' '));
    f.controller->restoreArchive(f.package);
    // A reading position stored while the restore runs waits for it.
    EXPECT_TRUE(f.store->savesHeld());
    // Changes text 1 in memory while the index on disk is being merged. Saving the old one-entry
    // index at this point, or afterwards without a reload, would lose text 7.
    f.store->setCursor(test::textId(1), 12, true, true);
    f.settle();

    EXPECT_FALSE(f.store->savesHeld());
    EXPECT_TRUE(f.libraryIds().contains(test::textId(7)));
    // The merged index was not written over by the held save.
    const QList<CustomText> onDisk =
        CustomTextStore::decodeIndex(f.live.library() + QStringLiteral("/index.json"), f.live.clock);
    // One live text plus one from the package.
    EXPECT_EQ(onDisk.size(), 2);
    // Expects the content requests first and the position requests after them, each in the store's
    // own order. Comparing whole lists also catches missing, repeated or extra requests.
    QStringList expected;
    for (const QString& id : f.store->pendingContentUploadIds())
        expected << QStringLiteral("content ") + id;
    for (const QString& id : f.store->pendingPositionUploadIds())
        expected << QStringLiteral("position ") + id;
    EXPECT_TRUE(expected.contains(QStringLiteral("content ") + test::textId(7)));
    EXPECT_EQ(f.hooks.calls, expected);
    EXPECT_TRUE(f.controller->showRelaunchAlert());
    EXPECT_EQ(f.controller->notRestored(), QStringList{QStringLiteral("learn_progress_big.json")});
    EXPECT_FALSE(f.controller->importError());
}

TEST(BackupTabController, AFailedRestoreShowsItsTextAndNothingElse)
{
    struct Case {
        const char* name;
        std::function<void(const QString& package)> damage;
        const char* message;
    };
    // A lone "{" is not complete JSON, so the first case stops at the manifest. The second leaves
    // the manifest intact and replaces the database with plain text, which lacks the SQLite
    // header.
    const Case cases[] = {
        {"bad manifest",
         [](const QString& package) { test::writeBytes(package + QStringLiteral("/manifest.json"), "{"); },
         "Incompatible archive: missing or unreadable manifest"},
        {"not a database",
         [](const QString& package) { test::writeBytes(package + QStringLiteral("/tavlo.db"), "not sqlite at all"); },
         "This archive is damaged and can't be restored; nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a package of its own, so one kind of damage is tested at a time.
        TabControllerFixture f;
        c.damage(f.package);
        f.controller->restoreArchive(f.package);
        // Made before settle(), so it falls into the time when saves are held.
        f.store->setCursor(test::textId(1), 9, true, true);
        f.settle();
        EXPECT_EQ(f.controller->importError(), QString::fromUtf8(c.message));
        EXPECT_FALSE(f.controller->showRelaunchAlert());
        // Rules out an upload of the package's text; requests for the live text would not fail
        // this check.
        EXPECT_TRUE(f.hooks.calls.isEmpty() || !f.hooks.calls.contains(QStringLiteral("content ") + test::textId(7)));
        EXPECT_FALSE(f.libraryIds().contains(test::textId(7)));
        // The save held during the restore is written once it failed.
        const QList<CustomText> onDisk =
            CustomTextStore::decodeIndex(f.live.library() + QStringLiteral("/index.json"), f.live.clock);
        // One entry means nothing was merged from the package; the cursor at 9 shows that the held
        // change reached the disk and was not dropped with the failed restore.
        ASSERT_EQ(onDisk.size(), 1);
        EXPECT_EQ(onDisk[0].cursorIndex, 9);
    }
}

TEST(BackupTabController, ClearingTheFolderForgetsItButKeepsThePackages)
{
    TabControllerFixture f;
    const QString folder = f.home.file(QStringLiteral("Backups"));
    QDir().mkpath(folder);
    // Selecting a folder also runs the first copy, which supplies the package that has to survive.
    f.backup->selectBackupFolder(folder);
    f.settle();
    ASSERT_TRUE(f.defaults.contains(QStringLiteral("backupFolderBookmark")));
    // Packages are folders, so folders are listed; leaving out "." and ".." keeps the count at
    // one.
    const QStringList packages = QDir(folder + QStringLiteral("/Tavlo")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(packages.size(), 1);
    f.controller->clearBackupFolder();
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("backupFolderBookmark")));
    EXPECT_FALSE(f.backup->backupFolder());
    // Compares names before and after: clearing removes the stored setting but leaves the folder's
    // contents alone.
    EXPECT_EQ(QDir(folder + QStringLiteral("/Tavlo")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), packages);
}

}  // namespace
}  // namespace tavlo

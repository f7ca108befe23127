// What the library takes in while a restore runs (a text fetched by sync, an
// import, a reading position) outlives the reload that follows the restore.
#include "ArchiveTestSupport.h"
#include "support/PoolSupport.h"

#include "backup/BackupService.h"
#include "backup/BackupTabController.h"
#include "customtext/CustomTextSyncHooks.h"
#include "platform/AppActivation.h"
#include "platform/UserDefaults.h"
#include "support/ObservedTextSync.h"
#include "support/TempHome.h"
#include "sync/CustomTextSyncService.h"

#include <QCoreApplication>

namespace tavlo {
namespace {

// Checks that changes made to a live text library while a restore is running survive the reload
// that ends it. The fixture builds a package and a live library on disk and wires the store, sync
// service and backup controller over them. Each test starts the restore, changes the store while
// the restore is still pending, then calls settle() to let it finish. The results are read both
// from the store and from the index file on disk, and the recorded hook calls show which uploads
// were queued.
class RecordingHooks final : public CustomTextSyncHooks {
public:
    QStringList calls;
    void queueContentUpload(const QString& id) override { calls << QStringLiteral("content ") + id; }
    void queuePositionUpload(const QString& id) override { calls << QStringLiteral("position ") + id; }
    void applyDeferredContent(const QString&) override {}
    void applyDeferredPosition(const QString&) override {}
};

// A package holding text 7 (and a newer version of text 2), a live library
// of texts 1 and 2, and the tab's controller over both.
struct LibraryDuringRestore {
    test::TempHome home;
    test::ArchiveFixture source{2};
    test::ArchiveFixture live{3};
    QString package = source.outPath(QStringLiteral("B.tavloarchive"));
    QDateTime at{QDate(2024, 1, 1), QTime(9, 0), Qt::UTC};
    UserDefaults defaults;
    AppActivation activation;
    RecordingHooks hooks;
    // Members are destroyed in reverse order, so the controller goes first, then the sync service,
    // the store, the backup service and the exporter, each before the objects it was given
    // pointers or references to. Keep that order when adding one.
    std::unique_ptr<ExportArchiveService> exporter;
    std::unique_ptr<BackupService> backup;
    std::unique_ptr<CustomTextStore> store;
    std::unique_ptr<CustomTextSyncService> textSync;
    std::unique_ptr<BackupTabController> controller;

    LibraryDuringRestore()
    {
        // The export creates the package folder, so it comes before the package's library is
        // written into it.
        source.service().exportArchive(package);
        // Dated one day after the live copy of text 2, so the merge prefers the package's version;
        // the distinct name shows which one won.
        CustomText newer = test::libraryEntry(test::textId(2), 1, at.addDays(1));
        newer.name = QStringLiteral("From the package");
        writeLibrary(package + QStringLiteral("/CustomTexts"), {test::libraryEntry(test::textId(7), 2, at), newer});
        // The live files must be on disk before loadIfNeeded() below reads them into the store.
        writeLibrary(live.library(),
                     {test::libraryEntry(test::textId(1), 0, at), test::libraryEntry(test::textId(2), 1, at)});
        exporter = std::make_unique<ExportArchiveService>([db = live.pool] { return db; },
                                                          [d = live.data] { return d; }, live.ops, live.clock);
        backup =
            std::make_unique<BackupService>(defaults, live.clock, live.data, *exporter, live.ops, nullptr, activation);
        store = std::make_unique<CustomTextStore>(live.library(), live.clock);
        store->loadIfNeeded();
        CustomTextSyncService::Dependencies sync;
        sync.store = store.get();
        sync.defaults = &defaults;
        textSync = std::make_unique<test::ObservedTextSync>(hooks, sync);
        BackupTabController::Dependencies deps;
        deps.exporter = exporter.get();
        deps.backup = backup.get();
        deps.store = store.get();
        deps.textSync = textSync.get();
        deps.defaults = &defaults;
        // A quit request must not end the test process.
        deps.quit = [] {};
        controller = std::make_unique<BackupTabController>(deps);
    }
    // Runs before any member is destroyed, so pending restore work still finds its objects alive,
    // even when a failed ASSERT leaves a test early.
    ~LibraryDuringRestore() { settle(); }

    static void writeLibrary(const QString& folder, const QList<CustomText>& entries)
    {
        test::writeBytes(folder + QStringLiteral("/index.json"), CustomTextStore::encodeIndex(entries));
        for (const CustomText& text : entries)
            test::writeBytes(folder + QLatin1Char('/') + text.id + QStringLiteral(".txt"),
                             test::textOfWords(text.wordCount, text.name));
    }
    // The pool is drained first, then the events its work posted to this thread are delivered. In
    // the other order those results would stay queued and the restore would not complete.
    static void settle()
    {
        test::settleSharedPool();
        QCoreApplication::processEvents();
    }
    // Deleted entries are returned too, so a deletion can be told from a text that was never
    // there.
    std::optional<CustomText> inMemory(const QString& id) const { return store->entryIncludingDeleted(id); }
    // Decodes the index file afresh on every call, bypassing the store. The signature matches
    // inMemory so that a test can run the same checks through either.
    std::optional<CustomText> onDisk(const QString& id) const
    {
        for (const CustomText& text :
             CustomTextStore::decodeIndex(live.library() + QStringLiteral("/index.json"), live.clock)) {
            if (text.id == id)
                return text;
        }
        return std::nullopt;
    }
};

TEST(RestoreKeepsLibraryChanges, AFetchAnImportAndAPositionTakenDuringTheRestoreStay)
{
    LibraryDuringRestore f;
    f.controller->restoreArchive(f.package);
    // Proves the restore is still pending, so the changes below really fall inside it.
    ASSERT_TRUE(f.store->savesHeld());

    // Sync Now delivers text 9: the service writes its file, then the entry.
    CustomText fetched = test::libraryEntry(test::textId(9), 3, f.at);
    fetched.name = QStringLiteral("Fetched");
    test::writeBytes(f.live.library() + QLatin1Char('/') + fetched.id + QStringLiteral(".txt"), "fetched words");
    f.store->applyRemoteContent(fetched, QStringLiteral("fetched words"));
    // Three words repeated 20 times give 60; the trailing space is trimmed because the stored text
    // is compared exactly below.
    const QString words = QStringLiteral("imported words here ").repeated(20).trimmed();
    const CustomText imported =
        f.store->commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Imported"), words));
    // Text 1 is not in the package, so both its entry and its new position have to come from the
    // live side.
    f.store->setCursor(test::textId(1), 40, true, true);
    f.settle();

    ASSERT_FALSE(f.controller->importError()) << f.controller->importError()->toStdString();
    EXPECT_TRUE(f.controller->showRelaunchAlert());
    EXPECT_FALSE(f.store->savesHeld());
    // Pointers to the two readers: a change merged into memory but not saved, or saved but lost by
    // the reload, fails one of the passes.
    for (const auto& read : {&LibraryDuringRestore::inMemory, &LibraryDuringRestore::onDisk}) {
        SCOPED_TRACE(read == &LibraryDuringRestore::inMemory ? "in memory" : "on disk");
        // What the restore brought.
        ASSERT_TRUE((f.*read)(test::textId(7)));
        ASSERT_TRUE((f.*read)(test::textId(2)));
        EXPECT_EQ((f.*read)(test::textId(2))->name, QStringLiteral("From the package"));
        // What came in meanwhile.
        ASSERT_TRUE((f.*read)(fetched.id));
        EXPECT_EQ((f.*read)(fetched.id)->name, QStringLiteral("Fetched"));
        // A text that came from sync needs no upload, while the local import still does; the merge
        // must keep each flag as it was.
        EXPECT_FALSE((f.*read)(fetched.id)->needsContentUpload);
        ASSERT_TRUE((f.*read)(imported.id));
        EXPECT_TRUE((f.*read)(imported.id)->needsContentUpload);
        ASSERT_TRUE((f.*read)(test::textId(1)));
        EXPECT_EQ((f.*read)(test::textId(1))->cursorIndex, 40);
    }
    EXPECT_EQ(f.store->cleanedText(fetched.id), QStringLiteral("fetched words"));
    EXPECT_EQ(f.store->cleanedText(imported.id), words);
    EXPECT_TRUE(f.hooks.calls.contains(QStringLiteral("content ") + imported.id));
    EXPECT_TRUE(f.hooks.calls.contains(QStringLiteral("position ") + test::textId(1)));
    // Uploading the fetched text would only send back what sync delivered.
    EXPECT_FALSE(f.hooks.calls.contains(QStringLiteral("content ") + fetched.id));
}

TEST(RestoreKeepsLibraryChanges, ALaterChangeWinsOverThePackageAndADeletionOverEither)
{
    LibraryDuringRestore f;
    f.controller->restoreArchive(f.package);
    // Text 2 edited here after the package's version; text 1 deleted by
    // another computer.
    f.live.clock.advance(400 * 86'400.0);
    f.store->saveCleanedText(test::textId(2), QStringLiteral("edited meanwhile"));
    // The deletion carries the advanced clock's time, which is later than the date of text 1's
    // entry.
    f.store->applyRemoteDeletion(test::textId(1), f.live.clock.nowDate());
    f.settle();

    ASSERT_FALSE(f.controller->importError());
    ASSERT_TRUE(f.onDisk(test::textId(2)));
    // The clock has not moved since the edit, so its current time is still the edit's timestamp.
    EXPECT_EQ(f.onDisk(test::textId(2))->updatedAt, f.live.clock.nowDate().toUTC());
    EXPECT_EQ(f.inMemory(test::textId(2))->updatedAt, f.onDisk(test::textId(2))->updatedAt);
    // The restore replaced the file; the edit is written back.
    EXPECT_EQ(test::readBytes(f.live.library() + QLatin1Char('/') + test::textId(2) + QStringLiteral(".txt")),
              "edited meanwhile");
    // A deletion keeps the entry in the index, marked as deleted, and removes only the text file.
    ASSERT_TRUE(f.onDisk(test::textId(1)));
    EXPECT_TRUE(f.onDisk(test::textId(1))->isDeleted());
    EXPECT_FALSE(QFileInfo::exists(f.live.library() + QLatin1Char('/') + test::textId(1) + QStringLiteral(".txt")));
    // Untouched meanwhile: the restore's merge stands.
    EXPECT_TRUE(f.inMemory(test::textId(7)));
}

}  // namespace
}  // namespace tavlo

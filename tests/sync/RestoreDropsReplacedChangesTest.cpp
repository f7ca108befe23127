// A restore replaces the history, and with it the changes that history had
// not sent yet. Whatever reached the sync folder before the relaunch is
// taken in again; what never left this computer goes with the history it
// belonged to. Either way every computer ends with the same sessions.
#include "SyncComputer.h"
#include "TextSyncHomes.h"

#include "backup/BackupService.h"
#include "backup/BackupTabController.h"
#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kReplacedA = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000c1");
const QString kReplacedB = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000c2");
const QString kReplacedC = QStringLiteral("0c0c0c0c-0000-4000-8000-0000000000c3");

// A's copy of the sync folder out of reach (a drive not mounted), then back.
void folderAway(SyncComputer& c)
{
    ASSERT_TRUE(QDir().rename(c.sync.path(), c.sync.path() + "-away"));
}
void folderBack(SyncComputer& c)
{
    ASSERT_TRUE(QDir().rename(c.sync.path() + "-away", c.sync.path()));
}

// The send the last change kicked off, which may fail and leave it pending.
void kickWithoutWaiting(SyncComputer& c)
{
    SyncServiceMachine::settle();
    c.scheduler.advance(CloudSyncService::kSendKickDelay);
    drainSyncComputers();
}

void exchange(SyncComputer& a, SyncComputer& b)
{
    carrySyncFiles(a.sync.path(), b.sync.path());
    carrySyncFiles(b.sync.path(), a.sync.path());
    b.syncNow();
    a.syncNow();
    carrySyncFiles(a.sync.path(), b.sync.path());
    b.syncNow();
}

// How A's deletion of a session made after the archive travels: from the
// archive to the restore, between the restore and the relaunch, and between
// the relaunch and sync coming up.
struct DeletionAfterTheArchive {
    const char* what;
    std::function<void(SyncComputer&, const QUuid& doomed)> deleteIt;
    std::function<void(SyncComputer&)> beforeRelaunch;
    std::function<void(SyncComputer&)> afterRelaunch;
};

void nothingMore(SyncComputer&) {}

void deleteWhileAway(SyncComputer& a, const QUuid& doomed)
{
    folderAway(a);
    a.store->deleteSession(doomed);
    kickWithoutWaiting(a);
    ASSERT_EQ(a.service->syncEngine()->state().pendingRecordZoneChangeCount(), 1) << "the deletion waits";
}

// A and B hold two sessions; A makes an archive, deletes the second as the
// case says, restores the archive and launches again. Every computer, one
// that joins too, ends with the first session and, unless
// `deletedEverywhere`, the second, and keeps them so.
void expectTheSameEverywhere(const DeletionAfterTheArchive& c, bool deletedEverywhere)
{
    SCOPED_TRACE(c.what);
    SyncComputer a(kReplacedA);
    SyncComputer b(kReplacedB);
    const QUuid first = a.save(1);
    const QUuid doomed = a.save(2);
    a.turnOn();
    carrySyncFiles(a.sync.path(), b.sync.path());
    b.turnOn();
    ASSERT_EQ(b.sessionNames(), recordNamesOf({first, doomed}));
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("A.tavloarchive"));
    a.archives().exportArchive(package);

    c.deleteIt(a, doomed);
    a.archives().restore(package);
    c.beforeRelaunch(a);
    a.relaunch();
    c.afterRelaunch(a);
    a.turnOn();
    a.syncNow();
    a.syncNow();
    exchange(a, b);

    const QStringList expected = deletedEverywhere ? recordNamesOf({first}) : recordNamesOf({first, doomed});
    EXPECT_EQ(a.sessionNames(), expected) << "A";
    EXPECT_EQ(b.sessionNames(), expected) << "B";
    // For good: another launch and the passes after it change nothing.
    a.relaunch();
    a.turnOn();
    exchange(a, b);
    EXPECT_EQ(a.sessionNames(), expected) << "A after another launch";
    EXPECT_EQ(b.sessionNames(), expected) << "B after A's next launch";
    SyncComputer joining(kReplacedC);
    carrySyncFiles(a.sync.path(), joining.sync.path());
    carrySyncFiles(b.sync.path(), joining.sync.path());
    joining.turnOn();
    EXPECT_EQ(joining.sessionNames(), expected) << "a computer that joins";
}

TEST(RestoreDropsReplacedChanges, ASessionDeletionThatNeverLeftGoesWithTheReplacedHistory)
{
    const DeletionAfterTheArchive cases[] = {
        {"the folder is back after the relaunch", deleteWhileAway, nothingMore, folderBack},
        {"sync off and on again before the relaunch, the folder back after it", deleteWhileAway,
         [](SyncComputer& a) {
             a.turnOff();
             a.service->enable();
             kickWithoutWaiting(a);
         },
         folderBack},
    };
    for (const DeletionAfterTheArchive& c : cases)
        expectTheSameEverywhere(c, false);
}

TEST(RestoreDropsReplacedChanges, ASessionDeletionThatReachedTheFolderBeforeTheRelaunchIsAppliedEverywhere)
{
    const DeletionAfterTheArchive cases[] = {
        {"it waited at the restore; the folder is back and Sync Now runs before the relaunch", deleteWhileAway,
         [](SyncComputer& a) {
             folderBack(a);
             a.syncNow();
         },
         nothingMore},
        {"it was sent before the restore",
         [](SyncComputer& a, const QUuid& doomed) {
             a.store->deleteSession(doomed);
             a.sendKick();
         },
         nothingMore, nothingMore},
        {"deleted while sync was off; sync on again before the relaunch",
         [](SyncComputer& a, const QUuid& doomed) {
             a.turnOff();
             a.store->deleteSession(doomed);
         },
         [](SyncComputer& a) { a.turnOn(); }, nothingMore},
    };
    for (const DeletionAfterTheArchive& c : cases)
        expectTheSameEverywhere(c, true);
}

// A computer of the texts' homes with a history beside its library, and the
// backup tab's restore over both.
struct TextHomeWithArchives {
    TextHomeWithArchives(TextHome& home, ManualClock& clock)
        : home(home),
          exporter([this] { return std::shared_ptr<DatabaseWriter>(database); }, [data = home.data] { return data; },
                   FileOps::real(), clock),
          backup(home.defaults, clock, home.data, exporter, FileOps::real(), nullptr, home.activation)
    {
        DatabaseManager::makeMigrator(clock).migrate(*database);
    }
    // As the tab restores: the library's saves held, the merge, the reload
    // and the uploads queued; then the relaunch it asks for.
    void restoreAndRelaunch(const QString& package)
    {
        BackupTabController::Dependencies d;
        d.exporter = &exporter;
        d.backup = &backup;
        d.store = home.store.get();
        d.textSync = home.service.get();
        d.defaults = &home.defaults;
        d.quit = [] {};
        BackupTabController controller(d);
        controller.restoreArchive(package);
        settleHomes();
        ASSERT_TRUE(controller.showRelaunchAlert()) << controller.importError().value_or(QString()).toStdString();
        home.relaunch();
    }

    TextHome& home;
    std::shared_ptr<DatabasePool> database =
        std::make_shared<DatabasePool>(home.data + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
    ExportArchiveService exporter;
    BackupService backup;
};

TEST(RestoreDropsReplacedChanges, ATextChangedAfterTheArchiveEndsTheSameOnEveryComputer)
{
    struct Case {
        const char* what;
        bool folderAway;  // A's changes wait at the restore
        std::function<void(TextHome&, const QString& id)> change;
        QString expected;
    };
    const auto rename = [](TextHome& a, const QString& id) { a.store->rename(id, QStringLiteral("Renamed on A")); };
    const auto remove = [](TextHome& a, const QString& id) { a.store->deleteText(id); };
    const Case cases[] = {
        {"a rename waits at the restore", true, rename, QStringLiteral("Renamed on A | harbour")},
        // As a session's: a deletion that never left goes with what the
        // restore replaces.
        {"a deletion waits at the restore", true, remove, QStringLiteral("Draft | harbour")},
        {"a rename was sent before the restore", false, rename, QStringLiteral("Renamed on A | harbour")},
        {"a deletion was sent before the restore", false, remove, QStringLiteral("deleted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome root;
        ManualClock clock{1'700'000'000.0};
        TextHome a{clock, root.path(), kReplacedA};
        TextHome b{clock, root.path(), kReplacedB};
        const auto [text, other] = startWithDraftAndOther(a, b);
        TextHomeWithArchives archives(a, clock);
        QTemporaryDir out;
        const QString package = out.filePath(QStringLiteral("A.tavloarchive"));
        archives.exporter.exportArchive(package);

        clock.advance(5);
        if (c.folderAway) {
            ASSERT_TRUE(QDir().rename(a.copy, a.copy + "-away"));
        }
        c.change(a, text.id);
        a.letTheKickSend();
        ASSERT_EQ(a.flagged(text.id), c.folderAway);
        archives.restoreAndRelaunch(package);
        if (c.folderAway) {
            ASSERT_TRUE(QDir().rename(a.copy + "-away", a.copy));
        }
        a.syncNow();
        a.letTheKickSend();
        syncBoth(a, b);
        syncBoth(a, b);

        EXPECT_EQ(a.state(text.id), c.expected) << "A";
        EXPECT_EQ(b.state(text.id), c.expected) << "B";
        TextHome joining{clock, root.path(), kReplacedC};
        deliver(a, joining);
        deliver(b, joining);
        joining.joinFolder();
        EXPECT_EQ(joining.state(text.id), c.expected) << "a computer that joins";
        EXPECT_EQ(joining.state(other.id), QStringLiteral("Other | meadow"));
    }
}

}  // namespace
}  // namespace tavlo::test

// A computer writes its sync files under one device id for good. When its
// data folder cannot keep that id, or its record of the files written under
// it (a full disk, a read-only one), it writes nothing under an id the next
// launch would not know: sync waits and says where and why, and the sync
// folder never gains a computer per launch.
#include "SyncComputer.h"

#include "platform/AppPaths.h"
#include "support/TempHome.h"

namespace tavlo::test {
namespace {

using cloud::SyncStatus;

// One computer as the app runs it: its history and session sync over the
// app's own folder container, whose id and ledger live in the data folder
// beside the sync state.
struct IdComputer {
    explicit IdComputer(const QString& folder)
    {
        activation.setActive(true);
        launch();
        EXPECT_EQ(container->chooseFolder(folder), std::nullopt);
        drainSyncComputers();
    }
    ~IdComputer() { quit(); }

    void launch()
    {
        database = std::make_shared<DatabasePool>(history.filePath(QStringLiteral("tavlo.db")),
                                                  DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*database);
        writes = std::make_shared<SteppedWriter>(database);
        stateStore =
            std::make_unique<cloud::EngineStateStore>(AppPaths::applicationSupportDir() + QStringLiteral("/CloudSync"));
        CloudSyncService::Dependencies d;
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.activation = &activation;
        d.stateStore = stateStore.get();
        d.clock = &clock;
        FolderSessionSync wired = wireFolderSessionSync(d, QString(), writes, health);
        container = std::move(wired.container);
        service = std::move(wired.service);
        store = std::move(wired.store);
    }
    void quit()
    {
        if (!service)
            return;
        service->persistStateSerialization();
        drainSyncComputers();
        store.reset();
        service.reset();
        container.reset();
        drainSyncComputers();
        writes.reset();
        database.reset();
        stateStore.reset();
    }
    // The app started again; sync comes up as it was left.
    void relaunch()
    {
        quit();
        launch();
        service->startAtLaunch();
        drainSyncComputers();
    }
    void turnOnAndWait()
    {
        await(service->enable());
        drainSyncComputers();
    }
    // A session typed, and the send it kicks off.
    void typeSession()
    {
        const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * typed++, Qt::UTC));
        EXPECT_TRUE(store->saveSession(r));
        drainSyncComputers();
        scheduler.advance(CloudSyncService::kSendKickDelay);
        drainSyncComputers();
        saved.append(DatabaseUuid::toStored(r.id));
        saved.sort();
    }

    QTemporaryDir history;
    ManualClock clock{1'700'000'000.0};
    ManualScheduler scheduler{clock};
    AppActivation activation;
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    std::shared_ptr<DatabasePool> database;
    std::shared_ptr<SteppedWriter> writes;
    std::unique_ptr<cloud::EngineStateStore> stateStore;
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CloudSyncService> service;
    std::shared_ptr<SessionStore> store;
    int typed = 0;
    QStringList saved;
};

// The computers the sync folder holds files of.
QStringList devicesIn(const QString& folder)
{
    return QDir(folder + QStringLiteral("/zones/TavloSessions/devices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QString shownError(const CloudSyncService& service)
{
    const SyncStatus status = service.status();
    return status.is(SyncStatus::Case::error) ? status.errorText() : QStringLiteral("no error shown");
}

TEST(DeviceIdStable, LaunchesWhileTheDataFolderCannotKeepTheIdAddNoComputerToTheFolder)
{
    struct Case {
        const char* name;
        // What stands in the data folder's way, and where.
        const char* blocked;
        bool blockedIsAFolder;
    };
    const Case cases[] = {
        {"the id's file cannot be written", "CloudSync/device.json", true},
        {"nothing of sync's own can be written", "CloudSync", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString own = AppPaths::applicationSupportDir() + QStringLiteral("/CloudSync");
        const QString blocked = AppPaths::applicationSupportDir() + u'/' + QString::fromLatin1(c.blocked);
        ASSERT_TRUE(QDir().mkpath(c.blockedIsAFolder ? blocked : QFileInfo(blocked).path()));
        if (!c.blockedIsAFolder) {
            QFile file(blocked);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QTemporaryDir folder;
        IdComputer computer(folder.path());
        computer.turnOnAndWait();
        for (int launch = 0; launch < 3; ++launch) {
            SCOPED_TRACE(testing::Message() << "launch " << launch + 1);
            if (launch)
                computer.relaunch();
            computer.typeSession();
            EXPECT_LE(devicesIn(folder.path()).size(), 1) << qPrintable(devicesIn(folder.path()).join(u' '));
            EXPECT_TRUE(shownError(*computer.service).contains(own)) << qPrintable(shownError(*computer.service));
        }

        // The way cleared (space freed): Retry sends every session under
        // the one id, which the launches after keep.
        ASSERT_TRUE(c.blockedIsAFolder ? QDir(blocked).removeRecursively() : QFile::remove(blocked));
        computer.turnOnAndWait();
        computer.typeSession();
        const QStringList devices = devicesIn(folder.path());
        EXPECT_EQ(devices.size(), 1) << qPrintable(devices.join(u' '));
        computer.relaunch();
        computer.typeSession();
        EXPECT_EQ(devicesIn(folder.path()), devices);
        EXPECT_TRUE(computer.service->status().is(SyncStatus::Case::idle)) << qPrintable(shownError(*computer.service));
        EXPECT_EQ(recordNamesInFolder(folder.path(), cloud::ZoneID{QStringLiteral("TavloSessions")}), computer.saved);
    }
}

// A computer whose files in the folder cannot be continued (a stray file
// numbered as high as readers take came in) goes on under a new id: not
// while the id cannot be kept, as every launch would take another.
TEST(DeviceIdStable, AnIdTakenThatCannotBeKeptIsNotWrittenUnder)
{
    TempHome home;
    const QString own = AppPaths::applicationSupportDir() + QStringLiteral("/CloudSync");
    const QString ledger = own + QStringLiteral("/own-files.json");
    ASSERT_TRUE(QDir().mkpath(ledger));
    QTemporaryDir folder;
    IdComputer computer(folder.path());
    computer.turnOnAndWait();
    computer.typeSession();
    const QStringList first = devicesIn(folder.path());
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(computer.service->status().is(SyncStatus::Case::idle)) << qPrintable(shownError(*computer.service));
    QFile stray(folder.path() + QStringLiteral("/zones/TavloSessions/devices/") + first[0]
                + QStringLiteral("/999999999999999.jsonl"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly) && stray.write("{\"end\":0}\n") > 0);
    stray.close();

    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(testing::Message() << "launch " << launch + 2);
        computer.relaunch();
        computer.typeSession();
        EXPECT_EQ(devicesIn(folder.path()), first);
        EXPECT_TRUE(shownError(*computer.service).contains(own)) << qPrintable(shownError(*computer.service));
    }

    // Room again: Retry takes a new id and keeps it.
    ASSERT_TRUE(QDir(ledger).removeRecursively());
    computer.turnOnAndWait();
    computer.typeSession();
    const QStringList devices = devicesIn(folder.path());
    EXPECT_EQ(devices.size(), 2) << qPrintable(devices.join(u' '));
    computer.relaunch();
    computer.typeSession();
    EXPECT_EQ(devicesIn(folder.path()), devices);
    EXPECT_TRUE(computer.service->status().is(SyncStatus::Case::idle)) << qPrintable(shownError(*computer.service));
    EXPECT_EQ(recordNamesInFolder(folder.path(), cloud::ZoneID{QStringLiteral("TavloSessions")}), computer.saved);
}

}  // namespace
}  // namespace tavlo::test

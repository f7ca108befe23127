// A restore replaces the history the session sync had fetched into: the
// next launch fetches the whole zone again, so sessions that reached the
// sync folder after the archive was made come back.
#include "SessionSyncSupport.h"

#include "backup/ExportArchiveService.h"
#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "db/SessionStore.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"

#include <QDirIterator>
#include <QSet>

namespace tavlo::test {
namespace {

// Copies the finished files `from` holds and `to` lacks, as a file-sync tool.
void carry(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileName().startsWith(QLatin1Char('.')) || QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(path, target));
    }
}

void drain()
{
    for (int i = 0; i < 10; ++i) {
        SyncServiceMachine::settle();
        cloud::FolderCloudDatabase::queue().drain();
        DatabaseQueue::pool().waitForDone();
        sharedPool().waitForDone();
        SerialQueue::drainAll();
    }
    SyncServiceMachine::settle();
}

// One computer whose process can be quit and launched again over the same
// data folder (history, engine state), defaults and sync folder.
struct Computer {
    QTemporaryDir data;
    QTemporaryDir sync;
    QString deviceId;
    ManualClock clock{1'700'000'000.0};
    ManualScheduler scheduler{clock};
    AppActivation activation;
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    std::shared_ptr<DatabasePool> database;
    std::unique_ptr<cloud::EngineStateStore> stateStore;
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CloudSyncService> service;
    std::unique_ptr<SessionStore> store;

    explicit Computer(QString device) : deviceId(std::move(device))
    {
        activation.setActive(true);
        launch();
        EXPECT_EQ(container->chooseFolder(sync.path()), std::nullopt);
    }
    ~Computer() { quit(); }

    void launch()
    {
        database = std::make_shared<DatabasePool>(data.filePath(QStringLiteral("tavlo.db")),
                                                  DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*database);
        stateStore = std::make_unique<cloud::EngineStateStore>(data.filePath(QStringLiteral("CloudSync")));
        CloudSyncService::Dependencies d;
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.activation = &activation;
        d.stateStore = stateStore.get();
        d.clock = &clock;
        service = std::make_unique<CloudSyncService>(d);
        container = std::make_shared<cloud::FolderCloudContainer>(defaults, clock, deviceId);
        service->setContainer(container);
        SessionStore::Dependencies s;
        s.dbProvider = [db = database]() -> std::shared_ptr<DatabaseWriter> { return db; };
        s.clock = &clock;
        s.health = &health;
        s.cloudSync = service.get();
        store = std::make_unique<SessionStore>(std::move(s));
        service->setSessionStoreRef(store.get());
    }
    // What the app's quit does with the sync state, then everything goes.
    void quit()
    {
        if (!service)
            return;
        service->persistStateSerialization();
        drain();
        store.reset();
        service.reset();
        container.reset();
        drain();
        database.reset();
        stateStore.reset();
    }

    void settled()
    {
        EXPECT_TRUE(SyncServiceMachine::turnUntil([this] {
            const auto kind = service->status().kind();
            cloud::SyncEngine* engine = service->syncEngine();
            return kind != cloud::SyncStatus::Case::enabling && kind != cloud::SyncStatus::Case::uploadingInitial
                   && (!engine || engine->state().pendingRecordZoneChanges().isEmpty());
        }));
        drain();
    }
    void turnOn()
    {
        await(service->enable());
        settled();
    }
    void syncNow()
    {
        await(service->syncNow());
        settled();
    }
    QUuid save(int n)
    {
        const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * n, Qt::UTC));
        EXPECT_TRUE(store->saveSession(r));
        drain();
        return r.id;
    }
    QSet<QUuid> sessionIds()
    {
        QSet<QUuid> ids;
        database->read([&](Connection& c) {
            for (const Row& row : c.fetchAll(QStringLiteral("SELECT id FROM sessions")))
                ids.insert(row.uuid(QStringLiteral("id")));
        });
        return ids;
    }
};

TEST(RestoreRefetchesSessions, SessionsThatReachedTheFolderAfterTheArchiveArriveAfterTheRelaunch)
{
    Computer a(QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000f1"));
    Computer b(QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000f2"));
    const QUuid first = a.save(1);
    a.turnOn();

    // The archive holds only the first session.
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("A.tavloarchive"));
    ExportArchiveService service([db = a.database] { return db; }, [folder = a.data.path()] { return folder; },
                                 FileOps::real(), a.clock);
    service.exportArchive(package);

    // B's session reaches A's folder and A fetches it.
    carry(a.sync.path(), b.sync.path());
    const QUuid second = b.save(2);
    b.turnOn();
    carry(b.sync.path(), a.sync.path());
    a.syncNow();
    ASSERT_EQ(a.sessionIds(), (QSet<QUuid>{first, second}));

    service.restore(package);
    a.quit();
    a.launch();
    a.turnOn();
    a.syncNow();

    EXPECT_EQ(a.sessionIds(), (QSet<QUuid>{first, second}));
    // The marker is spent: the launch after this one fetches from its token.
    EXPECT_TRUE(QDir(a.data.filePath(QStringLiteral("CloudSync")))
                    .entryList({QStringLiteral("*restore*")}, QDir::Files)
                    .isEmpty());
}

}  // namespace
}  // namespace tavlo::test

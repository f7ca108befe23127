// Two computers syncing their histories through copies of one sync folder,
// with the files carried between the copies as a file-sync tool carries
// them: each computer runs the real session sync service over its own
// migrated file database, engine state and folder container.
#include "SyncComputer.h"

#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "db/SessionStore.h"
#include "model/UuidText.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::SyncStatus;

const QString kEndToEndDeviceA = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000e1");
const QString kEndToEndDeviceB = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000e2");

// Copies every finished file `from` holds and `to` lacks, as a file-sync
// tool does: files are never changed once written, and a write still in
// progress (its temporary file) is not carried. Returns how many it copied.
int carryFolderFiles(const QString& from, const QString& to)
{
    int copied = 0;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1Char('.')))
            continue;
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(path, target)) << qPrintable(target);
        ++copied;
    }
    return copied;
}

// One computer: its own data folder with a migrated history database, its
// defaults, clock, scheduler and engine state, its session sync service and
// a folder container on its own copy of the sync folder.
struct FolderComputer {
    explicit FolderComputer(const QString& deviceId)
    {
        DatabaseManager::makeMigrator(clock).migrate(*database);
        activation.setActive(true);
        CloudSyncService::Dependencies d;
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.activation = &activation;
        d.stateStore = &stateStore;
        d.clock = &clock;
        FolderSessionSync wired = wireFolderSessionSync(d, deviceId, database, health);
        container = std::move(wired.container);
        service = std::move(wired.service);
        store = std::move(wired.store);
    }
    ~FolderComputer()
    {
        service->disable();
        drain();
        waitForHistoryWork();
    }

    QString folder() const { return sync.path(); }
    CloudSyncService& sessions() { return *service; }

    SessionResult save()
    {
        const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * saved++, Qt::UTC));
        EXPECT_TRUE(store->saveSession(r));
        return r;
    }

    // Switches sync on and waits until its first pass and its uploads end.
    void turnOn()
    {
        await(service->enable());
        waitUntilSettled();
    }
    // Deletes a session as the history view does, and lets the send it
    // kicks off run once its delay passes.
    void deleteAndSend(const QUuid& id)
    {
        store->deleteSession(id);
        SyncServiceMachine::settle();  // the history tells the service on the GUI thread
        scheduler.advance(CloudSyncService::kSendKickDelay);
        waitUntilSettled();
    }
    void syncNow()
    {
        await(service->syncNow());
        waitUntilSettled();
    }

    void waitUntilSettled()
    {
        EXPECT_TRUE(SyncServiceMachine::turnUntil([this] {
            const auto kind = service->status().kind();
            cloud::SyncEngine* engine = service->syncEngine();
            return kind != SyncStatus::Case::enabling && kind != SyncStatus::Case::uploadingInitial
                   && (!engine || engine->state().pendingRecordZoneChanges().isEmpty());
        }));
        drain();
    }
    // Lets the folder's file work, the database work and their completions
    // on the GUI thread run out.
    static void drain() { drainSyncComputers(); }

    QSet<QUuid> sessionIds() { return storedSessionIds(*database); }
    // Sessions whose cloud link is their own record name.
    qint64 linkedCount() { return linkedSessionCount(*database); }
    bool enabledKey() const { return defaults.boolean(QStringLiteral("iCloudSyncEnabled")); }

    QTemporaryDir data;
    QTemporaryDir sync;
    ManualClock clock{1'700'000'000.0};
    ManualScheduler scheduler{clock};
    AppActivation activation;
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    std::shared_ptr<DatabasePool> database =
        std::make_shared<DatabasePool>(data.filePath(QStringLiteral("tavlo.db")), DatabaseManager::configuration());
    cloud::EngineStateStore stateStore{data.filePath(QStringLiteral("CloudSync"))};
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CloudSyncService> service;
    std::shared_ptr<SessionStore> store;
    int saved = 0;
};

TEST(FolderSyncEndToEnd, SessionsAndDeletionsTravelBetweenTwoComputers)
{
    FolderComputer a(kEndToEndDeviceA);
    FolderComputer b(kEndToEndDeviceB);
    const SessionResult first = a.save();
    const SessionResult second = a.save();
    const SessionResult third = a.save();

    // A sets up the folder first, uploads its history, then deletes one.
    ASSERT_EQ(a.container->chooseFolder(a.folder()), std::nullopt);
    a.turnOn();
    ASSERT_TRUE(a.enabledKey());
    EXPECT_EQ(a.linkedCount(), 3);
    a.deleteAndSend(second.id);
    EXPECT_EQ(recordNamesInFolder(a.folder(), a.sessions().zoneID()), recordNamesOf({first.id, third.id}));

    // A's files reach B's copy; B joins that account and fetches.
    ASSERT_GT(carryFolderFiles(a.folder(), b.folder()), 0);
    ASSERT_EQ(b.container->chooseFolder(b.folder()), std::nullopt);
    const qint64 reloadsBefore = b.store->reloadToken();
    b.turnOn();
    EXPECT_EQ(b.sessionIds(), (QSet<QUuid>{first.id, third.id}));
    EXPECT_EQ(b.linkedCount(), 2);
    EXPECT_EQ(b.store->reloadToken(), reloadsBefore + 1);

    // B deletes one; its files go back; A's Sync Now applies the deletion.
    b.deleteAndSend(first.id);
    ASSERT_GT(carryFolderFiles(b.folder(), a.folder()), 0);
    a.syncNow();
    EXPECT_EQ(a.sessionIds(), QSet<QUuid>{third.id});
    EXPECT_EQ(b.sessionIds(), QSet<QUuid>{third.id});

    for (FolderComputer* computer : {&a, &b}) {
        SCOPED_TRACE(computer == &a ? "A" : "B");
        EXPECT_TRUE(computer->enabledKey());
        EXPECT_EQ(computer->sessions().status().kind(), SyncStatus::Case::idle);
        EXPECT_EQ(computer->sessions().unsyncedCount(), 0);
        EXPECT_EQ(computer->store->unsyncedCount(), 0);
        EXPECT_EQ(computer->linkedCount(), 1);
    }
}

TEST(FolderSyncEndToEnd, AnotherAccountInTheFolderUnlinksTheHistoryAndSyncStartsAfreshThere)
{
    FolderComputer b(kEndToEndDeviceB);
    const SessionResult one = b.save();
    const SessionResult two = b.save();
    ASSERT_EQ(b.container->chooseFolder(b.folder()), std::nullopt);
    b.turnOn();
    ASSERT_EQ(b.linkedCount(), 2);

    // The folder is replaced under the running sync by a fresh store of
    // another account: the next operation finds the switch.
    QDir(b.folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(b.folder()));
    {
        QFile account(QDir(b.folder()).filePath(QStringLiteral("account.json")));
        ASSERT_TRUE(account.open(QIODevice::WriteOnly));
        account.write(cloud::FolderLayout::accountFileBytes(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
    // Sync stays on and uploads the whole history into the new store.
    b.syncNow();
    EXPECT_TRUE(b.enabledKey());
    EXPECT_EQ(b.sessions().status().kind(), SyncStatus::Case::idle);
    EXPECT_EQ(b.linkedCount(), 2);
    EXPECT_EQ(recordNamesInFolder(b.folder(), b.sessions().zoneID()), recordNamesOf({one.id, two.id}));

    // Another fresh folder chosen in the settings while sync is off.
    b.sessions().disable();
    FolderComputer::drain();
    QTemporaryDir fresh;
    ASSERT_EQ(b.container->chooseFolder(fresh.path()), std::nullopt);
    FolderComputer::drain();
    EXPECT_EQ(b.linkedCount(), 0);
    EXPECT_EQ(b.store->unsyncedCount(), 2);

    b.turnOn();
    b.syncNow();
    EXPECT_TRUE(b.enabledKey());
    EXPECT_EQ(b.sessions().status().kind(), SyncStatus::Case::idle);
    EXPECT_EQ(b.linkedCount(), 2);
    EXPECT_EQ(b.sessions().unsyncedCount(), 0);
    EXPECT_EQ(recordNamesInFolder(fresh.path(), b.sessions().zoneID()), recordNamesOf({one.id, two.id}));
}

}  // namespace
}  // namespace tavlo::test

#pragma once

// Computers syncing their histories through copies of one sync folder, the
// files carried between the copies as a file-sync tool carries them. Each
// runs the real session sync service over its own migrated file database,
// engine state and folder container, and its process can be quit and
// launched again over the same data folder, defaults and sync folder.

#include "SessionSyncSupport.h"

#include "backup/ExportArchiveService.h"
#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "db/ForwardingWriter.h"
#include "db/SessionStore.h"
#include "model/UuidText.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace tavlo::test {

// Copies the finished files `from` holds and `to` lacks; a write still in
// progress (its hidden temporary file) is not carried.
inline void carrySyncFiles(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileName().startsWith(QLatin1Char('.')) || QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(path, target)) << qPrintable(target);
    }
}

// Until the folder's file work, the database work and what they hand back
// to the GUI thread have all run.
inline void drainSyncComputers()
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

// The record names a device that never wrote to `folder` fetches from it.
inline QStringList recordNamesInFolder(const QString& folder, const cloud::ZoneID& zone)
{
    ManualClock readerClock;
    cloud::FolderCloudDatabase reader(folder, QStringLiteral("0e0e0e0e-0000-4000-8000-0000000000ee"), readerClock);
    const auto fetched = await(reader.fetchZoneChanges(zone, std::nullopt, 1000));
    EXPECT_TRUE(fetched.ok());
    QStringList names;
    if (fetched.ok()) {
        for (const cloud::Record& record : fetched.value->modifications)
            names.append(record.id.recordName);
    }
    names.sort();
    return names;
}

inline QStringList recordNamesOf(const QList<QUuid>& ids)
{
    QStringList names;
    for (const QUuid& id : ids)
        names.append(DatabaseUuid::toStored(id));
    names.sort();
    return names;
}

// A computer's history and session sync over a folder container, wired as
// installFolderSync and TavloApp wire them.
struct FolderSessionSync {
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CloudSyncService> service;
    std::shared_ptr<SessionStore> store;
};
inline FolderSessionSync wireFolderSessionSync(const CloudSyncService::Dependencies& d, const QString& deviceId,
                                               std::shared_ptr<DatabaseWriter> history, DatabaseHealth& health,
                                               const QString& ledgerFile = {})
{
    FolderSessionSync wired;
    wired.service = std::make_unique<CloudSyncService>(d);
    wired.container = std::make_shared<cloud::FolderCloudContainer>(*d.defaults, *d.clock, deviceId,
                                                                    cloud::FolderIo::standard(), ledgerFile);
    wired.service->setContainer(wired.container);
    wired.container->setAccountChangeHandler([service = wired.service.get()] { service->resetForAccountChange(); });
    SessionStore::Dependencies s;
    s.dbProvider = [history]() { return history; };
    s.clock = d.clock;
    s.health = &health;
    s.cloudSync = wired.service.get();
    wired.store = std::make_shared<SessionStore>(std::move(s));
    wired.service->setSessionStoreRef(wired.store.get());
    return wired;
}

struct SyncComputer {
    QTemporaryDir data;
    QTemporaryDir sync;
    QString deviceId;
    ManualClock clock{1'700'000'000.0};
    ManualScheduler scheduler{clock};
    AppActivation activation;
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    std::shared_ptr<DatabasePool> database;
    // What the history writes through; a test may step its writes.
    std::shared_ptr<SteppedWriter> writes;
    std::unique_ptr<cloud::EngineStateStore> stateStore;
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CloudSyncService> service;
    std::shared_ptr<SessionStore> store;

    explicit SyncComputer(QString device) : deviceId(std::move(device))
    {
        activation.setActive(true);
        launch();
        EXPECT_EQ(container->chooseFolder(sync.path()), std::nullopt);
        // Choosing the folder unlinks the history on the database queue; a
        // test's first step must not meet that write still on its way.
        drainSyncComputers();
    }
    ~SyncComputer() { quit(); }

    QString dataFolder() const { return data.path(); }

    // As main() and TavloApp do: the data folder's clean-up first, then the
    // history, the sync service and the folder container.
    void launch()
    {
        ExportArchiveService([] { return std::shared_ptr<DatabaseWriter>(); },
                             [folder = dataFolder()] { return folder; }, FileOps::real(), clock)
            .cleanUpAtLaunch();
        database =
            std::make_shared<DatabasePool>(data.filePath(QStringLiteral("tavlo.db")), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*database);
        writes = std::make_shared<SteppedWriter>(database);
        stateStore = std::make_unique<cloud::EngineStateStore>(data.filePath(QStringLiteral("CloudSync")));
        CloudSyncService::Dependencies d;
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.activation = &activation;
        d.stateStore = stateStore.get();
        d.clock = &clock;
        FolderSessionSync wired = wireFolderSessionSync(d, deviceId, writes, health,
                                                        data.filePath(QStringLiteral("CloudSync/own-files.json")));
        container = std::move(wired.container);
        service = std::move(wired.service);
        store = std::move(wired.store);
    }
    // What the app's quit does with the sync state, then everything goes.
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
    void relaunch()
    {
        quit();
        launch();
    }

    // The app's archive service over this computer's data folder.
    ExportArchiveService archives(FileOps& ops = FileOps::real())
    {
        return ExportArchiveService([this] { return std::shared_ptr<DatabaseWriter>(database); },
                                    [folder = dataFolder()] { return folder; }, ops, clock);
    }

    void settled()
    {
        EXPECT_TRUE(SyncServiceMachine::turnUntil([this] {
            const auto kind = service->status().kind();
            cloud::SyncEngine* engine = service->syncEngine();
            return kind != cloud::SyncStatus::Case::enabling && kind != cloud::SyncStatus::Case::uploadingInitial
                   && (!engine || engine->state().pendingRecordZoneChanges().isEmpty());
        }));
        drainSyncComputers();
    }
    void turnOn()
    {
        await(service->enable());
        settled();
    }
    void turnOff()
    {
        service->disable();
        drainSyncComputers();
    }
    void syncNow()
    {
        await(service->syncNow());
        settled();
    }
    // Lets the send the history's last change kicked off run.
    void sendKick()
    {
        SyncServiceMachine::settle();
        scheduler.advance(CloudSyncService::kSendKickDelay);
        settled();
    }
    QUuid save(int n)
    {
        const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * n, Qt::UTC));
        EXPECT_TRUE(store->saveSession(r));
        drainSyncComputers();
        return r.id;
    }
    // The history's ids as record names, sorted: a failure names them.
    QStringList sessionNames() { return recordNamesOf(sessionIds().values()); }
    QSet<QUuid> sessionIds() { return storedSessionIds(*database); }
};

}  // namespace tavlo::test

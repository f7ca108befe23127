#pragma once

// Computers that sync through copies of one sync folder, one copy each, with
// the files carried between the copies only when a test says so, as a
// file-sync tool carries them, in whatever order the test names. Each home
// runs the real session and text sync services over its own migrated
// history database, library, defaults, engine state and folder container,
// and can be quit and launched again over them.

#include "SessionSyncSupport.h"

#include "customtext/CustomTextStore.h"
#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/DatabaseQueue.h"
#include "db/DbTestSupport.h"
#include "db/ForwardingWriter.h"
#include "db/SessionStore.h"
#include "model/UuidText.h"
#include "platform/FolderCopies.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncService.h"
#include "sync/SessionCloudCodec.h"

#include <QAbstractEventDispatcher>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

namespace tavlo::test {

struct FolderHome {
    // `folderIo`: what the container's databases write through (the copy's
    // plain calls when none). `ownQueues`: a name that gives this computer
    // its own folder and engine state queues, as each computer has (none:
    // the process's).
    FolderHome(ManualClock& sharedClock, QString id, std::shared_ptr<cloud::FolderIo> folderIo = nullptr,
               QString ownQueues = {})
        : clock(sharedClock),
          deviceId(std::move(id)),
          io(folderIo ? std::move(folderIo) : UnflushedFolderIo::make()),
          queues(std::move(ownQueues))
    {
        activation.setActive(true);
        launch();
    }
    ~FolderHome() { quit(); }
    FolderHome(const FolderHome&) = delete;
    FolderHome& operator=(const FolderHome&) = delete;

    void launch()
    {
        scheduler = std::make_unique<ManualScheduler>(clock);
        database =
            std::make_shared<DatabasePool>(data.filePath(QStringLiteral("tavlo.db")), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*database);
        writes = std::make_shared<SteppedWriter>(database);
        stateStore =
            std::make_unique<cloud::EngineStateStore>(data.filePath(QStringLiteral("CloudSync")), stateQueue());
        libraryHooks = std::make_unique<ForwardingCustomTextSyncHooks>();
        library = std::make_unique<CustomTextStore>(data.filePath(QStringLiteral("CustomTexts")), clock, *libraryHooks);
        library->loadIfNeeded();

        CloudSyncService::Dependencies s;
        s.defaults = &defaults;
        s.scheduler = scheduler.get();
        s.activation = &activation;
        s.stateStore = stateStore.get();
        s.clock = &clock;
        sessions = std::make_unique<CloudSyncService>(s);
        QObject::connect(sessions.get(), &CloudSyncService::totalInitialUploadsChanged, sessions.get(), [this] {
            largestInitialUpload = std::max(largestInitialUpload, sessions->totalInitialUploads());
        });
        CustomTextSyncService::Dependencies t;
        t.store = library.get();
        t.defaults = &defaults;
        t.scheduler = scheduler.get();
        t.activation = &activation;
        t.stateStore = stateStore.get();
        t.clock = &clock;
        t.libraryHooks = libraryHooks.get();
        texts = std::make_unique<CustomTextSyncService>(t);

        // Its own files' ledger in its data folder: an id it takes stays
        // across a relaunch.
        container = std::make_shared<cloud::FolderCloudContainer>(
            defaults, clock, deviceId, io, data.filePath(QStringLiteral("CloudSync/own-files.json")), folderQueue(),
            staging);
        sessions->setContainer(container);
        texts->setContainer(container);
        // What installFolderSync hands the shared container.
        container->setAccountChangeHandler([this] {
            sessions->resetForAccountChange();
            texts->resetForAccountChange();
        });

        SessionStore::Dependencies h;
        h.dbProvider = [db = writes]() -> std::shared_ptr<DatabaseWriter> { return db; };
        h.clock = &clock;
        h.health = &health;
        h.cloudSync = sessions.get();
        history = std::make_shared<SessionStore>(std::move(h));
        sessions->setSessionStoreRef(history.get());
    }
    // What the app's quit does with the sync state, then everything goes.
    void quit()
    {
        if (!sessions)
            return;
        sessions->persistStateSerialization();
        texts->persistEngineState();
        settle();
        history.reset();
        sessions.reset();
        texts.reset();
        container.reset();
        settle();
        library.reset();
        libraryHooks.reset();
        if (settler)
            settler();
        else
            SerialQueue::drainAll();
        writes.reset();
        database.reset();
        stateStore.reset();
        scheduler.reset();
    }
    // Quit, and launched again with sync as it was.
    void relaunch()
    {
        quit();
        launch();
        sessions->startAtLaunch();
        texts->startAtLaunch();
        settle();
    }

    QString folder() const { return copy.path(); }

    // Its own queues, when it has them.
    SerialQueue* folderQueue() const
    {
        return queues.isEmpty() ? nullptr : &SerialQueue::named(QStringLiteral("com.tavlo.cloud.folder.") + queues);
    }
    SerialQueue* stateQueue() const
    {
        return queues.isEmpty() ? nullptr : &SerialQueue::named(QStringLiteral("com.tavlo.cloud.state.") + queues);
    }

    // Its copy of the folder chosen in the settings (a new account when the
    // copy is empty).
    void chooseFolder() { EXPECT_EQ(container->chooseFolder(folder()), std::nullopt); }
    // Sync switched on: both services boot, fetch what the copy holds and
    // send what is waiting.
    void switchOn()
    {
        await(sessions->enable());
        texts->startBoot();
        settle();
    }
    void join()
    {
        chooseFolder();
        switchOn();
    }
    // "Sync Now" in the settings: both services fetch, then send.
    void syncNow()
    {
        clock.advance(1);
        await(sessions->syncNow());
        settle();
        await(texts->syncNow());
        settle();
    }
    // A session typed here, and the send its save kicks off.
    SessionResult typeSession()
    {
        const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'699'000'000 + 60 * typed++, Qt::UTC));
        EXPECT_TRUE(history->saveSession(r));
        letTheKickSend();
        return r;
    }
    void deleteSession(const QUuid& id)
    {
        history->deleteSession(id);
        letTheKickSend();
    }
    // A change in the library, and the send it kicks off.
    void changeLibrary(const std::function<void(CustomTextStore&)>& change)
    {
        clock.advance(1);
        change(*library);
        letTheKickSend();
    }
    // Both services send a few seconds after the last change.
    void letTheKickSend()
    {
        settle();
        scheduler->advance(std::max(CloudSyncService::kSendKickDelay, CustomTextSyncService::kSendKickDelay));
        settle();
    }

    QSet<QUuid> sessionIds() { return storedSessionIds(*database); }
    // Sessions linked to their record in the folder.
    qint64 linkedCount() { return linkedSessionCount(*database); }
    // The library: each live text's name by id.
    QMap<QString, QString> liveTexts() const
    {
        QMap<QString, QString> live;
        for (const CustomText& text : library->entries()) {
            if (!text.isDeleted())
                live.insert(text.id, text.name);
        }
        return live;
    }

    // Background work, the folder's queue and what they hand back, until the
    // event loop has been quiet for a few turns in a row.
    static void settle()
    {
        if (settler) {
            settler();
            return;
        }
        for (int round = 0, quiet = 0; round < 4000 && quiet < 3; ++round) {
            sharedPool().waitForDone();
            DatabaseQueue::pool().waitForDone();
            cloud::FolderCloudDatabase::queue().drain();
            const bool busy = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
            quiet = busy ? 0 : quiet + 1;
        }
    }

    // Set, it stands for every settle and drain (a simulation that runs the
    // background work itself).
    static inline std::function<void()> settler;

    ManualClock& clock;
    const QString deviceId;
    const std::shared_ptr<cloud::FolderIo> io;
    const QString queues;
    QTemporaryDir data;
    QTemporaryDir copy;
    // Where its texts wait on their way, its own as each computer has: kept
    // across a relaunch and pruned by its clock, and outside its data folder,
    // which a test copies and puts back (a copy loses the folder's mode).
    QTemporaryDir temporary;
    const std::shared_ptr<cloud::AssetStaging> staging =
        std::make_shared<cloud::AssetStaging>(clock, temporary.filePath(QStringLiteral("CloudAssets")));
    AppActivation activation;
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    std::unique_ptr<ManualScheduler> scheduler;
    std::shared_ptr<DatabasePool> database;
    // What the history writes through; a test may step its writes.
    std::shared_ptr<SteppedWriter> writes;
    std::unique_ptr<cloud::EngineStateStore> stateStore;
    std::unique_ptr<ForwardingCustomTextSyncHooks> libraryHooks;
    std::unique_ptr<CustomTextStore> library;
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CloudSyncService> sessions;
    std::unique_ptr<CustomTextSyncService> texts;
    std::shared_ptr<SessionStore> history;
    // The most sessions Settings has shown as going up in a first upload,
    // over every launch.
    qint64 largestInitialUpload = 0;
    int typed = 0;
};

// The sends a home made before this test looked, written into its copy as
// its sync would have written them, one record a send: a computer with a
// long history of sends, made in a moment. The home switches sync on after.
struct EarlierSends {
    explicit EarlierSends(FolderHome& home)
        : database(home.folder(), home.deviceId, home.clock, UnflushedFolderIo::make())
    {
        home.chooseFolder();
    }

    // One send of each record; the saved records in order.
    QList<cloud::Record> send(const QList<cloud::Record>& records)
    {
        QList<cloud::Record> saved;
        for (const cloud::Record& record : records) {
            if (!zones.contains(record.id.zone)) {
                EXPECT_TRUE(await(database.saveZones({record.id.zone})).ok());
                zones.insert(record.id.zone);
            }
            const auto result = await(database.modifyRecords({record}, {}));
            EXPECT_TRUE(result.ok() && result.value->savedRecords.size() == 1);
            if (result.ok())
                saved += result.value->savedRecords;
        }
        return saved;
    }

    static QList<cloud::Record> sessions(int count, const cloud::ZoneID& zone)
    {
        QList<cloud::Record> records;
        for (int i = 0; i < count; ++i) {
            const SessionResult r = resultAt(QDateTime::fromSecsSinceEpoch(1'650'000'000 + 60 * i, Qt::UTC));
            records.append(SessionCloudCodec::makeRecord(r, cloud::RecordID{DatabaseUuid::toStored(r.id), zone},
                                                         QStringLiteral("default")));
        }
        return records;
    }

    // `record` saved `times` times over, each on the last one's change tag,
    // `change` applied before each; the last one saved.
    cloud::Record resend(cloud::Record record, int times, const std::function<void(cloud::Record&, int)>& change)
    {
        for (int i = 0; i < times; ++i) {
            change(record, i);
            const QList<cloud::Record> saved = send({record});
            if (saved.isEmpty())
                break;
            record = saved.first();
        }
        return record;
    }

    cloud::FolderCloudDatabase database;
    QSet<cloud::ZoneID> zones;
};

}  // namespace tavlo::test

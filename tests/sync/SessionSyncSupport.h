#pragma once

// One "machine" for the session sync service: its own defaults, scheduler,
// activation and state folder, over an in-memory cloud.

#include "db/DatabaseQueue.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/InMemoryCloud.h"
#include "support/AwaitFuture.h"
#include "sync/CloudSyncService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>

namespace tavlo::test {

struct SyncServiceMachine {
    explicit SyncServiceMachine(bool withContainer = true)
    {
        activation.setActive(true);
        CloudSyncService::Dependencies d;
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.activation = &activation;
        d.stateStore = &stateStore;
        d.clock = &clock;
        service = std::make_unique<CloudSyncService>(d);
        if (withContainer)
            service->setContainer(cloud.container(QStringLiteral("device-A")));
    }

    bool enabledKey() const { return defaults.boolean(QStringLiteral("iCloudSyncEnabled")); }

    // Switches sync on and lets the boot run to its end.
    void boot()
    {
        await(service->enable());
        settle();
    }

    int calls(cloud::InMemoryCloud::Operation operation) const { return cloud.callCount(operation); }

    // Lets queued completions run until nothing moves.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    static bool turnUntil(const std::function<bool()>& done) { return test::turnUntil(done); }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    AppActivation activation;
    UserDefaults defaults;
    QTemporaryDir stateDir;
    cloud::EngineStateStore stateStore{stateDir.filePath(QStringLiteral("CloudSync"))};
    cloud::InMemoryCloud cloud{clock};
    std::unique_ptr<CloudSyncService> service;
};

// A rig's end: the outbound batch reads the history on the shared pool and
// the backfill and inbound writes run on the database queue, so neither may
// outlive the store the rig destroys next.
inline void waitForHistoryWork()
{
    sharedPool().waitForDone();
    DatabaseQueue::pool().waitForDone();
}

// The database queue with at least `threads` threads while it lives: a
// test that holds a read or a write keeps one busy.
class DatabaseQueueThreads {
public:
    explicit DatabaseQueueThreads(int threads) : before_(DatabaseQueue::pool().maxThreadCount())
    {
        DatabaseQueue::pool().setMaxThreadCount(std::max(before_, threads));
    }
    ~DatabaseQueueThreads() { DatabaseQueue::pool().setMaxThreadCount(before_); }
    DatabaseQueueThreads(const DatabaseQueueThreads&) = delete;
    DatabaseQueueThreads& operator=(const DatabaseQueueThreads&) = delete;

private:
    int before_;
};

// Until the history's work and what it hands back have all run: a count or a
// link written on a pool lands on the GUI thread one turn later.
inline void drainHistoryWork()
{
    for (int i = 0; i < 10; ++i) {
        SyncServiceMachine::settle();
        waitForHistoryWork();
    }
    SyncServiceMachine::settle();
}

}  // namespace tavlo::test

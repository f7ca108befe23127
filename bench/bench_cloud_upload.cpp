// A full initial upload of a 10,000-session history through the folder cloud,
// and a second computer's first fetch of it into an empty history.
//
// Each computer is a file database opened as the app opens it (DatabasePool,
// WAL) and the real session sync service on the GUI thread's scheduler and
// the system clock, with a folder container on a temporary sync folder. The
// upload is timed from `enable` until both upload counters and the unsynced
// count are 0; the fetch from `enable` on the empty computer until it holds
// every session. A 10 ms timer on the GUI thread records its longest gap
// (max_gui_gap_ms: how long the GUI thread was busy at a stretch).
//
//   bench_cloud_upload [Google Benchmark flags]
//
// The history is the query benchmarks' fixture (bench/fixture), written anew
// for each run and unlinked from any cloud. The folders are temporary ones
// unless TAVLO_BENCH_DIR names another place (a tmpfs would hide the cost of
// the disk).
#include "GuiGapMonitor.h"
#include "QuietCoreMain.h"
#include "fixture/HistoryFixture.h"

#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/DatabaseQueue.h"
#include "db/SessionStore.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "sync/CloudSyncService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

using namespace tavlo;

namespace {

// The fixture gives the second profile a tenth of the main one's: 10,000 in all.
constexpr qint64 kMainProfileSessions = 9'091;
constexpr qint64 kAllSessions = kMainProfileSessions + kMainProfileSessions / 10;
constexpr double kGiveUpSeconds = 600;

const QString kUploadDevice = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000b1");
const QString kFetchDevice = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000b2");

// One computer: its data folder, history, defaults, engine state and sync
// service, with the container on `syncFolder`.
struct Computer {
    Computer(const QString& deviceId, const QString& syncFolder)
    {
        activation.setActive(true);
        container = std::make_shared<cloud::FolderCloudContainer>(defaults, Clock::system(), deviceId);
        CloudSyncService::Dependencies d;
        d.defaults = &defaults;
        d.scheduler = &Scheduler::gui();
        d.activation = &activation;
        d.stateStore = &stateStore;
        d.clock = &Clock::system();
        service = std::make_unique<CloudSyncService>(d);
        service->setContainer(container);
        container->setAccountChangeHandler([this] { service->resetForAccountChange(); });
        if (const auto refused = container->chooseFolder(syncFolder))
            throw std::runtime_error(refused->toStdString());
    }
    // The history's last writes and counts run out before it goes.
    ~Computer()
    {
        service->disable();
        QCoreApplication::processEvents();
        cloud::FolderCloudDatabase::queue().drain();
        DatabaseQueue::pool().waitForDone();
        sharedPool().waitForDone();
        QCoreApplication::processEvents();
    }

    // The history in data/tavlo.db, opened as the app opens it.
    void openHistory()
    {
        pool =
            std::make_shared<DatabasePool>(data.filePath(QStringLiteral("tavlo.db")), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(Clock::system()).migrate(*pool);
        SessionStore::Dependencies s;
        s.dbProvider = [p = pool]() -> std::shared_ptr<DatabaseWriter> { return p; };
        s.health = &health;
        s.cloudSync = service.get();
        store = std::make_shared<SessionStore>(std::move(s));
        store->setProfileId(QString::fromLatin1(bench::kMainProfile));
        service->setSessionStoreRef(store.get());
    }

    qint64 sessionCount() const
    {
        return pool->read(
            [](Connection& c) { return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"))->toInteger(); });
    }

    QTemporaryDir data{bench::benchFolderTemplate(QStringLiteral("tavlo-cloud-bench"))};
    UserDefaults defaults;
    DatabaseHealth health{defaults};
    AppActivation activation;
    cloud::EngineStateStore stateStore{data.filePath(QStringLiteral("CloudSync"))};
    std::shared_ptr<DatabasePool> pool;
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CloudSyncService> service;
    std::shared_ptr<SessionStore> store;
};

// Runs the GUI thread's events until `done` holds; the seconds it took, or
// none when it gave up.
std::optional<double> runUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kGiveUpSeconds * 1000)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

bool isIdle(const CloudSyncService& service)
{
    return service.status().is(cloud::SyncStatus::Case::idle);
}

// Switches sync on for `computer` and waits until its upload is done.
std::optional<double> upload(Computer& computer)
{
    CloudSyncService& service = *computer.service;
    service.enable();
    // The direct count is read only once the service's own figures say so.
    return runUntil([&] {
        return isIdle(service) && service.pendingInitialUploads() == 0 && service.totalInitialUploads() == 0
               && service.unsyncedCount() == 0 && computer.store->unsyncedCount() == 0;
    });
}

// A computer with the fixture's history, every session unlinked.
std::unique_ptr<Computer> historyComputer(const QString& syncFolder)
{
    auto computer = std::make_unique<Computer>(kUploadDevice, syncFolder);
    bench::HistoryFixtureOptions options;
    options.sessions = kMainProfileSessions;
    options.folder = computer->data.path();
    bench::writeHistoryFixture(options);
    computer->openHistory();
    computer->store->clearCloudLinks();
    return computer;
}

// A sync folder holding the uploaded history, made once.
QTemporaryDir* g_uploadedFolder = nullptr;

void BM_InitialUploadOfTheHistory(benchmark::State& state)
{
    for (auto _ : state) {
        auto folder = std::make_unique<QTemporaryDir>(bench::benchFolderTemplate(QStringLiteral("tavlo-cloud-bench")));
        std::unique_ptr<Computer> computer;
        try {
            computer = historyComputer(folder->path());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        GuiGapMonitor gaps;
        const auto seconds = upload(*computer);
        if (!seconds) {
            state.SkipWithError("the upload did not finish");
            return;
        }
        state.SetIterationTime(*seconds);
        state.counters["sessions"] = double(computer->sessionCount());
        state.counters["max_gui_gap_ms"] = double(gaps.maxGapMs());
        computer.reset();
        delete g_uploadedFolder;
        g_uploadedFolder = folder.release();
    }
}
BENCHMARK(BM_InitialUploadOfTheHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SecondComputerFirstFetch(benchmark::State& state)
{
    if (!g_uploadedFolder) {
        auto folder = std::make_unique<QTemporaryDir>(bench::benchFolderTemplate(QStringLiteral("tavlo-cloud-bench")));
        try {
            if (!upload(*historyComputer(folder->path()))) {
                state.SkipWithError("the upload did not finish");
                return;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        g_uploadedFolder = folder.release();
    }
    for (auto _ : state) {
        Computer computer(kFetchDevice, g_uploadedFolder->path());
        computer.openHistory();
        GuiGapMonitor gaps;
        computer.service->enable();
        const auto seconds =
            runUntil([&] { return isIdle(*computer.service) && computer.sessionCount() == kAllSessions; });
        if (!seconds) {
            state.SkipWithError("the fetch did not finish");
            return;
        }
        state.SetIterationTime(*seconds);
        state.counters["sessions"] = double(computer.sessionCount());
        state.counters["max_gui_gap_ms"] = double(gaps.maxGapMs());
    }
}
BENCHMARK(BM_SecondComputerFirstFetch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int result = tavlo::bench::runQuietBenchmarks(argc, argv);
    delete g_uploadedFolder;
    return result;
}

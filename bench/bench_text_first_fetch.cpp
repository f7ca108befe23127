// A computer's first fetch of a 1,000-text library through the folder cloud.
//
// Another device's 1,000 text records (about 300 words each) are written
// into a temporary sync folder once. Each run is a fresh computer: an empty
// library, the real text sync service on the GUI thread's scheduler and the
// system clock, a folder container on that folder. Timed from the boot until
// the library holds every text and the service is idle. A 10 ms timer on
// the GUI thread records its longest gap (max_gui_gap_ms: how long the GUI
// thread was busy at a stretch); index_writes counts the writes of
// "index.json".
//
//   bench_text_first_fetch [Google Benchmark flags]
//
// The folders are temporary ones unless TAVLO_BENCH_DIR names another place.
#include "GuiGapMonitor.h"
#include "QuietCoreMain.h"
#include "customtext/CustomTextStore.h"
#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>

using namespace tavlo;

namespace {

constexpr int kTexts = 1'000;
constexpr double kGiveUpSeconds = 600;

const QString kWriterDevice = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000d1");
const QString kFetchDevice = QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000d2");

// Writes the library of another device into `folder`; false on a failure.
bool writeLibrary(const QString& folder)
{
    const cloud::ZoneID zone{QStringLiteral("TavloCustomTexts")};
    QFile account(QDir(folder).filePath(QStringLiteral("account.json")));
    if (!account.open(QIODevice::WriteOnly)
        || account.write(cloud::FolderLayout::accountFileBytes(QUuid::createUuid().toString(QUuid::WithoutBraces)))
               <= 0)
        return false;
    account.close();
    cloud::FolderCloudDatabase writer(folder, kWriterDevice, Clock::system());
    if (!bench::waitFor(writer.saveZones({zone})).ok())
        return false;
    const QString words = QString(QStringLiteral("harbour tide quay ")).repeated(100).trimmed();
    const int perCall = 100;
    for (int start = 0; start < kTexts; start += perCall) {
        QList<cloud::Record> records;
        for (int i = start; i < std::min(kTexts, start + perCall); ++i) {
            CustomText text;
            text.id = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            text.name = QStringLiteral("Text %1").arg(i);
            text.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
            text.updatedAt = text.createdAt;
            text.order = i;
            text.wordCount = 300;
            text.byteSize = words.toUtf8().size();
            text.languageCode = QStringLiteral("en");
            records.append(CustomTextCloudCodec::encodeContent(text, words.toUtf8(), std::nullopt,
                                                               cloud::RecordID{text.id, zone}, std::nullopt,
                                                               *writer.assetStaging()));
        }
        const auto result = bench::waitFor(writer.modifyRecords(records, {}));
        if (!result.ok() || result.value->savedRecords.size() != records.size())
            return false;
    }
    return true;
}

// One computer with an empty library over `syncFolder`.
struct Computer {
    explicit Computer(const QString& syncFolder)
    {
        activation.setActive(true);
        defaults.setBool(QString::fromLatin1(CustomTextSyncService::kEnabledKey), true);
        container = std::make_shared<cloud::FolderCloudContainer>(defaults, Clock::system(), kFetchDevice);
        CustomTextSyncService::Dependencies d;
        d.store = &store;
        d.defaults = &defaults;
        d.scheduler = &Scheduler::gui();
        d.activation = &activation;
        d.stateStore = &stateStore;
        d.clock = &Clock::system();
        d.libraryHooks = &hooks;
        service = std::make_unique<CustomTextSyncService>(d);
        service->setContainer(container);
        if (const auto refused = container->chooseFolder(syncFolder))
            throw std::runtime_error(refused->toStdString());
    }
    ~Computer()
    {
        service.reset();
        QCoreApplication::processEvents();
        cloud::FolderCloudDatabase::queue().drain();
        sharedPool().waitForDone();
        QCoreApplication::processEvents();
    }

    QTemporaryDir data{bench::benchFolderTemplate(QStringLiteral("tavlo-text-fetch-bench"))};
    UserDefaults defaults;
    AppActivation activation;
    cloud::EngineStateStore stateStore{data.filePath(QStringLiteral("CloudSync"))};
    ForwardingCustomTextSyncHooks hooks;
    CustomTextStore store{data.filePath(QStringLiteral("CustomTexts")), Clock::system(), hooks};
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CustomTextSyncService> service;
};

std::optional<double> runUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kGiveUpSeconds * 1000)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

void BM_FirstFetchOfAThousandTexts(benchmark::State& state)
{
    QTemporaryDir folder(bench::benchFolderTemplate(QStringLiteral("tavlo-text-fetch-bench")));
    if (!writeLibrary(folder.path())) {
        state.SkipWithError("the library could not be written");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<Computer> computer;
        try {
            computer = std::make_unique<Computer>(folder.path());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        computer->store.loadIfNeeded();
        const qint64 writesBefore = computer->store.indexWriteCount();
        GuiGapMonitor gaps;
        computer->service->startBoot();
        const auto seconds = runUntil([&] {
            return computer->store.entries().size() == kTexts
                   && computer->service->status().is(cloud::SyncStatus::Case::idle);
        });
        if (!seconds) {
            state.SkipWithError("the fetch did not finish");
            return;
        }
        state.SetIterationTime(*seconds);
        state.counters["texts"] = double(computer->store.entries().size());
        state.counters["max_gui_gap_ms"] = double(gaps.maxGapMs());
        state.counters["index_writes"] = double(computer->store.indexWriteCount() - writesBefore);
    }
}
BENCHMARK(BM_FirstFetchOfAThousandTexts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavlo::bench::runQuietBenchmarks(argc, argv);
}

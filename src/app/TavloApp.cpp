#include "app/TavloApp.h"

#include "app/AppUpdater.h"
#include "app/DiagnosticsHotKey.h"
#include "app/FontManager.h"
#include "app/PlacementAnchor.h"
#include "app/TavloAppDelegate.h"
#include "appmodel/AppViewModel.h"
#include "backup/BackupService.h"
#include "db/DatabaseLaunch.h"
#include "db/DatabaseManager.h"
#include "db/DatabaseQueue.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "engine/SessionCoordinator.h"
#include "model/BundleCrypto.h"
#include "model/LearnProgress.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/FreedMemory.h"
#include "platform/Jobs.h"
#include "platform/Log.h"
#include "platform/ResourceLocator.h"
#include "platform/SerialQueue.h"
#include "platform/audio/AudioMixer.h"
#include "settings/LocalizationManager.h"
#include "settings/SettingDeclarations.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"
#include "sync/FolderSyncInstall.h"
#include "whatsnew/DefaultWhatsNewCoordinator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThreadPool>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

TAVLO_LOGGING_CATEGORY(lcTavloApp, "com.tavlo.TavloApp")

namespace tavlo {
namespace {
TavloApp* gInstance = nullptr;
int gSignalFds[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(gSignalFds[0], &byte, 1);
}
}  // namespace

TavloApp::TavloApp(TavloAppServices services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    gInstance = this;
    auto& s = services_;
    if (!s.scheduler)
        s.scheduler = &Scheduler::gui();
    if (!s.activation)
        s.activation = &AppActivation::application();
    if (!s.coordinator.placementAnchor)
        s.coordinator.placementAnchor = &placementAnchor;
    whatsNewCheck_ = std::make_unique<ScheduledItem>(*s.scheduler);
    memoryRelease_ = std::make_unique<ScheduledItem>(*s.scheduler);
    resultsMemoryRelease_ = std::make_unique<ScheduledItem>(*s.scheduler);

    // 0. The sync services find their container before anything can start
    // them.
    s.installFolderSync ? s.installFolderSync() : installFolderSync();

    // Every loader reads sealed resources through this opener; the
    // coordinator's graph loads some.
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);

    // 1. The delegate; its quit step (the "terminate" record) connects
    // before the app's own, which drains the journal.
    delegate_ = new TavloAppDelegate(*s.activation, this);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TavloApp::shutDown);
    // 2. The composition root: everything its graph builds exists before
    // any window.
    sessionCoordinator_ =
        s.makeCoordinator ? s.makeCoordinator(this) : new SessionCoordinator(s.appViewModel, s.coordinator, this);
    // A session's end (its save, its figures, the results' charts) frees
    // memory the allocator keeps resident too: handed back once the results
    // have shown a while, once for results shown again before then.
    if (AppViewModel* screens = s.screens ? s.screens : appViewModel()) {
        connect(screens, &AppViewModel::showResultsChanged, this, [this, screens] {
            if (screens->showResults())
                resultsMemoryRelease_->schedule(kReleaseAfterResultsDelaySeconds,
                                                [this] { releaseFreedMemoryOnPool(); });
        });
    }
    // 3. Created by main before this, so the coordinator's texts are in the
    // interface language already; taken here.
    LocalizationManager::shared();
    // 4. The launch is in the journal before any window exists.
    s.recordLaunch ? s.recordLaunch() : DiagnosticRecorder::shared().recordLaunch();
    // 5. The updater exists from here on; it checks only when asked.
    s.makeUpdater ? s.makeUpdater() : void(AppUpdater::shared());
    // 6. and 7. The fonts before any view measures them; the warm-up only
    // queues.
    s.registerFonts ? s.registerFonts() : void(FontManager::registerBundledFonts());
    s.prewarmGlyphs ? s.prewarmGlyphs() : FontManager::prewarmGlyphs(jobs_, 28);
    // 8. No window offers tabs here: nothing to switch off.
    // 9.
    s.installHotKey ? s.installHotKey() : void(installDiagnosticsHotKey());
    // 10. Queued, never awaited.
    s.openDatabase ? s.openDatabase() : DatabaseLaunch::openInBackground();

    // Sync comes back up by itself while it is switched on.
    addMainWindowReadyStep([this] {
        if (services_.startCloudSync) {
            services_.startCloudSync();
            return;
        }
        CloudSyncService::shared().startAtLaunch();
        CustomTextSyncService::shared().startAtLaunch();
    });

    // The start-up's pool jobs leave their freed memory in the allocator's
    // per-thread arenas, where it stays resident until handed back.
    addMainWindowReadyStep(
        [this] { memoryRelease_->schedule(kReleaseFreedMemoryDelaySeconds, [this] { releaseFreedMemoryOnPool(); }); });

    // Many desktops keep Ctrl+Alt+Super shortcuts for themselves, so the hot
    // key may never arrive; the option always does. Its window opens over
    // the main window.
    if (QCoreApplication::arguments().contains(QStringLiteral("--diagnostics-log")))
        addMainWindowReadyStep([] { DiagnosticLogger::shared().startLiveLog(); });
}

// Trimming walks every arena and may take milliseconds: never on the GUI
// thread. The program's constant pages go too, once the launch or the
// session that read them is over (the code's stay: the next keystroke runs
// it).
void TavloApp::releaseFreedMemoryOnPool()
{
    std::function<void()> release = services_.releaseFreedMemory ? services_.releaseFreedMemory : [] {
        releaseFreedMemory();
        releaseProgramPages(ProgramPages::constants);
    };
    jobs_.start(QStringLiteral("release freed memory"), {.priority = TaskPriority::utility}, std::move(release), [] {});
}

TavloApp::~TavloApp()
{
    if (gInstance == this)
        gInstance = nullptr;
}

TavloApp* TavloApp::instance()
{
    return gInstance;
}

AppViewModel* TavloApp::appViewModel() const
{
    return sessionCoordinator_ ? sessionCoordinator_->appViewModel() : nullptr;
}

void TavloApp::addMainWindowReadyStep(std::function<void()> step)
{
    if (readiness_ == Readiness::ready) {
        step();
        return;
    }
    readySteps_.push_back(std::move(step));
}

void TavloApp::mainWindowReady()
{
    if (readiness_ != Readiness::waiting)
        return;
    readiness_ = Readiness::running;
    // A step may add steps: they run after the ones already listed.
    while (!readySteps_.empty()) {
        auto steps = std::exchange(readySteps_, {});
        for (auto& step : steps)
            step();
    }
    readiness_ = Readiness::ready;
}

void TavloApp::mainWindowAppearingHidden()
{
    mainWindowShown();
    skipNextShown_ = true;
}

void TavloApp::mainWindowShown()
{
    if (std::exchange(skipNextShown_, false))
        return;
    if (readiness_ == Readiness::waiting)
        mainWindowReady();
    runStartupTasks();
}

void TavloApp::runStartupTasks()
{
    // The incident this launch's own opening records is shown too: the
    // stored one is read only once the opening has finished, on the
    // database queue, so the GUI thread never waits for it.
    if (services_.presentHealth)
        services_.presentHealth(jobs_);
    else
        DatabaseLaunch::presentHealthWhenOpen(jobs_);
    // A task of its own.
    QMetaObject::invokeMethod(
        this, [this] { services_.backupIfDue ? services_.backupIfDue() : BackupService::shared().backupIfDue(); },
        Qt::QueuedConnection);
    whatsNewCheck_->schedule(kWhatsNewDelaySeconds, [this] {
        services_.checkWhatsNew ? services_.checkWhatsNew()
                                : DefaultWhatsNewCoordinator::shared().checkForUpdateOnLaunch();
    });
}

void TavloApp::shutDown()
{
    // A full integrity check of a big database would hold the wait for the
    // database queue below for seconds; a later launch runs it again.
    services_.stopDatabaseChecks ? services_.stopDatabaseChecks() : DatabaseManager::stopSharedIntegrityCheck();
    // Every owner finishes what it must first (a library editor saves what
    // is typed, a running session stores the place it reached); then each
    // job ends within the bound and is taken in at once, since the event
    // loop that would hand it back has stopped (an import reaches the
    // library, a save the index), or is cancelled. A job stuck in the kernel
    // (an open or a read that never returns) would hold the quit, and with
    // it the data folder, forever: it is left behind by ending the process
    // below without the teardown that would wait for it once more. A window
    // closed just before is deleted only after this step.
    QElapsedTimer waited;
    waited.start();
    const bool jobsDone = Jobs::finishAllForQuit(kQuitWaitMilliseconds);
    // Work started the older ways (sync, backups, statistics), in what is
    // left of the bound.
    const int left = std::max<int>(0, kQuitWaitMilliseconds - int(waited.elapsed()));
    const bool poolDone = jobsDone && QThreadPool::globalInstance()->waitForDone(left);
    if (!poolDone)
        qCWarning(lcTavloApp) << "background work still running at quit; it is left behind";
    // The launch opening and the migrations use the system clock and other
    // statics that must not be torn down under them.
    DatabaseQueue::pool().waitForDone();
    // A debounced learn-progress save whose timer would never fire now.
    LearnProgress::flushPendingSave();
    // The sync engines' states still waiting for their delayed write: handed
    // to their queue now, so the drain below writes them.
    CloudSyncService::shared().persistStateSerialization();
    CustomTextSyncService::shared().persistEngineState();
    // Writes already handed to a named queue (learn progress, the learn
    // flags, the diagnostics journal, …) land before exit, and before the
    // user defaults they write into are flushed.
    SerialQueue::drainAll();
    // No audio callback may run while statics go; the mixer itself stays.
    AudioMixer::closeSharedDevice();
    Setting::flush(Setting::standardStore());
    if (!poolDone)
        std::_Exit(0);
}

void installQuitOnSignals()
{
    if (gSignalFds[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        [[maybe_unused]] auto n = ::read(gSignalFds[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace tavlo

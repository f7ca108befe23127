#pragma once

#include "engine/SessionCoordinator.h"
#include "platform/Background.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace tavlo {

class AppActivation;
class AppViewModel;
class TavloAppDelegate;

// What the application object is built with. Each empty step is the app's
// own; tests replace them to watch the order.
struct TavloAppServices {
    AppViewModelServices appViewModel{};
    // placementAnchor defaults to the app's.
    SessionCoordinatorServices coordinator{};
    Scheduler* scheduler = nullptr;       // Scheduler::gui()
    AppViewModel* screens = nullptr;      // the coordinator's appViewModel()
    AppActivation* activation = nullptr;  // AppActivation::application()

    // Start-up steps.
    std::function<void()> installFolderSync{};  // installFolderSync()
    std::function<SessionCoordinator*(QObject* parent)> makeCoordinator{};
    std::function<void()> recordLaunch{};   // DiagnosticRecorder::shared().recordLaunch()
    std::function<void()> makeUpdater{};    // AppUpdater::shared()
    std::function<void()> registerFonts{};  // FontManager::registerBundledFonts()
    std::function<void()> prewarmGlyphs{};  // FontManager::prewarmGlyphs(28)
    std::function<void()> installHotKey{};  // installDiagnosticsHotKey()
    std::function<void()> openDatabase{};   // DatabaseLaunch::openInBackground()
    // Main-window start-up tasks.
    std::function<void(Jobs& owner)> presentHealth{};  // DatabaseLaunch::presentHealthWhenOpen
    std::function<void()> backupIfDue{};               // BackupService::shared().backupIfDue()
    std::function<void()> checkWhatsNew{};             // DefaultWhatsNewCoordinator::shared().checkForUpdateOnLaunch()
    // Once per launch, on the global pool.
    std::function<void()> releaseFreedMemory{};  // releaseFreedMemory()
    // Quit step, before the database queue is waited for.
    std::function<void()> stopDatabaseChecks{};  // DatabaseManager::stopSharedIntegrityCheck()
    // Main-window-ready step.
    // CloudSyncService::shared().startAtLaunch(), then the custom-text one's.
    std::function<void()> startCloudSync{};
};

// The application object. Its constructor builds, in this order and before
// any window, what lives for the whole process: the sync services' folder
// container, the delegate, the session
// coordinator, the interface language, the launch record, the updater
// (which sends nothing until asked), the fonts and
// their warm-up, the diagnostics hot key, and last the queued opening of
// the database (never awaited). It touches no file and no database but the
// font registration. The main window reports each appearance to it.
class TavloApp : public QObject {
    Q_OBJECT
public:
    explicit TavloApp(TavloAppServices services = {}, QObject* parent = nullptr);
    ~TavloApp() override;

    static TavloApp* instance();

    static constexpr double kWhatsNewDelaySeconds = 0.6;
    // From the first appearance to handing back what the start-up's
    // background work freed; by then it has landed.
    static constexpr double kReleaseFreedMemoryDelaySeconds = 4.0;
    // From a session's results showing to handing back what its end freed
    // (the save and the figures are done by then); restarted while results
    // show again sooner.
    static constexpr double kReleaseAfterResultsDelaySeconds = 1.5;
    // How long quitting waits for the shared pool's jobs.
    static constexpr int kQuitWaitMilliseconds = 5000;

    // Steps that run once, right after the main window is first shown; a
    // step added once the window is ready runs at once.
    void addMainWindowReadyStep(std::function<void()> step);
    void mainWindowReady();

    // The main window appeared: the first time, the ready steps, then
    // runStartupTasks; each later time (a reopening after a close) the
    // start-up tasks again.
    void mainWindowShown();
    // The first appearance's work (the ready steps, then runStartupTasks)
    // run before the window is shown; the next mainWindowShown then runs
    // nothing, later ones the start-up tasks again. Start-up calls it so
    // the set-up runs while a first-launch tour hides the window.
    void mainWindowAppearingHidden();
    // The incident check and the weekly integrity check once the database
    // is open (never waited for here), the backup as a task of its own, and
    // What's New 0.6 s from now.
    void runStartupTasks();

    TavloAppDelegate& delegate() const { return *delegate_; }
    // The composition root of the main window, kept for the process (its
    // QObject parent owns it).
    SessionCoordinator* sessionCoordinator() const { return sessionCoordinator_; }
    // The coordinator's settings model; none before it exists.
    AppViewModel* appViewModel() const;

private:
    void shutDown();
    void releaseFreedMemoryOnPool();

    enum class Readiness { waiting, running, ready };
    TavloAppServices services_;
    std::vector<std::function<void()>> readySteps_;
    Readiness readiness_ = Readiness::waiting;
    bool skipNextShown_ = false;
    TavloAppDelegate* delegate_ = nullptr;
    SessionCoordinator* sessionCoordinator_ = nullptr;
    std::unique_ptr<ScheduledItem> whatsNewCheck_;
    std::unique_ptr<ScheduledItem> memoryRelease_;
    std::unique_ptr<ScheduledItem> resultsMemoryRelease_;
    // Last, so it goes first.
    Jobs jobs_;
};

// Makes SIGINT and SIGTERM quit the event loop normally, so settings are
// flushed and windows closed as on a menu quit.
void installQuitOnSignals();

}  // namespace tavlo

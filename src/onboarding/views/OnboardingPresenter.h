#pragma once

#include "model/AppMode.h"
#include "onboarding/views/OnboardingTourView.h"
#include "onboarding/views/OnboardingWindowController.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QScreen;

namespace tavlo {

class AppViewModel;
class OnboardingFlowState;
class Scheduler;

// Shows the first-launch tour in place of the main window. The decision is
// taken once per process, from the application-wide "hasSeenFirstLaunchOnboarding":
// while it is false the main window stays hidden, the tour comes up on the
// screen under the pointer, and its end applies the choices, shows the main
// window and lifts the introduction cards' suppression 0.5 s after the
// event loop's next idle pass. GUI thread.
class OnboardingPresenter final : public QObject {
    Q_OBJECT
public:
    using ApplyHandler = std::function<void(AppMode mode, OnboardingFlowState& state)>;

    // Seams; empty members keep the real ones.
    struct Services {
        Scheduler* scheduler = nullptr;  // the 0.5 s step (Scheduler::gui())
        // Brings the main window back (show, raise, activate).
        std::function<void(QWidget* mainWindow)> showMainWindow;
        // The flow state of a new run (from the model's first-launch inputs).
        std::function<std::unique_ptr<OnboardingFlowState>(AppViewModel* model)> makeFlowState;
        OnboardingTourView::PageFactory pages;
    };

    // Created on first use, never released.
    static OnboardingPresenter& shared();

    void setServices(Services services);

    // Records the references (the handler replacing the last one); while the
    // tour is up, hides the main window again; the first time only, and
    // while the flag is false, hides it and presents the tour.
    void presentIfNeeded(QWidget* mainWindow, AppViewModel* model, ApplyHandler applyHandler);
    // Fronts the tour window, or creates the flow state and the window,
    // hides the main window, sets isOnboardingActive and shows the tour.
    void present(ApplyHandler applyHandler);
    // The end of the tour: suppression on, the choices applied, the tour
    // closed, isOnboardingActive off, the main window shown, and the
    // suppression lifted 0.5 s after the next idle pass.
    void finish(AppMode mode, OnboardingFlowState& state);
    // Places the tour on the target screen (tourOrigin).
    void positionWindow();
    // The screen under the pointer, else the main window's, the active
    // window's, the primary one, the first; none without screens.
    QScreen* targetScreen() const;

    // The tour's window controller while the tour is up.
    OnboardingWindowController* controller() const { return controller_; }
    bool didBootstrap() const { return didBootstrap_; }

    static constexpr double kRevealDelaySeconds = 0.5;

private:
    OnboardingPresenter() = default;
    void hideMainWindow();
    void liftSuppressionAfterIdle();

    QPointer<OnboardingWindowController> controller_;
    QPointer<QWidget> mainWindow_;
    QPointer<AppViewModel> appViewModel_;
    ApplyHandler applyHandler_;
    bool didBootstrap_ = false;
    Services services_;
};

}  // namespace tavlo

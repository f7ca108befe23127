/*
 * Runs the first-launch tour from the decision to show it through to its end. presentIfNeeded
 * stores the main window, the model and the apply handler, then may call present, which builds a
 * flow state and a window controller. The controller's finish callback leads to finish, which
 * applies the choices and brings the main window back. A non-null controller_ marks the tour as
 * up, and most steps branch on it. Window, model and controller are held in QPointers, so each is
 * checked before use.
 */
#include "onboarding/views/OnboardingPresenter.h"

#include "appmodel/AppViewModel.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/OnboardingPlacement.h"
#include "onboarding/views/OnboardingWindowController.h"
#include "platform/Scheduler.h"
#include "settings/SettingDeclarations.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QScreen>

namespace tavlo {

OnboardingPresenter& OnboardingPresenter::shared()
{
    static auto* instance = new OnboardingPresenter;
    return *instance;
}

void OnboardingPresenter::setServices(Services services)
{
    services_ = std::move(services);
}

void OnboardingPresenter::hideMainWindow()
{
    if (mainWindow_)
        mainWindow_->hide();
}

void OnboardingPresenter::presentIfNeeded(QWidget* mainWindow, AppViewModel* model, ApplyHandler applyHandler)
{
    mainWindow_ = mainWindow;
    appViewModel_ = model;
    applyHandler_ = std::move(applyHandler);
    if (controller_) {
        hideMainWindow();
        return;
    }
    if (didBootstrap_)
        return;
    // Set before the flag is read, so a later call cannot start the tour by itself, even if the
    // flag is still false. Without a model there is no flag to read and the tour is shown.
    didBootstrap_ = true;
    if (appViewModel_ && Setting::value(Setting::hasSeenFirstLaunchOnboarding, appViewModel_->defaults()))
        return;
    hideMainWindow();
    // The handler goes in by value: present moves from its own copy, so handing it the member does
    // not empty it.
    present(applyHandler_);
}

void OnboardingPresenter::present(ApplyHandler applyHandler)
{
    applyHandler_ = std::move(applyHandler);
    if (controller_ && controller_->window()) {
        positionWindow();
        QWidget* window = controller_->window();
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }

    // Shared rather than unique because the finish callback below captures it and a std::function
    // needs a copyable target. The unique_ptr from makeFlowState converts on assignment.
    std::shared_ptr<OnboardingFlowState> state;
    if (services_.makeFlowState)
        state = services_.makeFlowState(appViewModel_);
    else
        state = std::make_shared<OnboardingFlowState>(appViewModel_ ? appViewModel_->firstLaunchInputs()
                                                                    : FirstLaunchInputs{});
    QPointer<OnboardingPresenter> weak = this;
    // The finish holds the state until the choices are applied.
    auto onFinish = [weak, state](AppMode mode) {
        if (weak)
            weak->finish(mode, *state);
    };
    controller_ = new OnboardingWindowController(state, std::move(onFinish), services_.pages, this);

    hideMainWindow();
    if (appViewModel_)
        appViewModel_->setIsOnboardingActive(true);

    QWidget* window = controller_->window();
    // Sized and placed before show, so the window does not first appear at another size or
    // position.
    positionWindow();
    // Wayland may ignore the move or refuse the focus.
    window->show();
    window->raise();
    window->activateWindow();
    // Placed again once shown: the screen may only be known then.
    QPointer<OnboardingWindowController> controller = controller_;
    QMetaObject::invokeMethod(
        this,
        [this, controller] {
            // By the time this queued call runs the tour may have ended, or another may have
            // begun; only the controller that queued it is placed.
            if (controller && controller == controller_)
                positionWindow();
        },
        Qt::QueuedConnection);
}

// The suppression goes on before the handler runs and stays on past the main window's return. The
// state belongs to the finish callback, so the reference is good for this call only.
void OnboardingPresenter::finish(AppMode mode, OnboardingFlowState& state)
{
    if (appViewModel_)
        appViewModel_->setIntroRevealSuppressed(true);
    if (applyHandler_)
        applyHandler_(mode, state);
    if (OnboardingWindowController* controller = controller_) {
        // Cleared before close, so code that close triggers already sees no tour, and
        // positionWindow returns early.
        controller_ = nullptr;
        controller->close();
        // The finish may come from a button of the window: it goes once
        // control is back in the event loop.
        controller->deleteLater();
    }
    if (appViewModel_)
        appViewModel_->setIsOnboardingActive(false);
    if (QWidget* main = mainWindow_) {
        if (services_.showMainWindow) {
            services_.showMainWindow(main);
        } else {
            main->show();
            main->raise();
            main->activateWindow();
        }
    }
    liftSuppressionAfterIdle();
}

void OnboardingPresenter::liftSuppressionAfterIdle()
{
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    QPointer<AppViewModel> model = appViewModel_;
    Scheduler* scheduler = services_.scheduler ? services_.scheduler : &Scheduler::gui();
    // The slot must disconnect itself, but its handle exists only once connect returns; the shared
    // holder is captured first and filled afterwards. This makes it fire for one idle pass only.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [connection, model, scheduler] {
        QObject::disconnect(*connection);
        scheduler->scheduleAfter(kRevealDelaySeconds, [model] {
            // The model can be destroyed during the delay, and the suppression may already have
            // been lifted elsewhere.
            if (model && model->introRevealSuppressed())
                model->setIntroRevealSuppressed(false);
        });
    });
}

QScreen* OnboardingPresenter::targetScreen() const
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (mainWindow_ && mainWindow_->screen())
        return mainWindow_->screen();
    if (QWidget* active = QApplication::activeWindow(); active && active->screen())
        return active->screen();
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

void OnboardingPresenter::positionWindow()
{
    if (!controller_ || !controller_->window())
        return;
    QScreen* screen = targetScreen();
    if (!screen)
        return;
    const QRectF available(screen->availableGeometry());
    const QSize size = tourSize(available);
    // The origin is worked out from this size, so both come from the same available area, which
    // leaves out space reserved by task bars and docks.
    controller_->window()->setCardSize(size);
    controller_->window()->move(tourOrigin(available, size));
}

}  // namespace tavlo

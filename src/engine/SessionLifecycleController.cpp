#include "engine/SessionLifecycleController.h"

#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/MouseIdleController.h"
#include "platform/Log.h"
#include "settings/AppViewModel.h"

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcLifecycle, "com.tavlo.SessionLifecycleController")

SessionLifecycleController::SessionLifecycleController(SessionCoordinator* coordinator)
    : coordinator_(coordinator)
{
}

void SessionLifecycleController::bindSessionCallbacks()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    TypingSessionViewModel& session = coordinator->sessionViewModel();
    const QPointer<SessionCoordinator> weak = coordinator;
    const auto stopAndFinish = [weak] {
        if (!weak)
            return;
        weak->sessionViewModel().stop();
        weak->lifecycle().finishSession();
    };
    session.onTimerExpired = stopAndFinish;
    session.onTextExhausted = stopAndFinish;
    session.onDeleteAtStart = [weak] {
        if (weak && weak->appViewModel() && weak->appViewModel()->isSessionActive())
            weak->lifecycle().cancelSession();
    };
}

void SessionLifecycleController::startFromKeyboard()
{
    start("keyboard");
}

void SessionLifecycleController::startFromMouse()
{
    start("mouse");
}

void SessionLifecycleController::start(const char* source)
{
    SessionCoordinator* coordinator = coordinator_;
    AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    app->beginSession();
    const int duration = app->mode() == AppMode::learn ? kLearnDuration : int(app->selectedDuration());
    qCInfo(lcLifecycle).nospace().noquote() << "session start source=" << source << " mode=" << app->mode().rawValue()
                                  << " duration=" << duration;
    coordinator->sessionViewModel().start(duration);
}

void SessionLifecycleController::finishSession()
{
    endWithoutResult();
}

void SessionLifecycleController::cancelSession()
{
    endWithoutResult();
}

void SessionLifecycleController::endWithoutResult()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    coordinator->sessionViewModel().stop();
    if (AppViewModel* app = coordinator->appViewModel())
        app->endSession();
    exitTypingMode();
}

void SessionLifecycleController::exitTypingMode()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    coordinator->mouseIdle().showCursor();
    coordinator->setIsTypingActive(false);
    coordinator->keyboardViewModel().resetHintDimming();
}

}  // namespace tavlo

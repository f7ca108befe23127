/*
 * Builds the callbacks that turn keys into actions on the session coordinator and hands them over
 * as one set. They capture a weak pointer to the coordinator and not the binder, so the binder may
 * be gone after bind. Return, Escape, the arrows and Command-Delete go to the router; typed
 * characters may start a session through the lifecycle controller, and their results go to the
 * learn engine.
 */
#include "engine/KeyEventBinder.h"

#include "appmodel/AppViewModel.h"
#include "engine/KeyEventService.h"
#include "engine/MouseIdleController.h"
#include "engine/OverlayRouter.h"
#include "engine/SessionCoordinator.h"
#include "engine/SessionLifecycleController.h"
#include "learn/LearnEngine.h"
#include "platform/Background.h"

namespace tavlo {

KeyEventBinder::KeyEventBinder(SessionCoordinator* coordinator) : coordinator_(coordinator) {}

void KeyEventBinder::bind(KeyEventService& service) const
{
    const QPointer<SessionCoordinator> weak = coordinator_;
    const auto isBlocked = [](SessionCoordinator& coordinator) {
        return isInputBlockingScreen(coordinator.router().currentScreen());
    };

    KeyEventCallbacks callbacks;
    callbacks.onTypingKeyDown = [weak, isBlocked] {
        SessionCoordinator* coordinator = weak;
        AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
        if (!app || isBlocked(*coordinator) || coordinator->isTypingActive() || app->showResults())
            return;
        // Once set, later keys return at the check above until it is cleared elsewhere, so the
        // pointer is hidden once per stretch of typing.
        coordinator->setIsTypingActive(true);
        coordinator->mouseIdle().hideCursor();
    };
    callbacks.onCharacterTyped = [weak, isBlocked] {
        SessionCoordinator* coordinator = weak;
        AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
        if (!app || isBlocked(*coordinator))
            return;
        // An open profile is closed by typing, and the same character may then start a session.
        // While results show, typing starts none, so they stay on screen.
        if (app->showProfile())
            app->setShowProfile(false);
        if (!app->isSessionActive() && !app->showResults())
            coordinator->lifecycle().startFromKeyboard();
    };
    callbacks.onEnterPressed = [weak] {
        if (weak)
            weak->router().handleReturn();
    };
    callbacks.onEscPressed = [weak] {
        if (weak)
            weak->router().handleEscape();
    };
    callbacks.onArrowPressed = [weak](bool right) {
        if (weak)
            weak->router().selectGraduationChoice(right);
    };
    callbacks.onCmdDeletePressed = [weak] {
        Q_ASSERT_X(isGuiThread(), "onCmdDeletePressed", "called off the GUI thread");
        return weak ? weak->router().handleDeleteOnResults() : false;
    };
    callbacks.onKeystrokeRecorded = [weak](const QString& expected, const QString& typed, bool correct,
                                           const std::optional<QString>& next) {
        SessionCoordinator* coordinator = weak;
        const AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
        if (!app)
            return;
        LearnKeystrokeRecorder& recorder = coordinator->learnEngine();
        // A key of the running session counts as that session began: a mode
        // chosen meanwhile is the next session's.
        const SessionConfig* plan = coordinator->lifecycle().runningConfig();
        const AppMode mode = plan ? plan->mode : app->mode();
        // Learn mode records the whole keystroke with the character that follows. Other modes
        // record only with smart drill on, and then just the expected character and whether it was
        // hit.
        if (mode == AppMode::learn)
            recorder.recordKeystroke(expected, typed, correct, next);
        else if (plan ? plan->smartDrill : app->smartDrillEnabled())
            recorder.recordPracticeKeystroke(expected, correct);
    };
    callbacks.isInputBlocked = [weak, isBlocked] { return weak && isBlocked(*weak); };
    // Replaces the whole set, so binding again leaves no earlier callback in place.
    service.setCallbacks(std::move(callbacks));
}

}  // namespace tavlo

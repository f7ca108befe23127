#include "engine/OverlayRouter.h"

#include "engine/ReviewPromptService.h"
#include "engine/SessionCoordinator.h"
#include "engine/SessionLifecycleController.h"
#include "engine/TypingSessionViewModel.h"
#include "settings/AppViewModel.h"

namespace tavlo {

bool isInputBlockingScreen(ContentScreen screen)
{
    switch (screen) {
    case ContentScreen::learnOnboarding:
    case ContentScreen::practiceOnboarding:
    case ContentScreen::courseComplete:
    case ContentScreen::graduationCompletion:
    case ContentScreen::unlockCelebration:
        return true;
    case ContentScreen::profile:
    case ContentScreen::results:
    case ContentScreen::typing:
        return false;
    }
    return false;
}

OverlayRouter::OverlayRouter(SessionCoordinator* coordinator) : coordinator_(coordinator) {}

ContentScreen OverlayRouter::currentScreen() const
{
    const AppViewModel* app = coordinator_ ? coordinator_->appViewModel() : nullptr;
    if (!app)
        return ContentScreen::typing;
    if (app->showResults())
        return ContentScreen::results;
    if (app->showProfile())
        return ContentScreen::profile;
    return ContentScreen::typing;
}

void OverlayRouter::handleEnter()
{
    SessionCoordinator* coordinator = coordinator_;
    AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    if (app->showResults())
        closeResults();
    else if (app->showProfile())
        app->setShowProfile(false);
    else if (!app->isSessionActive())
        coordinator->prepareFreshText();
}

void OverlayRouter::closeResults()
{
    SessionCoordinator* coordinator = coordinator_;
    AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    app->setShowResults(false);
    // The finished session's text is spent: the next session types a new one.
    coordinator->exitTypingMode();
    coordinator->prepareFreshText();
    coordinator->reviewPrompt().requestReviewIfEligible();
}

void OverlayRouter::handleEscape()
{
    SessionCoordinator* coordinator = coordinator_;
    AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return;
    if (app->showResults()) {
        closeResults();
    } else if (app->showProfile()) {
        app->setShowProfile(false);
    } else if (app->isSessionActive()) {
        // A timed session is cancelled, an untimed one ended by hand.
        if (coordinator->sessionViewModel().totalDuration() != 0) {
            coordinator->lifecycle().cancelSession();
        } else {
            coordinator->sessionViewModel().stop();
            coordinator->lifecycle().finishSession();
        }
    } else {
        coordinator->prepareFreshText();
    }
}

void OverlayRouter::selectGraduationChoice(bool right)
{
    Q_UNUSED(right);
    // Only the graduation screen has a choice, and it cannot show yet.
}

bool OverlayRouter::handleDeleteOnResults()
{
    const AppViewModel* app = coordinator_ ? coordinator_->appViewModel() : nullptr;
    return app && app->showResults();
}

}  // namespace tavlo

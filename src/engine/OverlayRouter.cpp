/*
 * Derives the screen to show from flags held by the app view model, the coordinator and the learn
 * engine, and turns keys into changes of those flags. A handler does not switch screens itself: it
 * sets or clears a flag, and the next currentScreen() call gives the new answer. Closing the
 * results is the widest junction, leading to the statistics, the final test, the graduation, an
 * unlock celebration or a fresh text. Deleting a result leaves its screen at once, while the
 * removal of the row goes through deleteOnceStored.
 */
#include "engine/OverlayRouter.h"

#include "appmodel/AppViewModel.h"
#include "engine/ConfirmDeleteAlert.h"
#include "engine/ResultsViewModel.h"
#include "engine/ReviewPromptService.h"
#include "engine/SessionCoordinator.h"
#include "engine/SessionLifecycleController.h"
#include "engine/TypingSessionViewModel.h"
#include "learn/LearnEngine.h"
#include "settings/SettingDeclarations.h"
#include "stats/models/ProfileViewModel.h"

#include <QLoggingCategory>

namespace tavlo {
namespace {

Q_LOGGING_CATEGORY(lcRouter, "com.tavlo.OverlayRouter")

const QString kLearnWordSet = QStringLiteral("learn");

// The rank a passed final test earns: 3 perfect, 2 honours, else 1.
qint64 earnedRank(const GraduationMission& test)
{
    // Perfect is tested first, so a test flagged both perfect and honours ranks 3, not 2.
    if (test.perfect)
        return 3;
    return test.honors ? 2 : 1;
}

// Compares ranks rather than a plain "seen" flag, so a better pass is celebrated again: after a
// celebrated pass of rank 1, one with honours gives 1 < 2 and shows, while another plain pass
// gives 1 < 1 and does not. A missing graduation state shows nothing.
bool showsGraduation(const SessionCoordinator& coordinator)
{
    const LearnEngine& learn = coordinator.learnEngine();
    if (learn.userSelectedRegularStage() || learn.isGraduationTestActive() || !coordinator.isCourseFinished())
        return false;
    const std::optional<GraduationState>& graduation = learn.currentLanguageProgress().graduation;
    return graduation && graduation->finalTest.passed && graduation->celebratedRank < earnedRank(graduation->finalTest);
}

}  // namespace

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
    // Reached only by a value outside the enumeration. The switch has no default label, so
    // compilers can warn when a new screen is not sorted into either group.
    return false;
}

OverlayRouter::OverlayRouter(SessionCoordinator* coordinator) : coordinator_(coordinator) {}

// The order of the tests is the priority of the screens. A stored result opened from the
// statistics has both flags set and shows as results; clearing showResults alone uncovers the
// statistics again.
ContentScreen OverlayRouter::currentScreen() const
{
    const SessionCoordinator* coordinator = coordinator_;
    const AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app)
        return ContentScreen::typing;
    if (app->showResults())
        return ContentScreen::results;
    if (app->showProfile())
        return ContentScreen::profile;
    if (coordinator->pendingUnlock())
        return ContentScreen::unlockCelebration;
    // Practice mode is settled here, so the course screens below can appear only in learn mode. A
    // suppressed introduction gives typing here, but in learn mode the course checks still follow.
    if (app->mode() == AppMode::practice) {
        return !app->hasSeenPracticeOnboarding() && !app->introRevealSuppressed() ? ContentScreen::practiceOnboarding
                                                                                  : ContentScreen::typing;
    }
    if (!app->hasSeenLearnOnboarding() && !app->introRevealSuppressed())
        return ContentScreen::learnOnboarding;
    if (!app->hasSeenCourseComplete() && coordinator->isCourseFinished())
        return ContentScreen::courseComplete;
    if (showsGraduation(*coordinator))
        return ContentScreen::graduationCompletion;
    return ContentScreen::typing;
}

// Acts on the first match only. With a stored result above the statistics, one call closes the
// result and a second one the statistics; neither reaches the session or the text.
template <typename WhileActive>
void OverlayRouter::closeOrFreshText(SessionCoordinator& coordinator, WhileActive whileActive)
{
    AppViewModel& app = *coordinator.appViewModel();
    if (app.showResults())
        closeResults();
    else if (app.showProfile())
        app.setShowProfile(false);
    else if (app.isSessionActive())
        whileActive();
    else
        coordinator.prepareFreshText();
}

void OverlayRouter::handleReturn()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    AppViewModel& app = *coordinator->appViewModel();
    switch (currentScreen()) {
    case ContentScreen::learnOnboarding:
        advanceLearnIntro();
        return;
    case ContentScreen::practiceOnboarding:
        app.setHasSeenPracticeOnboarding(true);
        return;
    case ContentScreen::courseComplete:
        // Until this is set, currentScreen keeps answering courseComplete for a finished course,
        // even with the final test started.
        app.setHasSeenCourseComplete(true);
        coordinator->startFinalTest();
        return;
    case ContentScreen::graduationCompletion:
        coordinator->learnEngine().completeGraduation();
        if (coordinator->graduationChoice() == GraduationChoice::keepLearning) {
            coordinator->startFinalTest();
        } else {
            // Set before the mode changes, so that no read of the screen in practice mode finds
            // the practice introduction unseen.
            app.setHasSeenPracticeOnboarding(true);
            app.setMode(AppMode::practice);
        }
        coordinator->reviewPrompt().requestReviewIfEligible();
        return;
    case ContentScreen::unlockCelebration:
        continueFromUnlockCelebration();
        return;
    case ContentScreen::profile:
    case ContentScreen::results:
    case ContentScreen::typing:
        // While a session runs Return is the typist's, not ours.
        closeOrFreshText(*coordinator, [] {});
        return;
    }
}

void OverlayRouter::handleEscape()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    switch (currentScreen()) {
    case ContentScreen::learnOnboarding:
        retreatLearnIntro();
        return;
    // This introduction is a single page with nothing to go back to; Return is the key that marks
    // it seen.
    case ContentScreen::practiceOnboarding:
        return;
    case ContentScreen::unlockCelebration:
        // Escape moves on; it does not return to the results.
        continueFromUnlockCelebration();
        return;
    case ContentScreen::profile:
    case ContentScreen::results:
    // On the two course screens results and statistics are known to be off, since currentScreen
    // tests them first, so only the last two branches of the shared rule can run.
    case ContentScreen::courseComplete:
    case ContentScreen::graduationCompletion:
    case ContentScreen::typing:
        closeOrFreshText(*coordinator, [this, coordinator] {
            // A timed session is cancelled, an untimed one ended by hand.
            if (coordinator->sessionViewModel().totalDuration() != 0)
                coordinator->lifecycle().cancelSession();
            else
                finishUntimedSession();
        });
        return;
    }
}

// Walks brief, timing, letters. The last page leaves the step as it is and sets the seen flag
// instead, which takes currentScreen off the introduction.
void OverlayRouter::advanceLearnIntro()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    switch (coordinator->learnIntroStep()) {
    case LearnIntroStep::brief:
        coordinator->setLearnIntroStep(LearnIntroStep::timing);
        return;
    case LearnIntroStep::timing:
        coordinator->setLearnIntroStep(LearnIntroStep::letters);
        return;
    case LearnIntroStep::letters:
        coordinator->appViewModel()->setHasSeenLearnOnboarding(true);
        return;
    }
}

void OverlayRouter::retreatLearnIntro()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    switch (coordinator->learnIntroStep()) {
    case LearnIntroStep::letters:
        coordinator->setLearnIntroStep(LearnIntroStep::timing);
        return;
    case LearnIntroStep::timing:
        coordinator->setLearnIntroStep(LearnIntroStep::brief);
        return;
    // The first page is the floor: going back neither wraps round nor leaves the introduction.
    case LearnIntroStep::brief:
        return;
    }
}

void OverlayRouter::selectGraduationChoice(bool isRight)
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator || currentScreen() != ContentScreen::graduationCompletion)
        return;
    // Only stores the choice; handleReturn reads it and acts on it.
    coordinator->setGraduationChoice(isRight ? GraduationChoice::practice : GraduationChoice::keepLearning);
}

void OverlayRouter::finishUntimedSession()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    coordinator->sessionViewModel().stop();
    coordinator->lifecycle().finishSession();
}

void OverlayRouter::closeResults()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    AppViewModel& app = *coordinator->appViewModel();
    LearnEngine& learn = coordinator->learnEngine();
    // Tested before the final test: an old result can be viewed while the course is finished and a
    // test result is kept, and the branch below would then start a test instead of returning to
    // the statistics.
    if (coordinator->historicalResult()) {
        // The statistics, still flagged, show again.
        coordinator->setHistoricalResult(std::nullopt);
        app.setShowResults(false);
        return;
    }
    const std::optional<FinalTestResult> finalTest = learn.lastFinalTestResult();
    if (app.mode() == AppMode::learn && finalTest && coordinator->isCourseFinished()) {
        // showsGraduation answers false while the test is active, so the flag has to go before the
        // graduation screen can follow.
        learn.setIsGraduationTestActive(false);
        app.setShowResults(false);
        const std::optional<GraduationState> graduation = learn.currentLanguageProgress().graduation;
        // A missing graduation state counts as not completed. A first pass therefore goes on to
        // the graduation, while a failed test, or a pass after a completed graduation, starts the
        // test again.
        if (finalTest->passed && !(graduation && graduation->completed))
            coordinator->prepareFreshText();  // the graduation screen follows
        else
            coordinator->startFinalTest();
        coordinator->exitTypingMode();
        return;
    }
    app.setShowResults(false);
    // Made before prepareFreshText moves on to a new text, because the celebration belongs to the
    // session just finished.
    std::optional<UnlockCelebration> celebration = coordinator->makeUnlockCelebration();
    // The finished session's text is spent: the next session types a new one.
    coordinator->exitTypingMode();
    coordinator->prepareFreshText();
    // With a celebration the review request is put off until continueFromUnlockCelebration, so the
    // two do not come together.
    if (celebration)
        coordinator->setPendingUnlock(std::move(celebration));
    else
        coordinator->reviewPrompt().requestReviewIfEligible();
}

void OverlayRouter::continueFromUnlockCelebration()
{
    SessionCoordinator* coordinator = coordinator_;
    // Without a pending celebration nothing was left, so no review is requested either.
    if (!coordinator || !coordinator->pendingUnlock())
        return;
    coordinator->setPendingUnlock(std::nullopt);
    coordinator->reviewPrompt().requestReviewIfEligible();
}

void OverlayRouter::backFromUnlockCelebration()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    // Nothing is lost by clearing it: closing the results again runs closeResults, which asks for
    // the celebration anew.
    coordinator->setPendingUnlock(std::nullopt);
    coordinator->appViewModel()->setShowResults(true);
}

bool OverlayRouter::handleDeleteOnResults()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator || !coordinator->appViewModel()->showResults())
        return false;
    if (Setting::value(Setting::skipDeleteResultConfirmation, coordinator->defaults()))
        deleteShownResult();
    else
        confirmDeleteShownResult();
    // True even when the alert was cancelled or is not installed: on the results screen the key
    // counts as used whether or not anything was deleted.
    return true;
}

void OverlayRouter::confirmDeleteShownResult()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    ConfirmDeleteAlert* alert = coordinator->confirmDeleteAlert();
    if (!alert) {
        qCWarning(lcRouter, "No delete alert installed; the result is kept");
        return;
    }
    // The test after this call reads the member, not the local pointer: a QPointer turns null when
    // its object is destroyed, a raw pointer does not.
    const ConfirmDeleteAlert::Answer answer = alert->ask();
    // The alert's loop may have outlived the coordinator.
    if (!answer.confirmed || !coordinator_)
        return;
    // Stored only after a confirmed answer, so ticking the checkbox and then cancelling leaves the
    // question in place.
    if (answer.suppress)
        Setting::set(Setting::skipDeleteResultConfirmation, true, coordinator->defaults());
    deleteShownResult();
}

void OverlayRouter::deleteShownResult()
{
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    // A reference into the results model, so the id and the kind of session are copied out before
    // the steps below change the state; the callback captures those copies.
    const SessionResult& shown = coordinator->resultsViewModel().result();
    const QUuid id = shown.id;
    const bool learnSession = shown.wordSetId == kLearnWordSet;
    // The result was shown under this profile; the delete may run after a
    // switch to another.
    const QString profile = coordinator->sessionStore().profileId();
    if (coordinator->historicalResult())
        coordinator->setHistoricalResult(std::nullopt);
    coordinator->appViewModel()->setShowResults(false);
    coordinator->exitTypingMode();
    coordinator->prepareFreshText();
    // A result whose row is still being written is deleted once it is in;
    // deleted earlier, the insert would bring it back.
    coordinator->deleteOnceStored(id, profile, [coordinator, id, learnSession, profile] {
        // Example: the result was shown under profile A and the user has since moved to B. The
        // store now answers B, so the row is deleted by id under A and the statistics of B stay
        // untouched.
        if (coordinator->sessionStore().profileId() != profile) {
            // The statistics now show another profile: only the row goes.
            coordinator->deleteStoredSession(id, profile);
            return;
        }
        ProfileViewModel& statistics = coordinator->profileViewModel();
        if (learnSession)
            statistics.deleteLearnSession(id, coordinator->sessionStore());
        else
            statistics.deleteSession(id, coordinator->sessionStore());
    });
}

}  // namespace tavlo

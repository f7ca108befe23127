#pragma once

#include <QPointer>
#include <QString>

namespace tavlo {

class SessionCoordinator;

// The screen the main window shows.
enum class ContentScreen {
    profile,
    results,
    learnOnboarding,
    practiceOnboarding,
    courseComplete,
    graduationCompletion,
    unlockCelebration,
    typing,
};

// The mode introductions and the course celebrations: typing does nothing
// there, only Return, Escape and the arrows act.
bool isInputBlockingScreen(ContentScreen screen);

// Which screen shows, and what Return, Escape, the arrows and Command-Delete
// do on it; closing the results (on to an unlock celebration or the final
// test), leaving the celebration and deleting the shown result. The screen
// is derived at every read from the settings model, the coordinator and the
// learn engine; the router keeps nothing else. Holds the coordinator
// weakly; with it gone every call does nothing (and the screen is typing).
// GUI thread.
class OverlayRouter {
public:
    explicit OverlayRouter(SessionCoordinator* coordinator);

    ContentScreen currentScreen() const;
    // Return and Escape on the current screen.
    void handleReturn();
    void handleEscape();
    // The arrows choose on the graduation screen (right: practice), and only
    // when the choice changes; elsewhere nothing.
    void selectGraduationChoice(bool isRight);
    // Command-Delete: false (the key passes on) off the results screen; else
    // deletes the shown result, asking first unless told not to.
    bool handleDeleteOnResults();
    // Leaves the results screen: back to the statistics for a stored result;
    // after a final test on to the graduation screen or the test again;
    // else typing, with the unlock celebration of the session when it
    // opened a stage, or the review prompt.
    void closeResults();
    void advanceLearnIntro();
    void retreatLearnIntro();
    void continueFromUnlockCelebration();
    // Back to the results of the same session.
    void backFromUnlockCelebration();
    // Stops the clock of a session without a time limit and finishes it as
    // if its time had run out.
    void finishUntimedSession();
    // Leaves the results and deletes their session (after its save reported
    // when it is still on its way).
    void deleteShownResult();
    // Asks first; Remove (with the checkbox stored first) deletes, Cancel
    // changes nothing.
    void confirmDeleteShownResult();

private:
    // The rule shared by Return and Escape on the non-blocking screens, and
    // by both on the two course screens: results, then statistics, then
    // `whileActive` during a session, else a fresh text.
    template <typename WhileActive>
    void closeOrFreshText(SessionCoordinator& coordinator, WhileActive whileActive);

    QPointer<SessionCoordinator> coordinator_;
};

}  // namespace tavlo

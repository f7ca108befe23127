#pragma once

#include <QPointer>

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
// do on it. Holds the coordinator weakly; with it gone every call does
// nothing (and the screen is typing). GUI thread.
//
// So far the screens come from the settings flags alone (results, then
// statistics, else typing): the blocking screens, the graduation choice and
// the deletion of the shown result come with the views that show them.
class OverlayRouter {
public:
    explicit OverlayRouter(SessionCoordinator* coordinator);

    ContentScreen currentScreen() const;
    // Return: closes the results screen, else the statistics screen, else,
    // when no session runs, prepares a fresh text.
    void handleEnter();
    // Escape: closes the results screen, else the statistics screen, else
    // ends a running session (no result), else prepares a fresh text.
    void handleEscape();
    // Leaves the results screen: typing mode ends, a fresh text is loaded
    // and the review prompt's armed high point is consumed. The unlock
    // celebration and the stored results come with their screens.
    void closeResults();
    // The arrows choose on the graduation screen; elsewhere nothing.
    void selectGraduationChoice(bool right);
    // Whether the results screen was showing (the key was its to handle).
    bool handleDeleteOnResults();

private:
    QPointer<SessionCoordinator> coordinator_;
};

}  // namespace tavlo

#pragma once

#include <QPointer>

namespace tavlo {

class SessionCoordinator;

// Starts and ends typing sessions. Holds the coordinator weakly; with it
// gone every call does nothing. GUI thread.
//
// So far a session ends without a result: the engine stops, the settings
// model leaves the session, the pointer shows and the hints come back.
// Results, saving and the timer tick come with the session's result.
class SessionLifecycleController {
public:
    static constexpr int kLearnDuration = 60;

    explicit SessionLifecycleController(SessionCoordinator* coordinator);

    // Sets the engine's clock and text callbacks: the time running out and
    // the text running dry finish the session, Delete at the start cancels
    // a running one.
    void bindSessionCallbacks();
    // A key was typed with no session running: marks the session active and
    // starts the engine for the mode's duration (the selected one in
    // practice, 60 s in learn).
    void startFromKeyboard();
    // The same start because a key of the on-screen keyboard was clicked.
    void startFromMouse();
    void finishSession();
    void cancelSession();
    // Shows the pointer, clears isTypingActive and resets the hint dimming.
    void exitTypingMode();

private:
    void start(const char* source);
    void endWithoutResult();

    QPointer<SessionCoordinator> coordinator_;
};

}  // namespace tavlo

#pragma once

#include <QPointer>

namespace tavlo {

class KeyEventService;
class SessionCoordinator;

// Fills the key event service's callbacks with the app's reactions: which
// screen Return, Escape and the arrows act on, when the first typed
// character starts a session, when typing hides the pointer, where
// keystrokes are recorded for the learn course, and which screens block
// input. The current screen is asked afresh on every call. Holds the
// coordinator weakly; with it gone every callback does nothing (and answers
// false). GUI thread.
class KeyEventBinder {
public:
    explicit KeyEventBinder(SessionCoordinator* coordinator);

    void bind(KeyEventService& service) const;

private:
    QPointer<SessionCoordinator> coordinator_;
};

}  // namespace tavlo

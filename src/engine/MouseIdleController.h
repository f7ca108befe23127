#pragma once

#include "platform/Scheduler.h"

#include <QPointer>
#include <memory>

class QEvent;

namespace tavlo {

class EventMonitor;
class PointerVisibility;
class SessionCoordinator;

// Hides the mouse pointer while the user types and shows it again as soon
// as the mouse moves or its left button is used, in any window of the app;
// during a session it hides the pointer again after kRehideDelay without
// mouse activity. Hides and shows always come in pairs. Holds the
// coordinator weakly; with it gone mouse events do nothing. GUI thread.
class MouseIdleController {
public:
    static constexpr double kRehideDelay = 2.0;

    // The re-hide waits on `scheduler`.
    MouseIdleController(SessionCoordinator* coordinator, PointerVisibility& pointer, Scheduler& scheduler);
    // Removes the monitor and shows a pointer it hid.
    ~MouseIdleController();

    void startMonitoring();
    // Hides the pointer unless this controller already has.
    void hideCursor();
    // Cancels a pending re-hide and shows the pointer if this controller hid
    // it.
    void showCursor();
    bool isCursorHidden() const { return isCursorHidden_; }

private:
    void showPointer();
    void handleMouseEvent(const QEvent& event);
    void rehide();

    QPointer<SessionCoordinator> coordinator_;
    PointerVisibility& pointer_;
    std::unique_ptr<EventMonitor> mouseMonitor_;
    ScheduledItem mouseIdleTask_;
    bool isCursorHidden_ = false;
};

}  // namespace tavlo

/*
 * Mouse events reach handleMouseEvent through the monitor; a counted one ends the coordinator's
 * typing state, shows the pointer and, during a session, schedules rehide, which restores that
 * state and hides the pointer again. Both paths meet in isCursorHidden_, which only hideCursor and
 * showPointer change.
 */
#include "engine/MouseIdleController.h"

#include "appmodel/AppViewModel.h"
#include "engine/SessionCoordinator.h"
#include "platform/EventMonitor.h"
#include "platform/Log.h"
#include "platform/PointerVisibility.h"

#include <QMouseEvent>

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcMouseIdle, "com.tavlo.MouseIdleController")

MouseIdleController::MouseIdleController(SessionCoordinator* coordinator, PointerVisibility& pointer,
                                         Scheduler& scheduler)
    : coordinator_(coordinator), pointer_(pointer), mouseIdleTask_(scheduler)
{
}

MouseIdleController::~MouseIdleController()
{
    // The monitor goes first, so no late event can schedule a new re-hide after the cancel.
    mouseMonitor_.reset();
    mouseIdleTask_.cancel();
    showPointer();
}

void MouseIdleController::startMonitoring()
{
    mouseMonitor_ = std::make_unique<EventMonitor>(
        QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseMove},
        [this](QWindow*, QEvent* event) { handleMouseEvent(*event); });
}

void MouseIdleController::hideCursor()
{
    if (isCursorHidden_)
        return;
    qCDebug(lcMouseIdle) << "pointer hidden";
    pointer_.hide();
    isCursorHidden_ = true;
}

void MouseIdleController::showCursor()
{
    mouseIdleTask_.cancel();
    showPointer();
}

// Leaves a scheduled re-hide alone, unlike showCursor.
void MouseIdleController::showPointer()
{
    if (!isCursorHidden_)
        return;
    qCDebug(lcMouseIdle) << "pointer shown";
    pointer_.show();
    isCursorHidden_ = false;
}

void MouseIdleController::handleMouseEvent(const QEvent& event)
{
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    // Left clicks, moves and left drags count; other buttons do not.
    if (event.type() == QEvent::MouseMove) {
        // With only the right button held the move is ignored; with left and right held it counts.
        if (mouse.buttons() != Qt::NoButton && !(mouse.buttons() & Qt::LeftButton))
            return;
    } else if (mouse.button() != Qt::LeftButton) {
        // A release is no longer in buttons(), so the button that changed is tested.
        return;
    }
    SessionCoordinator* coordinator = coordinator_;
    if (!coordinator)
        return;
    if (coordinator->isTypingActive()) {
        coordinator->setIsTypingActive(false);
        showPointer();
    }
    const AppViewModel* app = coordinator->appViewModel();
    if (app && app->isSessionActive())
        mouseIdleTask_.schedule(kRehideDelay, [this] { rehide(); });
}

void MouseIdleController::rehide()
{
    // Checked anew, as the session may have ended during the delay.
    SessionCoordinator* coordinator = coordinator_;
    const AppViewModel* app = coordinator ? coordinator->appViewModel() : nullptr;
    if (!app || !app->isSessionActive())
        return;
    // Without this flag the next mouse event would skip showPointer and leave the pointer hidden.
    coordinator->setIsTypingActive(true);
    hideCursor();
}

}  // namespace tavlo

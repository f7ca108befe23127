/*
 * Puts one event filter on the anchor and its ancestors up to the window, calls back on a Move of
 * any of them, and builds the chain anew when a parent changes.
 */
#include "kit/AnchorMoveWatch.h"

#include <QEvent>
#include <QWidget>

namespace tavlo::kit {

AnchorMoveWatch::AnchorMoveWatch(QWidget* anchor, std::function<void()> onMoved)
    : QObject(anchor), anchor_(anchor), onMoved_(std::move(onMoved))
{
    watchAncestors();
}

void AnchorMoveWatch::watchAncestors()
{
    // Widgets of the former chain must stop reporting; those destroyed meanwhile read as null.
    for (const QPointer<QWidget>& widget : std::as_const(watched_)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    watched_.clear();
    for (QWidget* widget = anchor_; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_ << widget;
        if (widget->isWindow())
            break;
    }
}

bool AnchorMoveWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
        if (onMoved_)
            onMoved_();
        break;
    case QEvent::ParentChange:
        // Qt lets a filter change the filters while it runs them.
        watchAncestors();
        break;
    default:
        break;
    }
    // The event is only observed and still reaches its widget.
    return QObject::eventFilter(watched, event);
}

}  // namespace tavlo::kit

/*
 * Watches the overlay and its parent through one event filter and copies the parent's rect onto
 * the overlay.
 */
#include "kit/HostCover.h"

#include <QEvent>
#include <QWidget>

namespace tavlo {

HostCover::HostCover(QWidget* overlay) : QObject(overlay), overlay_(overlay)
{
    overlay_->installEventFilter(this);
    if (QWidget* host = overlay_->parentWidget())
        host->installEventFilter(this);
    follow();
}

// After a reparent the old host still has this filter, so resizes count only from the current
// parent. Returning false lets each event continue to its receiver.
bool HostCover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == overlay_ && event->type() == QEvent::ParentChange) {
        if (QWidget* host = overlay_->parentWidget())
            host->installEventFilter(this);
        follow();
    } else if (watched != overlay_ && watched == overlay_->parentWidget() && event->type() == QEvent::Resize) {
        follow();
    }
    return false;
}

void HostCover::follow()
{
    if (QWidget* host = overlay_->parentWidget())
        overlay_->setGeometry(host->rect());
}

}  // namespace tavlo

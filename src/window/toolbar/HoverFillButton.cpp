/*
 * Tracks the pointer through enter and leave events, each asking for a repaint, and gives
 * subclasses a translucent fill to paint.
 */
#include "window/toolbar/HoverFillButton.h"

#include "kit/KitStyle.h"

#include <QPainter>

namespace tavlo {

void HoverFillButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverFillButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverFillButton::paintHoverFill(QPainter& painter) const
{
    // An opacity of 0.08 rounds to an alpha of 20 out of 255.
    if (hovered_)
        kit::fillRounded(painter, QRectF(rect()), 6, QColor(255, 255, 255, qRound(0.08 * 255)));
}

}  // namespace tavlo

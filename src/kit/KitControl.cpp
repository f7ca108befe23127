/*
 * Funnels mouse, keyboard and assistive-technology input into the activate() that a subclass
 * supplies. A press arms the control and a left release inside it fires; keys go to handleKey()
 * first. Hover and focus changes just schedule a repaint.
 */
#include "kit/KitControl.h"

#include "kit/KitStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tavlo {

KitControl::KitControl(QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

bool KitControl::accessiblePress()
{
    activate();
    return true;
}

bool KitControl::handleKey(QKeyEvent*)
{
    return false;
}

void KitControl::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void KitControl::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

void KitControl::mousePressEvent(QMouseEvent* event)
{
    // Assigned, not merely set, so pressing another button during a left press disarms the click.
    pressed_ = event->button() == Qt::LeftButton;
}

void KitControl::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        activate();  // may delete this control (a row that closes its popover)
}

void KitControl::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event))
        return;
    // Returning without the base call leaves the event accepted, so it stops here; other keys go
    // on to QWidget.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void KitControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void KitControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace tavlo

/*
 * Turns a left press into a move of the whole top-level window, through a function that callers
 * may replace.
 */
#include "kit/WindowDragHandle.h"

#include <QMouseEvent>
#include <QWindow>

namespace tavlo {

WindowDragHandle::WindowDragHandle(QWidget* parent, StartMove startMove)
    : QWidget(parent), startMove_(std::move(startMove))
{
    // Calling an empty std::function throws, so the default is filled in here.
    if (!startMove_)
        startMove_ = [](QWindow* window) { return window->startSystemMove(); };
}

void WindowDragHandle::mousePressEvent(QMouseEvent* event)
{
    QWindow* handle = window()->windowHandle();
    if (event->button() != Qt::LeftButton || !handle) {
        event->ignore();
        return;
    }
    startMove_(handle);
    event->accept();
}

}  // namespace tavlo

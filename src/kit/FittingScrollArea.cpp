#include "kit/FittingScrollArea.h"

#include "kit/WindowPlacement.h"

#include <QEvent>
#include <QWindow>

namespace tavlo {

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    // The content paints its own background; none of the area's shows
    // around it.
    viewport()->setAutoFillBackground(false);
}

QSize FittingScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const QMargins margins = contentsMargins() + viewportMargins();
    return content->sizeHint().expandedTo(content->minimumSize()).grownBy(margins);
}

QSize FittingScrollArea::minimumSizeHint() const
{
    const QSize floor(kLeastSide, kLeastSide);
    const QWidget* content = widget();
    if (!content)
        return floor;
    const QMargins margins = contentsMargins() + viewportMargins();
    QSize least = content->minimumSize().expandedTo(content->minimumSizeHint()).grownBy(margins);
    const QWidget* top = window();
    if (top != this) {
        const QSize space = WindowPlacement::room(*top, top->windowHandle());
        // What the window shows around the area (bars, menus, margins).
        const QSize around = (top->size() - size()).expandedTo(QSize(0, 0));
        if (!space.isEmpty())
            least = least.boundedTo(space - around);
    }
    return least.expandedTo(floor);
}

// QScrollArea watches its content: the content's growth (a taller tab, a
// longer list) asks the window for more room through the area's own hint.
bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void FittingScrollArea::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    QWindow* handle = window()->windowHandle();
    if (!handle || screenWatch_)
        return;
    // Another screen holds another least size.
    screenWatch_ = connect(handle, &QWindow::screenChanged, this, [this] { updateGeometry(); });
}

}  // namespace tavlo

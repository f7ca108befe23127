/*
 * Shows a frameless popup whose arrow points at an anchor, with the content in a scroll area.
 * setContent() comes first, as it supplies the size that placeAt() or placeBeside() fits to the
 * screen; each settles the edge, the geometry and the arrow's offset, then calls relayout(). A
 * layout change in the content is only reported by signal, and setContentSize() is what resizes a
 * placed popup, by placing it again from the remembered anchor. shape() gives one outline to both
 * the painting and the mask.
 */
#include "kit/PopoverWindow.h"

#include "kit/KitStyle.h"
#include "platform/WindowSystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace tavlo {
namespace {

// Fills the roles that child widgets read, so plain controls in the content match the popover;
// roles not set here keep the application's colours.
QPalette popoverPalette(const ThemeColors& colors)
{
    QPalette palette;
    palette.setColor(QPalette::Window, colors.popoverBackground);
    palette.setColor(QPalette::Base, colors.popoverBackground);
    palette.setColor(QPalette::WindowText, colors.textUntyped);
    palette.setColor(QPalette::Text, colors.textUntyped);
    palette.setColor(QPalette::ButtonText, colors.textUntyped);
    palette.setColor(QPalette::Button, colors.popoverBackground);
    palette.setColor(QPalette::ToolTipBase, colors.popoverBackground);
    palette.setColor(QPalette::ToolTipText, colors.textUntyped);
    return palette;
}

}  // namespace

PopoverWindow::PopoverWindow(QWidget* anchor, ArrowEdge edge, PopoverPalette palette)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      edge_(edge),
      askedEdge_(edge),
      paletteKind_(palette)
{
    kit::ensureInstalled();
    // A press outside closes the popup and goes no further: replayed, a
    // press on the dropdown's own button would open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    // The keys reach a popup through Qt's popup mode; activating it as a
    // window would leave no active window once it closes on some platforms.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without compositing the window cannot be transparent around its outline, and relayout() cuts
    // it out with a mask instead.
    composited_ = windowSystemComposites();
    if (composited_)
        setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    if (paletteKind_ == PopoverPalette::theme) {
        const ThemeColors colors = kit::colors();
        light_ = colors.isLight;
        setPalette(popoverPalette(colors));
    } else {
        // The system palette carries no light or dark flag here, so the lightness of its window
        // colour decides, with half or more counting as light.
        light_ = QGuiApplication::palette().color(QPalette::Window).lightnessF() >= 0.5;
    }

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Hidden bars still scroll: the wheel and ensureWidgetVisible() go on working, and the content
    // keeps the full width.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The scroll area would take Up and Down for scrolling; here they move
    // between rows.
    scroll_->installEventFilter(this);
}

void PopoverWindow::setContent(QWidget* content)
{
    // setWidget() deletes the previous content, so the filter has to come off before that call.
    // The new content must not be null, as it is used right after.
    if (content_)
        content_->removeEventFilter(this);
    content_ = content;
    scroll_->setWidget(content);
    // After setWidget, which turns it on: the popover paints the ground.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    // A widget without a layout may give a hint of -1 by -1; the sizes worked out later need at
    // least 1 by 1.
    contentSize_ = content->sizeHint().expandedTo(QSize(1, 1));
    relayout();
}

void PopoverWindow::setContentSize(const QSize& size)
{
    // Before the first placement only the size is kept. Afterwards the popup is placed again,
    // since a new size can change the side, the room and the arrow's offset.
    contentSize_ = size;
    if (placed_ && besideAnchor_)
        placeBeside(anchorRect_);
    else if (placed_)
        placeAt(anchorPoint_);
}

void PopoverWindow::placeBeside(const QRect& globalAnchor)
{
    anchorRect_ = globalAnchor;
    placed_ = true;
    besideAnchor_ = true;
    const QPoint centre = globalAnchor.center();
    // screenAt() gives null for a point that lies on no screen, so the parent's screen and then
    // the primary one stand in.
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen && parentWidget())
        screen = parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = placementArea(screen, centre);
    // The arrow's strip is taken off before the body is limited, so that body and arrow together
    // fit the area.
    const int bodyWidth = std::min(contentSize_.width(), available.width() - kArrowHeight);
    const int width = bodyWidth + kArrowHeight;
    const int roomLeft = globalAnchor.left() - available.left();
    // QRect::right() is the last column inside, so + 1 gives the true edge: a rectangle from 0
    // with a width of 100 has right() = 99.
    const int roomRight = available.right() + 1 - (globalAnchor.right() + 1);
    // Changes side only when the popup does not fit on its own and the other has more room; with
    // both too narrow, the wider one wins. The choice stays in edge_, and the next call starts
    // from it.
    if (edge_ == ArrowEdge::leading && roomLeft < width && roomRight > roomLeft)
        edge_ = ArrowEdge::trailing;
    else if (edge_ == ArrowEdge::trailing && roomRight < width && roomLeft > roomRight)
        edge_ = ArrowEdge::leading;
    const int tipX = edge_ == ArrowEdge::leading ? globalAnchor.left() : globalAnchor.right() + 1;
    anchorPoint_ = QPoint(tipX, centre.y());
    const int height = std::max(1, std::min(contentSize_.height(), available.height()));
    // The width includes the arrow, so the popup's arrow side meets the anchor whichever way it
    // opens.
    int x = edge_ == ArrowEdge::leading ? tipX - width : tipX;
    // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - width));
    int y = centre.y() - height / 2;
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - height));
    const int corner = static_cast<int>(kRadius) + kArrowWidth / 2;
    // Makes up for a popup pushed along the screen: a centre at 100, a height of 300 and an area
    // top of 10 put y at 10 instead of -50, and the arrow at 90. It is held off the rounded
    // corners; in a popup too low for that, both bounds meet at half the height.
    arrowY_ = std::clamp(centre.y() - y, std::min(corner, height / 2), std::max(height - corner, height / 2));
    setGeometry(x, y, width, height);
    // Called outright because a move without a change of size brings no resize event, while the
    // edge or the arrow may still have changed.
    relayout();
}

QRect PopoverWindow::placementArea(const QScreen* screen, const QPoint& around) const
{
    // With no screen at all, a square of 4000 px around the point gives the placement something to
    // work in.
    QRect area =
        screen ? screen->availableGeometry().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin)
               : QRect(around - QPoint(2000, 2000), QSize(4000, 4000));
    if (keptInWindow_ && parentWidget()) {
        const QWidget* window = parentWidget()->window();
        const QRect inside = area
                             & QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                                   .adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
        // A parent window that is too small, or lies off this screen, leaves nothing in common;
        // the screen's area then stands.
        if (!inside.isEmpty())
            area = inside;
    }
    return area;
}

void PopoverWindow::placeAt(const QPoint& globalPoint)
{
    // Kept as asked, before any flip below, so that a later placement chooses its side afresh.
    anchorPoint_ = globalPoint;
    placed_ = true;
    QScreen* screen = QGuiApplication::screenAt(globalPoint);
    if (!screen && parentWidget())
        screen = parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = placementArea(screen, globalPoint);

    // An "i" low on the screen: its card goes above rather than shrink to
    // a sliver below.
    QPoint point = globalPoint;
    if (askedEdge_ == ArrowEdge::bottom || askedEdge_ == ArrowEdge::top) {
        // Starts from the asked edge each time, so a popup that flipped for tall content can turn
        // back once it fits.
        edge_ = askedEdge_;
        const QRect anchor = parentWidget() ? QRect(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size())
                                            : QRect(globalPoint, QSize(1, 1));
        // A point on the anchor's top or bottom line may cross to the opposite line, so the
        // flipped popup does not cover the anchor. Any other point serves for both directions.
        const bool onAnchorEdge = globalPoint.y() == anchor.top() || globalPoint.y() == anchor.bottom() + 1;
        const int upperY = onAnchorEdge ? anchor.top() : globalPoint.y();
        const int lowerY = onAnchorEdge ? anchor.bottom() + 1 : globalPoint.y();
        const int below = available.bottom() - lowerY - kArrowHeight;
        const int above = upperY - available.top() - kArrowHeight;
        const bool downward = edge_ == ArrowEdge::bottom;
        const int ownRoom = downward ? below : above;
        const int otherRoom = downward ? above : below;
        // With an anchor from 700 to 730 in an area from 0 to 799, there is 69 less the arrow
        // below and 700 less the arrow above, so content 200 high that was asked to go below opens
        // above, from y = 700.
        if (ownRoom < contentSize_.height() && otherRoom > ownRoom) {
            edge_ = downward ? ArrowEdge::top : ArrowEdge::bottom;
            point.setY(downward ? upperY : lowerY);
        }
    }

    const int width = std::min(contentSize_.width(), available.width());
    // Counted again from the point finally chosen, as a flip may have moved it.
    const int room = edge_ == ArrowEdge::bottom ? available.bottom() - point.y() - kArrowHeight
                                                : point.y() - available.top() - kArrowHeight;
    // A panel taller than the room scrolls inside it.
    const int bodyHeight = std::max(1, std::min(contentSize_.height(), room));
    const int height = bodyHeight + kArrowHeight;

    int x = point.x() - width / 2;
    // A point at 990 with a width of 200 in an area ending at 1000 moves the popup from 890 back
    // to 800; arrowX_ then shifts right to make up for it.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - width));
    const int y = edge_ == ArrowEdge::bottom ? point.y() : point.y() - height;
    // The arrow stays on the anchor, short of the rounded corners.
    const int corner = static_cast<int>(kRadius) + kArrowWidth / 2;
    arrowX_ = std::clamp(point.x() - x, std::min(corner, width / 2), std::max(width - corner, width / 2));
    setGeometry(x, y, width, height);
    relayout();
}

// The arrow's point in global coordinates, read from the current geometry. An edge names the side
// of the anchor the popup stands on, so the arrow sits on the opposite side of the popup: at its
// right for leading, at its top for bottom.
QPoint PopoverWindow::arrowTip() const
{
    switch (edge_) {
    case ArrowEdge::leading:
        return geometry().topLeft() + QPoint(width(), arrowY_);
    case ArrowEdge::trailing:
        return geometry().topLeft() + QPoint(0, arrowY_);
    case ArrowEdge::bottom:
        return geometry().topLeft() + QPoint(arrowX_, 0);
    case ArrowEdge::top:
        break;
    }
    return geometry().topLeft() + QPoint(arrowX_, height());
}

void PopoverWindow::focusFirstRow()
{
    if (!content_)
        return;
    // The focus chain is a ring, so the walk ends on coming back to content_ or on leaving the
    // popover.
    for (QWidget* w = content_->nextInFocusChain(); w && w != content_; w = w->nextInFocusChain()) {
        // isVisibleTo() also accepts rows of a popup that is not shown yet, where isVisible()
        // would refuse them all.
        if (content_->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        if (!isAncestorOf(w))
            break;
    }
}

QColor PopoverWindow::background() const
{
    // Read at each paint: a theme change recolours an open popover.
    if (paletteKind_ == PopoverPalette::theme)
        return kit::colors().popoverBackground;
    // Stands out from the window it opens over: lighter in the dark.
    return light_ ? palette().color(QPalette::Base) : palette().color(QPalette::Window).lighter(135);
}

// A rounded body, short of the arrow's strip, joined with a triangle that reaches to the window's
// edge. The triangle's base lies 1 px inside the body, so the two overlap and unite into one
// outline without a seam.
QPainterPath PopoverWindow::shape() const
{
    const QRectF all = QRectF(rect());
    const qreal tipX = arrowX_;
    QRectF body = all;
    QPolygonF arrow;
    if (edge_ == ArrowEdge::leading) {
        body.setRight(all.right() - kArrowHeight);
        arrow << QPointF(body.right() - 1, arrowY_ - kArrowWidth / 2.0) << QPointF(all.right(), arrowY_)
              << QPointF(body.right() - 1, arrowY_ + kArrowWidth / 2.0);
    } else if (edge_ == ArrowEdge::trailing) {
        body.setLeft(kArrowHeight);
        arrow << QPointF(kArrowHeight + 1, arrowY_ - kArrowWidth / 2.0) << QPointF(0, arrowY_)
              << QPointF(kArrowHeight + 1, arrowY_ + kArrowWidth / 2.0);
    } else if (edge_ == ArrowEdge::bottom) {
        body.setTop(kArrowHeight);
        arrow << QPointF(tipX - kArrowWidth / 2.0, kArrowHeight + 1) << QPointF(tipX, 0)
              << QPointF(tipX + kArrowWidth / 2.0, kArrowHeight + 1);
    } else {
        body.setBottom(all.bottom() - kArrowHeight);
        arrow << QPointF(tipX - kArrowWidth / 2.0, body.bottom() - 1) << QPointF(tipX, all.bottom())
              << QPointF(tipX + kArrowWidth / 2.0, body.bottom() - 1);
    }
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    return path.united(tip).simplified();
}

// Gives the scroll area everything but the arrow's strip. It has to run after the edge, the
// arrow's offset and the geometry are set, as the strip and the mask follow from them.
void PopoverWindow::relayout()
{
    if (edge_ == ArrowEdge::leading || edge_ == ArrowEdge::trailing) {
        const int left = edge_ == ArrowEdge::trailing ? kArrowHeight : 0;
        scroll_->setGeometry(left, 0, std::max(0, width() - kArrowHeight), height());
    } else {
        const int top = edge_ == ArrowEdge::bottom ? kArrowHeight : 0;
        scroll_->setGeometry(0, top, width(), std::max(0, height() - kArrowHeight));
    }
    // The mask is made of whole pixels and must be built anew whenever the outline changes; a
    // window without area is passed over.
    if (!composited_ && width() > 0 && height() > 0)
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    update();
}

void PopoverWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background());
    painter.drawPath(shape());
}

void PopoverWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PopoverWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // close(), a press outside and hide() all end in a hide event, so this one signal covers them.
    Q_EMIT hidden();
}

// Shared by keyPressEvent() and the scroll area's filter, so keys act alike by either way; true
// means the key is used up.
bool PopoverWindow::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        focusNextPrevChild(event->key() == Qt::Key_Down);
        // In a panel taller than its room the newly focused row may be out of sight; margins of 0
        // scroll no further than needed to show it.
        if (QWidget* focused = focusWidget(); focused && content_ && content_->isAncestorOf(focused))
            scroll_->ensureWidgetVisible(focused, 0, 0);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

void PopoverWindow::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only reports the new natural size and lets the event pass; the popup keeps its size until
    // setContentSize() is called.
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        Q_EMIT contentSizeReported(content_->sizeHint());
    // Returning true keeps the key from the scroll area; keys that handleKey() does not know go on
    // to it.
    if (watched == scroll_ && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavlo

/*
 * Works out where a window's outer frame should go and moves it there, after shrinking the window
 * to the room its screen offers. The placing functions share one path: holdToRoom fixes the size,
 * frameOf measures the frame, a target is chosen and kept on screen, and moveFrame applies it. The
 * size must come first, since the frame is measured from it. An empty available area, as without a
 * screen, turns off both the holding and the bounds checks.
 */
#include "kit/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tavlo::WindowPlacement {
namespace {

std::function<QWindow*()>& anchorFinder()
{
    static std::function<QWindow*()> finder;
    return finder;
}

QRect availableOn(const QWindow* anchor)
{
    const QScreen* screen = screenOf(anchor);
    return screen ? screen->availableGeometry() : QRect();
}

QMargins decorationsOf(const QWidget& window, const QWindow* anchor)
{
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    return anchor ? anchor->frameMargins() : QMargins();
}

// A top-level widget's position is its frame's. A window already where it
// should be is not moved: a move while it is hidden would be taken again
// once its frame is known.
void moveFrame(QWidget& window, const QRect& from, const QRect& to)
{
    if (to.topLeft() != from.topLeft())
        window.move(to.topLeft());
}

// A window larger than the room (the screen less its decorations) is held
// to it, its least size too; its content scrolls.
void holdToRoom(QWidget& window, const QWindow* anchor)
{
    // The desktop sets the size of a maximized or full-screen window.
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize space = room(window, anchor);
    if (space.isEmpty())
        return;
    // The minimum goes down first, because resize() does not go below it. Each side is bounded on
    // its own: 900x500 in a room of 800x560 becomes 800x500.
    if (window.minimumWidth() > space.width() || window.minimumHeight() > space.height())
        window.setMinimumSize(window.minimumSize().boundedTo(space));
    if (window.width() > space.width() || window.height() > space.height())
        window.resize(window.size().boundedTo(space));
}

// Where keepOnScreen puts a frame.
QRect keptFrame(QRect frame, const QRect& available)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    // A frame wholly off the area is centred first; keptOnScreen alone would leave it pressed
    // against the nearest edge.
    if (!available.intersects(frame))
        frame.moveCenter(available.center());
    return keptOnScreen(frame, available);
}

}  // namespace

void setAnchorFinder(std::function<QWindow*()> finder)
{
    anchorFinder() = std::move(finder);
}

QWindow* anchor()
{
    return anchorFinder() ? anchorFinder()() : nullptr;
}

QScreen* screenOf(const QWindow* anchor)
{
    if (anchor && anchor->screen())
        return anchor->screen();
    return QGuiApplication::primaryScreen();
}

QRect keptOnScreen(QRect frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    // Right and bottom come before left and top, so that the latter win when the frame is too
    // large. In an area from x 0 to 999, a frame 1200 wide at x 100 is first moved to -200, then
    // back to 0.
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    return frame;
}

QRect frameOf(const QWidget& window, const QWindow* anchor)
{
    return window.geometry().marginsAdded(decorationsOf(window, anchor));
}

void centreOnScreen(QWidget& window, const QWindow* anchor)
{
    holdToRoom(window, anchor);
    const QRect available = availableOn(anchor);
    const QRect from = frameOf(window, anchor);
    QRect frame = from;
    if (!available.isEmpty())
        frame.moveCenter(available.center());
    // Centring a frame larger than the area puts its top or left edge outside; keptOnScreen brings
    // that edge back.
    moveFrame(window, from, keptOnScreen(frame, available));
}

void centreOver(QWidget& window, const QWindow* anchor, int lift)
{
    if (!anchor) {
        centreOnScreen(window, anchor);
        return;
    }
    holdToRoom(window, anchor);
    const QRect from = frameOf(window, anchor);
    QRect frame = from;
    // y grows downwards: "above" is minus.
    frame.moveCenter(anchor->frameGeometry().center() - QPoint(0, lift));
    moveFrame(window, from, keptOnScreen(frame, availableOn(anchor)));
}

void keepOnScreen(QWidget& window, const QWindow* anchor)
{
    holdToRoom(window, anchor);
    const QRect from = frameOf(window, anchor);
    moveFrame(window, from, keptFrame(from, availableOn(anchor)));
}

// Changes nothing on the window itself. The check is made on the frame, and the same decorations
// are taken off again: with a 30 px title bar and an area starting at y 0, a geometry wanted at y
// 0 has its frame at -30, which moves to 0, and the result is y 30.
QRect keptGeometry(const QWidget& window, const QRect& wanted, const QWindow* anchor)
{
    const QMargins decorations = decorationsOf(window, anchor);
    const QRect held(wanted.topLeft(), fitted(window, wanted.size(), anchor));
    const QRect frame = keptFrame(held.marginsAdded(decorations), availableOn(anchor));
    return frame.marginsRemoved(decorations);
}

QSize room(const QWidget& window, const QWindow* anchor)
{
    const QRect available = availableOn(anchor);
    if (available.isEmpty())
        return {};
    // An area of 1000x700 with a 30 px title bar and no other borders leaves 1000x670.
    return available.marginsRemoved(decorationsOf(window, anchor)).size();
}

QSize fitted(const QWidget& window, const QSize& wanted, const QWindow* anchor)
{
    const QSize space = room(window, anchor);
    return space.isEmpty() ? wanted : wanted.boundedTo(space);
}

}  // namespace tavlo::WindowPlacement

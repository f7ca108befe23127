#pragma once

#include <QRect>
#include <functional>

class QScreen;
class QWidget;
class QWindow;

namespace tavlo {

// Where the app's own windows open: wholly on the screen that shows the
// window they are placed against (the main window), within the part of it
// the desktop leaves to windows (QScreen::availableGeometry). Frames count
// the desktop's decorations. A window larger than that area (a small or
// scaled screen) is held to it as it is placed, its least size too: its
// content scrolls (FittingScrollArea) or shrinks. GUI thread.
namespace WindowPlacement {

// How windows without a finder of their own find their anchor; the app
// installs placementAnchor. None (or none found): the primary screen.
void setAnchorFinder(std::function<QWindow*()> finder);
QWindow* anchor();

// The screen that shows `anchor`, else the primary screen.
QScreen* screenOf(const QWindow* anchor);

// `frame` moved the least to lie inside `available`; one taller or wider
// than that keeps its top or left edge on it (the title bar stays in reach).
// An empty `available` leaves it as it is.
QRect keptOnScreen(QRect frame, const QRect& available);

// The window's outer frame: its geometry grown by its decorations, which are
// its own once the desktop has given it some, else the anchor's (a window
// not yet shown has none yet); a frameless window has none.
QRect frameOf(const QWidget& window, const QWindow* anchor);

// Centred on the anchor's screen.
void centreOnScreen(QWidget& window, const QWindow* anchor);
// Centred `lift` above the anchor's centre, as far as its screen lets it;
// without an anchor centred on the screen.
void centreOver(QWidget& window, const QWindow* anchor, int lift = 0);
// A window shown again, or grown: it stays while its frame lies wholly on
// the anchor's screen; it is moved the least onto that screen when it lies
// partly on it, else centred on it (a place kept from a screen that is gone
// or has shrunk, or from another screen).
void keepOnScreen(QWidget& window, const QWindow* anchor);
// The geometry `wanted` (the window's own, without decorations) held to the
// room and moved as keepOnScreen would move the window, for a window about
// to take it.
QRect keptGeometry(const QWidget& window, const QRect& wanted, const QWindow* anchor);

// The largest size the window's own geometry may take on the anchor's
// screen: its available area less the window's decorations. Empty without
// a screen.
QSize room(const QWidget& window, const QWindow* anchor);
// `wanted` no larger than the room (as it is without a screen).
QSize fitted(const QWidget& window, const QSize& wanted, const QWindow* anchor);

}  // namespace WindowPlacement

}  // namespace tavlo

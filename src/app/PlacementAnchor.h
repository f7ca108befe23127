#pragma once

#include <QStringList>

class QWindow;

namespace tavlo {

// The identifiers of the auxiliary windows, which are never an anchor.
const QStringList& auxiliaryWindowIdentifiers();

// The window that auxiliary windows are placed against: the first of the
// application's top-level windows that is visible, not minimized, no dialog,
// tool, popup or other panel, and has no auxiliary identifier; else the
// window with the focus when it passes the same tests apart from
// visibility; else none. A window's identifier is its QWindow's object name.
// GUI thread.
QWindow* placementAnchor();

}  // namespace tavlo

#pragma once

#include <QStringList>

class QWindow;

namespace tavlo {

// The identifiers of the auxiliary windows, which are never an anchor.
const QStringList& auxiliaryWindowIdentifiers();

// Whether `window` may anchor at all: no dialog, tool, popup or other panel,
// and no auxiliary identifier (a window's identifier is its QWindow's object
// name). Visibility plays no part here.
bool isPlacementCandidate(const QWindow& window);

// The window that auxiliary windows are placed against: the first of the
// application's top-level windows that is visible, not minimized and a
// placement candidate; else the application's main window (the one with the
// focus) when it is a candidate; else none. GUI thread.
QWindow* placementAnchor();

}  // namespace tavlo

#pragma once

class QWidget;

namespace tavlo {

// Escape closes `window` (a secondary window: Settings, the live log…), as
// it closes a dialog; a control that takes Escape itself (an open list, a
// popup) keeps it. GUI thread.
void closeOnEscape(QWidget& window);

}  // namespace tavlo

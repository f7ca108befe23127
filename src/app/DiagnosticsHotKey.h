#pragma once

#include <QtGlobal>

class QKeyEvent;

namespace tavlo {

// Ctrl+Alt+Super+0 (Command, Option and Control under the key map, and
// nothing else: no Shift, no Caps Lock, not the keypad 0) starts the live
// diagnostic log, or brings its window forward, and goes no further.
// Installs one application event filter, once per process; later calls do
// nothing. It acts only on the delivery to a QWindow, so a press acts once.
// Monitors installed later see the key before it (Qt asks the newest filter
// first). GUI thread, after the application object exists. Returns whether
// this call installed it.
bool installDiagnosticsHotKey();

// Whether the event is the hot key.
bool isDiagnosticsHotKey(const QKeyEvent& event);

}  // namespace tavlo

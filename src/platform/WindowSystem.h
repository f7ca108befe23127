#pragma once

namespace tavlo {

// Whether the window system blends translucent windows: Wayland always; X11
// when a compositing manager owns the selection _NET_WM_CM_S<screen>;
// offscreen and other platforms never. Asked once per process, GUI thread.
bool windowSystemComposites();

}  // namespace tavlo

#pragma once

class QWindow;

// The window-manager hints the host gives its windows on X11 (EWMH), in place of the
// collection behaviour a window has elsewhere.
namespace X11WindowState {

// Asks for the window on every virtual desktop (_NET_WM_STATE_STICKY, and _NET_WM_DESKTOP
// "all"). A window not shown yet carries the hints in its own properties, which the window
// manager reads when it maps it (and drops when it is hidden, so call this before every show);
// a shown window is asked for through the root window. Does nothing outside X11.
void setOnAllDesktops(QWindow *window);

// Whether the window's own _NET_WM_STATE holds _NET_WM_STATE_STICKY.
bool hasStickyState(QWindow *window);

} // namespace X11WindowState

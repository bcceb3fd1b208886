#pragma once

#include "desktop/away_rules.h"
#include "desktop/monitor_info.h"

// What the fullscreen test needs of the window in front, read from the
// window manager's hints on X11 (_NET_ACTIVE_WINDOW, _NET_WM_STATE,
// _NET_WM_WINDOW_TYPE).
namespace tavik {

// The probe for the character's monitor; without X11 or an active window
// only the monitor is filled, and the test answers no.
FullscreenProbe probe_fullscreen(unsigned long own_window, const ScreenRect& monitor);

}  // namespace tavik

#pragma once

#include <memory>

#include "desktop/presence/away_rules.h"
#include "desktop/window/monitor_info.h"

// What the fullscreen test needs of the window in front, read from the
// window manager's hints on X11 (_NET_ACTIVE_WINDOW, _NET_WM_STATE,
// _NET_WM_WINDOW_TYPE).
namespace tavik {

// The probe for the character's monitor; without X11 or an active window
// only the monitor is filled, and the test answers no.
FullscreenProbe probe_fullscreen(unsigned long own_window, const ScreenRect& monitor);

// The same probe, read from the X server again only after its notices say
// that the window in front, its state or its geometry changed: no round
// trip a second while nothing changes. It watches on an X connection of its
// own, which leaves the toolkit's event masks on every window as they are.
// Main thread only.
class FullscreenWatch {
 public:
  FullscreenWatch();
  ~FullscreenWatch();
  FullscreenWatch(const FullscreenWatch&) = delete;
  FullscreenWatch& operator=(const FullscreenWatch&) = delete;

  FullscreenProbe probe(unsigned long own_window, const ScreenRect& monitor);

 private:
  class Connection;
  std::unique_ptr<Connection> connection_;
  bool unavailable_ = false;  // no connection of its own: every probe reads afresh
  FullscreenProbe last_;
};

}  // namespace tavik

#pragma once

#include <string>

// Where Qt will show the windows. The character window needs X11 (input
// shape, stacking, the pointer), so X11 is taken whenever an X display is
// named, XWayland's too; Qt itself would abort the process instead of
// reporting a display it cannot use.
namespace tavik {

enum class DisplayKind {
  Ready,        // an X display answers, or a platform without one was asked for
  WaylandOnly,  // only a Wayland display is there
  Missing,
};

// Points Qt at X11 when an X display is named (the environment and a
// "-platform" argument), unless "offscreen" or "minimal" was asked for.
// The probe's connection stays open until `release_display_probe`: an X
// server resets when its last client leaves and drops every connection
// still being set up then, the toolkit's too, were the probe's closed first.
DisplayKind prepare_display(int argc, char** argv);

// After `prepare_display` found no display: whether a server listens where
// DISPLAY names one, so it refused the connection (most often for want of
// its cookie: XAUTHORITY unset, as under sudo or ssh) rather than being
// missing.
bool display_refused();

// Call once the toolkit has connected.
void release_display_probe();

// The address of the session bus registered on the X display, read on the
// probe's connection (empty when none, or no display was probed).
const std::string& bus_registered_on_display();

}  // namespace tavik

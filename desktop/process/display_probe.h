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
DisplayKind prepare_display(int argc, char** argv);

// The address of the session bus registered on the X display, read while
// the display was probed (empty when none, or no display was probed). An X
// server without clients resets when the last one leaves, so a connection
// of its own would make the toolkit's wait for that.
const std::string& bus_registered_on_display();

}  // namespace tavik

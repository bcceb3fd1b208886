#pragma once

#include <cstdint>

// The X server's times of the user's actions. A window manager lets a window
// being shown take the focus from the window the user works in only when it
// carries the time of the action that called for it; the toolkit gives every
// window it shows or activates the time of the latest event it handled.
// Off X11, and in a build without the toolkit's private helpers, these do
// nothing.
namespace tavik {

// The time of the latest X event the toolkit handled, such as the click
// that chose an item of its menu; 0 off X11.
uint32_t x11_event_time();
// The X server's time now, asked of the server; 0 off X11.
uint32_t x11_server_time();
// Windows the toolkit shows or activates from now on carry this time; one
// older than the toolkit's latest event changes nothing.
void x11_set_user_time(uint32_t time);

}  // namespace tavik

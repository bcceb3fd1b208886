#pragma once

#include <string>

struct xcb_connection_t;

namespace tavik {

// The session bus a session registered on the X display, as
// "dbus-launch --autolaunch" registers it and libdbus's autolaunch finds
// it: the owner of the selection _DBUS_SESSION_BUS_SELECTION_<user>_<machine
// id> carries its address. Empty when there is none.
std::string display_bus_address(xcb_connection_t* connection);

}  // namespace tavik

#pragma once

#include <string>
#include <vector>

// The toolkit connects to the session manager and to the session bus the
// environment names, and waits on either without end: a server that
// accepts and never answers, or never accepts, would hang the start or
// the quit. Abstract socket names carry no owner, so once the real server
// is gone another local user may take its name. Before the toolkit starts,
// each is tried here: its server must be this user's (as the kernel
// records it) and answer within a second. Otherwise it is left unused:
// SESSION_MANAGER is unset; for the bus, the one in the runtime folder or
// the one registered on the display is tried, and with none a bus address
// that libdbus cannot use keeps it from starting a bus of its own, which
// would outlive the program. Only this process's environment changes.
namespace tavik {

// `display_bus`: the address of the bus registered on the X display, if
// any. Gives one log line for each server left unused, and for a bus found
// on the display.
std::vector<std::string> settle_session_peers(const std::string& display_bus);

}  // namespace tavik

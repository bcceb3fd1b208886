#pragma once

#include <string>
#include <vector>

// The toolkit connects to the session bus the environment names and waits
// on it without end: a server that accepts and never answers, or never
// accepts, or answers its first words and stalls after them, would hang the
// start or the quit. Abstract socket names carry no owner, so once the real
// server is gone another local user may take its name. Before the toolkit
// starts, the bus is tried here: its server must be this user's (as the
// kernel records it) and answer Hello and a call after it within a second.
// Otherwise it is left unused: the one in the runtime folder or the one
// registered on the display is tried, and with none a bus address that
// libdbus cannot use keeps it from starting a bus of its own, which would
// outlive the program. The session manager is never the toolkit's: the
// program's own client (SessionClient) talks to it, after the same test of
// its server. Only this process's environment changes.
namespace tavik {

// `display_bus`: the address of the bus registered on the X display, if
// any. Gives one log line for each server left unused, and for a bus found
// on the display.
std::vector<std::string> settle_session_bus(const std::string& display_bus);

// SESSION_MANAGER's value, taken out of the environment so that the toolkit
// never sees it.
std::string take_session_manager();

// The first of the network ids (SESSION_MANAGER's value) whose server is
// this user's and answers the connection set-up within a second; empty when
// none does, with a line in `notes` for each left unused.
std::string answering_session_manager(const std::string& network_ids,
                                      std::vector<std::string>& notes);

}  // namespace tavik

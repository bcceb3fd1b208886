#pragma once

#include <chrono>
#include <string>
#include <string_view>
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
// DESKTOP_AUTOSTART_ID's value, the client id a session hands the program
// it starts from an autostart entry: taken out of the environment, so that
// nothing the program starts joins the session as it. Call before the
// user's environment is kept for what the program starts.
std::string take_autostart_id();
// Whether an id from the environment may be handed to the session manager
// as this client's previous one: a session's own are some 40 printable
// bytes, and the session library copies the id into a buffer of its own
// without a look at its length.
bool usable_client_id(std::string_view id);

// The ICE authority file (ICEAUTHORITY, or the library's own default) as
// the ICE library would read it, whole and with no time limit, at every
// connection: one that is not a regular file (a FIFO holds the reader, a
// device never ends) or is over 1 MiB is replaced by an empty one for this
// process, and the line that says so is returned (else empty). Call before
// other threads start, and only when there is a session manager to join.
std::string settle_ice_authority();

// The first of the network ids (SESSION_MANAGER's value) whose server is
// this user's and takes the connection set-up to its end by `deadline`,
// stopped at once when `stop_fd` becomes readable; a server that demands
// authentication gets the cookie the ICE library keeps for it, once it is
// known to be this user's. That id, narrowed to the one socket checked
// (ice_id_of_socket), is what the ICE library may be given. Empty when
// none does, with `failure` the one
// line that says why: of the first left unused, or that none answers.
std::string answering_session_manager(const std::string& network_ids,
                                      std::chrono::steady_clock::time_point deadline,
                                      int stop_fd, std::string& failure);

}  // namespace tavik

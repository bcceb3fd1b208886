#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where the session bus and the session manager listen, as their addresses
// say, and the first words of each protocol, enough to see the server
// answer: a D-Bus server accepts us and answers Hello and a call after it;
// an ICE server answers a connection set-up (a reply, a demand to
// authenticate or an error: any of them is an answer), and a cookie given
// when it demands one. Pure functions of text and bytes.
namespace tavik {

// The parts of a list ("a;b", "a,b"), empty parts kept.
std::vector<std::string_view> split_list(std::string_view text, char separator);

// One entry of a D-Bus address list ("unix:path=/run/user/1000/bus,guid=…").
struct BusAddressEntry {
  std::string text;       // as written, to hand on whole
  std::string transport;  // "unix", "tcp", "autolaunch", …
  std::vector<std::pair<std::string, std::string>> keys;  // values unescaped
};

// The entries in order; none when the list is malformed (a key without
// '=', a bad escape), which libdbus refuses whole too.
std::vector<BusAddressEntry> bus_address_entries(std::string_view address);
// The local socket an entry names, as LocalPeer takes it: a path, or
// "@name" for an abstract name; empty for every other transport.
// "unix:runtime=yes" is the bus socket in the runtime folder.
std::string bus_entry_socket(const BusAddressEntry& entry, std::string_view runtime_folder);
// The address of a bus socket file, escaped as D-Bus addresses are.
std::string bus_address_of_path(std::string_view path);

// D-Bus: a NUL byte and the request to be taken as this user.
std::string bus_auth_request(uid_t uid);
// True once the answer line is whole; `accepted` when it is "OK <guid>".
bool bus_auth_answered(std::string_view received, bool& accepted);
// After the answer: BEGIN, then Hello, the call every client makes first,
// and GetId: a bus that answers Hello and stalls after it would hold every
// later call of the toolkit.
std::string bus_hello_request();
// True once the answer line and the answer to GetId have come (`replied`),
// or the bus refused Hello or sent what is no message.
bool bus_hello_answered(std::string_view received, bool& replied);

// The local sockets a session manager's network id names, in the order
// the ICE library tries them ("local/host:@/tmp/.ICE-unix/1" an abstract
// name; "local/…" with a path, the abstract name first, then the file;
// "unix/…" the file); none for other transports.
std::vector<std::string> ice_id_sockets(std::string_view network_id);
// The network id that takes the ICE library to `socket` (one of
// ice_id_sockets(network_id)) first: given "local/host:PATH" whose
// abstract name was free, it would try that name first, which another
// local user can take meanwhile; "unix/host:PATH" names the file alone.
// The library looks the cookie up by the id it is given.
std::string ice_id_of_socket(std::string_view network_id, const std::string& socket);
// Where an X display name ("[host]:N[.S]", "unix:N", "host:N",
// "[::1]:N", "/path/to/socket") says its server listens: local sockets in
// the order libxcb tries them (the abstract name first), or a host and
// port for TCP. Nothing for a name it cannot read.
struct XServerAddress {
  std::vector<std::string> local_sockets;
  std::string host;
  int port = 0;
};
XServerAddress x_server_address(std::string_view display);

// The one authentication offered to an ICE server.
inline constexpr char kIceCookieName[] = "MIT-MAGIC-COOKIE-1";
// The byte-order message and a connection set-up offering version 1.0 and,
// with `offer_cookie`, the cookie the ICE library keeps for the network id.
std::string ice_setup_request(bool offer_cookie);
// The answer to the server's demand to authenticate: the cookie.
std::string ice_auth_reply(std::string_view cookie);
enum class IceSetupAnswer {
  Pending,       // the message has not yet come whole
  Accepted,      // a connection reply
  Refused,       // an error
  AuthRequired,  // a demand to authenticate
  NoIce,         // any other message, or bytes that are no ICE
};
// What the `index`-th (from 0) whole message after the server's byte-order
// message says, in the server's byte order.
IceSetupAnswer ice_setup_answer(std::string_view received, size_t index);

}  // namespace tavik

#include "desktop/process/session_peers.h"

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "desktop/process/local_peer.h"
#include "desktop/process/peer_wire.h"

namespace tavik {

namespace {

constexpr auto kPeerAnswerTime = std::chrono::milliseconds(1000);
constexpr const char* kBusVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kSessionManagerVariable = "SESSION_MANAGER";
constexpr const char* kAutostartIdVariable = "DESKTOP_AUTOSTART_ID";
constexpr std::string_view kNoBus = "disabled:";

enum class Peer { Answered, Absent, NotOurs, Silent };

using Talk = std::function<bool(LocalPeer&)>;

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string take_variable(const char* name) {
  std::string value = variable(name);
  unsetenv(name);
  return value;
}

// `stop_fd` ends every wait once readable (-1: none). A server whose queue
// is full is waited for until `connect_until` (none: not at all).
Peer try_peer(const std::string& socket, const Talk& talk, int stop_fd = -1,
              PeerClock::time_point connect_until = {}) {
  LocalPeer peer(stop_fd);
  bool queue_full = false;
  if (!peer.connect(socket, connect_until, queue_full)) {
    return queue_full ? Peer::Silent : Peer::Absent;
  }
  if (!peer.served_by_this_user()) return Peer::NotOurs;
  return talk(peer) ? Peer::Answered : Peer::Silent;
}

bool bus_answers(LocalPeer& peer, PeerClock::time_point deadline) {
  bool accepted = false;
  bool replied = false;
  return peer.send(bus_auth_request(::getuid()), deadline) &&
         peer.receive_until([&](std::string_view got) { return bus_auth_answered(got, accepted); },
                            deadline) &&
         accepted && peer.send(bus_hello_request(), deadline) &&
         peer.receive_until([&](std::string_view got) { return bus_hello_answered(got, replied); },
                            deadline) &&
         replied;
}

bool bus_answers_in_time(LocalPeer& peer) {
  return bus_answers(peer, PeerClock::now() + kPeerAnswerTime);
}

// The cookie the ICE library would give this network id's server.
std::string ice_cookie(const std::string& network_id) {
  IceAuthFileEntry* entry = IceGetAuthFileEntry("ICE", network_id.c_str(), kIceCookieName);
  if (entry == nullptr) return {};
  std::string cookie(entry->auth_data, entry->auth_data_length);
  IceFreeAuthFileEntry(entry);
  return cookie;
}

// The set-up is taken to its end, with the cookie the library would give,
// as the ICE library takes it: a session manager logs a set-up left
// half-way as a fault.
bool session_manager_answers(LocalPeer& peer, PeerClock::time_point deadline,
                             const std::string& cookie) {
  IceSetupAnswer answer = IceSetupAnswer::Pending;
  const auto hear = [&](size_t index) {
    return peer.receive_until(
        [&](std::string_view got) {
          answer = ice_setup_answer(got, index);
          return answer != IceSetupAnswer::Pending;
        },
        deadline);
  };
  if (!peer.send(ice_setup_request(!cookie.empty()), deadline) || !hear(0)) return false;
  if (answer == IceSetupAnswer::AuthRequired && !cookie.empty() &&
      (!peer.send(ice_auth_reply(cookie), deadline) || !hear(1))) {
    return false;
  }
  return answer != IceSetupAnswer::NoIce;
}

void note_unused(std::vector<std::string>& notes, const std::string& what, const std::string& socket,
                 Peer peer) {
  const char* why = peer == Peer::NotOurs ? "another user's" : "not answering";
  notes.push_back(what + " at " + socket + " is " + why + "; not used");
}

// A peer at a TCP address is not this user's alone, whoever answers there:
// it is never asked.
void note_tcp(std::vector<std::string>& notes, const std::string& what, std::string_view address) {
  notes.push_back(what + " at " + std::string(address) + " is at a TCP address; not used");
}

// The first entry of a bus address whose server is ours and answers.
std::string answering_bus_entry(const std::string& address, const std::string& runtime,
                                const std::string& what, std::vector<std::string>& notes) {
  for (const BusAddressEntry& entry : bus_address_entries(address)) {
    const std::string socket = bus_entry_socket(entry, runtime);
    if (socket.empty()) {
      if (entry.transport == "tcp" || entry.transport == "nonce-tcp") {
        note_tcp(notes, what, entry.text);
      }
      continue;
    }
    const Peer peer = try_peer(socket, bus_answers_in_time);
    if (peer == Peer::Answered) return entry.text;
    if (peer != Peer::Absent) note_unused(notes, what, socket, peer);
  }
  return {};
}

// The bus socket the session keeps in the runtime folder, judged as libdbus
// judges it: a socket, not a link to one, and this user's.
std::string runtime_folder_bus(const std::string& runtime, std::vector<std::string>& notes) {
  if (runtime.empty()) return {};
  const std::string path = runtime + "/bus";
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) {
    notes.push_back("bus: " + path + " is no socket of this user's; not used");
    return {};
  }
  const Peer peer = try_peer(path, bus_answers_in_time);
  if (peer == Peer::Answered) return bus_address_of_path(path);
  if (peer != Peer::Absent) note_unused(notes, "bus: the runtime folder's bus", path, peer);
  return {};
}

void settle_bus(const std::string& display_bus, std::vector<std::string>& notes) {
  const std::string named = variable(kBusVariable);
  if (named.rfind(kNoBus, 0) == 0) return;  // the user's own word
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  std::string chosen;
  if (!named.empty()) {
    chosen = answering_bus_entry(named, runtime, "bus: the bus the environment names",
                                 notes);
  }
  if (chosen.empty()) chosen = runtime_folder_bus(runtime, notes);
  if (chosen.empty() && !display_bus.empty()) {
    chosen = answering_bus_entry(display_bus, runtime, "bus: the bus registered on the display",
                                 notes);
    if (!chosen.empty()) notes.push_back("bus: using the bus registered on the display");
  }
  setenv(kBusVariable, chosen.empty() ? std::string(kNoBus).c_str() : chosen.c_str(), 1);
}

}  // namespace

std::vector<std::string> settle_session_bus(const std::string& display_bus) {
  std::vector<std::string> notes;
  settle_bus(display_bus, notes);
  return notes;
}

std::string take_session_manager() { return take_variable(kSessionManagerVariable); }

std::string take_autostart_id() { return take_variable(kAutostartIdVariable); }

std::string settle_ice_authority() {
  constexpr off_t kMaxAuthorityBytes = 1 << 20;
  const char* name = IceAuthFileName();
  struct stat info {};
  if (name == nullptr || ::stat(name, &info) != 0) return {};
  if (S_ISREG(info.st_mode) && info.st_size <= kMaxAuthorityBytes) return {};
  const std::string path = name;
  setenv("ICEAUTHORITY", "/dev/null", 1);
  return "session: the ICE authority file " + path +
         " is no regular file of at most 1 MiB; not read";
}

bool usable_client_id(std::string_view id) {
  constexpr size_t kMaxClientIdBytes = 256;
  if (id.empty() || id.size() > kMaxClientIdBytes) return false;
  for (char c : id) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

// Each network id in turn, as the ICE library tries them; the one that
// answers is the only one the library is given, narrowed to the socket
// whose server was checked.
std::string answering_session_manager(const std::string& network_ids,
                                      PeerClock::time_point deadline, int stop_fd,
                                      std::string& failure) {
  failure.clear();
  if (network_ids.empty()) return {};
  std::vector<std::string> notes;
  for (std::string_view id : split_list(network_ids, ',')) {
    if (PeerClock::now() >= deadline) break;
    if (id.substr(0, id.find('/')) == "tcp") {
      note_tcp(notes, "session: the session manager", id);
      continue;
    }
    const std::string cookie = ice_cookie(std::string(id));
    const auto talk = [&](LocalPeer& peer) {
      return session_manager_answers(peer, deadline, cookie);
    };
    for (const std::string& socket : ice_id_sockets(id)) {
      const Peer peer = try_peer(socket, talk, stop_fd, deadline);
      if (peer == Peer::Answered) return ice_id_of_socket(id, socket);
      if (peer == Peer::Absent) continue;
      note_unused(notes, "session: the session manager", socket, peer);
      break;
    }
  }
  failure = notes.empty() ? "session: no session manager answers at " + network_ids + "; not used"
                          : notes.front();
  return {};
}

}  // namespace tavik

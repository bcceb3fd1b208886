// The smallest X session manager (XSMP), as a desktop session runs one:
//   session_host ADDRESS_FILE   listens on a local socket only, writes the
//                               value for SESSION_MANAGER to ADDRESS_FILE,
//                               and takes the clients that connect. On
//                               SIGUSR1 the session ends, as at a logout:
//                               every client is asked to save (shutdown,
//                               no interaction) and, once it has, told to
//                               die. On SIGUSR2 a logout is asked and
//                               then cancelled: every client is asked to
//                               save so and, once it has, told that the
//                               shutdown is cancelled ("cancelled").
//                               Prints "registered" ("registered as ID"
//                               for a client that gives its previous id),
//                               each property a client sets ("property
//                               NAME=VALUE", a list's values between
//                               spaces, a CARD8 as its number), "saved"
//                               (or "not saved", as the client answers)
//                               and "closed" as clients do so; a
//                               connection whose set-up fails, as a real
//                               session manager logs it: "rejected" or
//                               "dropped in its set-up". Ends on SIGTERM.
//   session_host ADDRESS_FILE WORD...  the same, as the words say:
//                               "busy": as at login, each connection's
//                               first message is answered 4 s late; says
//                               "busy" as a connection begins to wait and
//                               "gone" when its client leaves meanwhile.
//                               "cookie": as the desktops' session
//                               managers, demands the ICE cookie, written
//                               for the clients to the ICE authority file
//                               (ICEAUTHORITY), and refuses a client
//                               without it.
//                               "late": as at a login that keeps it
//                               busy longer, the first connection's
//                               first message is answered 20 s late, the
//                               others at once.
//                               "stamps": says "die at NS" as it tells
//                               a client to die, NS its monotonic clock.
//                               "first": says how a newcomer answers
//                               its first save ("first save: saved" or
//                               "first save: not saved").
//                               "full": as a session manager too busy
//                               to take its connections, fills its own
//                               queue, says "full", and takes nothing for
//                               5 s.
//                               "file": listens on its socket file
//                               alone, and names it "local/HOST:PATH",
//                               as an id with a path names both a
//                               file and an abstract name; its abstract
//                               name is left free.
//                               A STEP fails the clients once the ICE
//                               connection is set up: "protocol" never
//                               answers the session protocol's set-up,
//                               "register" answers that and never the
//                               registration, "close" closes the
//                               connection at once. Prints "stalled" or
//                               "closed" as it does.

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<SmsConn> g_clients;

enum class Stall { None, Protocol, Register, Close };
Stall g_stall = Stall::None;
bool g_busy = false;
bool g_cookie = false;
bool g_file = false;
bool g_first = false;
bool g_full = false;
bool g_late = false;
bool g_stamps = false;

using Clock = std::chrono::steady_clock;
constexpr auto kBusyTime = std::chrono::seconds(4);
constexpr auto kLateTime = std::chrono::seconds(20);

// The clients asked to save as newcomers, because the session ends, or for
// a logout that is then cancelled, until they answer.
std::set<SmsConn> g_newcomers;
std::set<SmsConn> g_ending;
std::set<SmsConn> g_cancelling;

void forget(SmsConn conn) {
  for (std::set<SmsConn>* asked : {&g_newcomers, &g_ending, &g_cancelling}) asked->erase(conn);
}

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

bool is_local(const char* network_id) { return std::strncmp(network_id, "local/", 6) == 0; }

// Only this user's local socket is offered; anything else is refused.
// With the cookie demanded, nothing gets in without it.
Bool accept_local_only(char* host) {
  return !g_cookie && host != nullptr &&
         (is_local(host) || (g_file && std::strncmp(host, "unix/", 5) == 0));
}

Status register_client(SmsConn conn, SmPointer, char* previous_id) {
  if (g_stall == Stall::Register) {
    say("stalled");
    return 1;  // taken, and never answered
  }
  char* id = previous_id != nullptr ? previous_id : SmsGenerateClientID(conn);
  if (id == nullptr) return 0;
  SmsRegisterClientReply(conn, id);
  // A new client is asked to save once, as the protocol wants.
  if (previous_id == nullptr) {
    g_newcomers.insert(conn);
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    say("registered");
  } else {
    std::printf("registered as %s\n", previous_id);
    std::fflush(stdout);
  }
  return 1;
}

void ask_to_save_for_logout(SmsConn conn) {
  SmsSaveYourself(conn, SmSaveBoth, True, SmInteractStyleNone, False);
}

void save_yourself_done(SmsConn conn, SmPointer, Bool success) {
  // A logout asked meanwhile is asked of a newcomer once its own save is done.
  if (g_newcomers.erase(conn) != 0) {
    if (g_first) say(success ? "first save: saved" : "first save: not saved");
    SmsSaveComplete(conn);
    if (g_ending.count(conn) != 0 || g_cancelling.count(conn) != 0) ask_to_save_for_logout(conn);
    return;
  }
  const bool ending = g_ending.erase(conn) != 0;
  if (!ending && g_cancelling.erase(conn) == 0) {
    SmsSaveComplete(conn);
    return;
  }
  say(success ? "saved" : "not saved");
  if (ending) {
    if (g_stamps) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("die at %lld\n", static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec);
      std::fflush(stdout);
    }
    SmsDie(conn);
  } else {
    SmsShutdownCancelled(conn);
    say("cancelled");
  }
}

void close_connection(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(conn);
  forget(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  for (size_t i = 0; i < g_clients.size(); ++i) {
    if (g_clients[i] == conn) g_clients.erase(g_clients.begin() + static_cast<long>(i));
  }
  say("closed");
}

void keep_running(IceConn) {}

// A client that went without a word.
void forget_client_on(IceConn ice) {
  for (size_t i = 0; i < g_clients.size(); ++i) {
    if (SmsGetIceConnection(g_clients[i]) != ice) continue;
    forget(g_clients[i]);
    SmsCleanUp(g_clients[i]);
    g_clients.erase(g_clients.begin() + static_cast<long>(i));
    say("closed");
    return;
  }
}

void say_properties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) {
    const SmProp& prop = *props[i];
    std::string line = std::string("property ") + prop.name + "=";
    for (int v = 0; v < prop.num_vals; ++v) {
      const SmPropValue& value = prop.vals[v];
      if (v > 0) line += ' ';
      if (std::strcmp(prop.type, SmCARD8) == 0 && value.length == 1) {
        line += std::to_string(*static_cast<unsigned char*>(value.value));
      } else {
        line.append(static_cast<const char*>(value.value), static_cast<size_t>(value.length));
      }
    }
    say(line.c_str());
    SmFreeProperty(props[i]);
  }
  std::free(props);
}
void ignore_deletion(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}
void no_properties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }
void interact_request(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void interact_done(SmsConn, SmPointer, Bool) {}
void save_request(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void phase2_request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

Status new_client(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
  std::memset(callbacks, 0, sizeof *callbacks);
  callbacks->register_client.callback = register_client;
  callbacks->interact_request.callback = interact_request;
  callbacks->interact_done.callback = interact_done;
  callbacks->save_yourself_request.callback = save_request;
  callbacks->save_yourself_phase2_request.callback = phase2_request;
  callbacks->save_yourself_done.callback = save_yourself_done;
  callbacks->close_connection.callback = close_connection;
  callbacks->set_properties.callback = say_properties;
  callbacks->delete_properties.callback = ignore_deletion;
  callbacks->get_properties.callback = no_properties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  g_clients.push_back(conn);
  return 1;
}

// Every client is asked to save as for a logout (one save at a time, as
// the protocol wants); once it has, the set it joins says what follows:
// g_ending, the die; g_cancelling, the logout cancelled.
void ask_logout(std::set<SmsConn>& then) {
  for (SmsConn conn : g_clients) {
    then.insert(conn);
    if (g_newcomers.count(conn) == 0) ask_to_save_for_logout(conn);
  }
}

void take_word(const std::string& word) {
  if (word == "protocol") {
    g_stall = Stall::Protocol;
  } else if (word == "register") {
    g_stall = Stall::Register;
  } else if (word == "close") {
    g_stall = Stall::Close;
  } else if (word == "busy") {
    g_busy = true;
  } else if (word == "cookie") {
    g_cookie = true;
  } else if (word == "file") {
    g_file = true;
  } else if (word == "first") {
    g_first = true;
  } else if (word == "full") {
    g_full = true;
  } else if (word == "late") {
    g_late = true;
  } else if (word == "stamps") {
    g_stamps = true;
  } else {
    std::fprintf(stderr, "session_host: no word %s\n", word.c_str());
    std::exit(2);
  }
}

// A cookie for the connection and one for the session protocol at each
// listener, as a desktop's session manager gives them: kept for the
// clients in the ICE authority file.
bool give_cookies(const std::vector<IceListenObj>& listeners) {
  FILE* file = std::fopen(IceAuthFileName(), "ab");
  if (file == nullptr) return false;
  std::vector<IceAuthDataEntry> entries;
  for (IceListenObj listener : listeners) {
    for (const char* protocol : {"ICE", "XSMP"}) {
      IceAuthDataEntry entry{};
      entry.protocol_name = const_cast<char*>(protocol);
      entry.network_id = IceGetListenConnectionString(listener);
      entry.auth_name = const_cast<char*>("MIT-MAGIC-COOKIE-1");
      entry.auth_data = IceGenerateMagicCookie(16);
      entry.auth_data_length = 16;
      IceAuthFileEntry kept{};
      kept.protocol_name = entry.protocol_name;
      kept.protocol_data = const_cast<char*>("");
      kept.network_id = entry.network_id;
      kept.auth_name = entry.auth_name;
      kept.auth_data_length = entry.auth_data_length;
      kept.auth_data = entry.auth_data;
      if (!IceWriteAuthFileEntry(file, &kept)) return false;
      entries.push_back(entry);
    }
  }
  IceSetPaAuthData(static_cast<int>(entries.size()), entries.data());
  return std::fclose(file) == 0;
}

// Sets up an accepted connection, through the same message pump, and
// fails it at the step asked for.
void set_up(IceConn conn, std::vector<IceConn>& connections, std::vector<IceConn>& held) {
  while (IceConnectionStatus(conn) == IceConnectPending) {
    if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError) break;
  }
  const IceConnectStatus status = IceConnectionStatus(conn);
  if (status != IceConnectAccepted) {
    say(status == IceConnectRejected ? "rejected" : "dropped in its set-up");
    IceSetShutdownNegotiation(conn, False);
    IceCloseConnection(conn);
  } else if (g_stall == Stall::Close) {
    IceSetShutdownNegotiation(conn, False);
    IceCloseConnection(conn);
    say("closed");
  } else if (g_stall == Stall::Protocol) {
    held.push_back(conn);  // open, and never read again
    say("stalled");
  } else {
    connections.push_back(conn);
  }
}

// Connections of its own in each listener's queue, until it is full: the
// ones after them are refused at once (EAGAIN) until they are taken.
std::vector<int> fill_queue(int listener) {
  std::vector<int> fillers;
  sockaddr_un name{};
  socklen_t size = sizeof name;
  if (::listen(listener, 0) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&name), &size) != 0) {
    return fillers;
  }
  for (;;) {
    const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (::connect(filler, reinterpret_cast<sockaddr*>(&name), size) != 0) {
      ::close(filler);
      return fillers;
    }
    fillers.push_back(filler);
  }
}

// Takes its own connections out of the queue, the first in it, and makes
// room for as many as a session manager's.
void empty_queue(int listener, std::vector<int>& fillers) {
  for (int filler : fillers) {
    const int taken = ::accept(listener, nullptr, nullptr);
    if (taken >= 0) ::close(taken);
    ::close(filler);
  }
  fillers.clear();
  ::listen(listener, 128);
}

// A connection whose first message waits until `due`.
struct Waiting {
  IceConn conn;
  Clock::time_point due;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: session_host ADDRESS_FILE [protocol|register|close] [busy] [cookie] [file] [first] [full] [late] [stamps]\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) take_word(argv[i]);
  // A client that ends without a word must not end the session manager,
  // as libICE's own handler would.
  IceSetIOErrorHandler(keep_running);
  char error[256] = "";
  if (!SmsInitialize("quillop-test", "1", new_client, nullptr, accept_local_only, sizeof error,
                     error)) {
    std::fprintf(stderr, "session_host: %s\n", error);
    return 1;
  }
  int count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
    std::fprintf(stderr, "session_host: %s\n", error);
    return 1;
  }
  std::vector<IceListenObj> local;
  std::string file_id;
  for (int i = 0; i < count; ++i) {
    IceSetHostBasedAuthProc(listeners[i], accept_local_only);
    char* id = IceGetListenConnectionString(listeners[i]);
    const bool file = id != nullptr && std::strncmp(id, "unix/", 5) == 0;
    if (g_file && file) {
      local.push_back(listeners[i]);
      file_id = std::string("local/") + (id + 5);
    } else if (g_file && id != nullptr && is_local(id)) {
      ::close(IceGetListenConnectionNumber(listeners[i]));  // its name freed
    } else if (!g_file && id != nullptr && is_local(id)) {
      local.push_back(listeners[i]);
    }
    std::free(id);
  }
  if (local.empty()) {
    std::fprintf(stderr, "session_host: no local socket\n");
    return 1;
  }
  if (g_cookie && !give_cookies(local)) {
    std::fprintf(stderr, "session_host: the cookies cannot be written to %s\n", IceAuthFileName());
    return 1;
  }
  std::vector<std::vector<int>> fillers;
  if (g_full) {
    for (IceListenObj listener : local) {
      fillers.push_back(fill_queue(IceGetListenConnectionNumber(listener)));
    }
  }
  char* address = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%s\n", g_file ? file_id.c_str() : address);
  std::fclose(out);
  std::free(address);

  if (g_full) {
    say("full");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    for (size_t i = 0; i < local.size(); ++i) {
      empty_queue(IceGetListenConnectionNumber(local[i]), fillers[i]);
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  sigaddset(&signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);

  std::vector<IceConn> connections;
  std::vector<IceConn> held;
  std::vector<Waiting> waiting;
  for (;;) {
    std::vector<pollfd> fds{{signal_fd, POLLIN, 0}};
    for (IceListenObj listener : local) {
      fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
    }
    for (IceConn conn : connections) fds.push_back({IceConnectionNumber(conn), POLLIN, 0});
    // Not read while they wait: only a client that leaves is seen.
    for (const Waiting& w : waiting) fds.push_back({IceConnectionNumber(w.conn), 0, 0});
    int timeout = -1;
    for (const Waiting& w : waiting) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(w.due - Clock::now()).count();
      const int ms = static_cast<int>(std::max<long long>(left, 0));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    if (poll(fds.data(), fds.size(), timeout) < 0) continue;
    if (fds[0].revents != 0) {
      signalfd_siginfo info{};
      if (read(signal_fd, &info, sizeof info) != sizeof info) continue;
      if (info.ssi_signo == SIGTERM) break;
      ask_logout(info.ssi_signo == SIGUSR1 ? g_ending : g_cancelling);
    }
    std::vector<IceConn> still;
    for (size_t i = 0; i < connections.size(); ++i) {
      IceConn conn = connections[i];
      if (fds[1 + local.size() + i].revents == 0) {
        still.push_back(conn);
        continue;
      }
      IceProcessMessagesStatus status = IceProcessMessages(conn, nullptr, nullptr);
      if (status == IceProcessMessagesIOError) {
        forget_client_on(conn);
        IceSetShutdownNegotiation(conn, False);
        IceCloseConnection(conn);
      } else if (status != IceProcessMessagesConnectionClosed) {
        still.push_back(conn);
      }
    }
    connections = still;
    std::vector<Waiting> waits_on;
    for (size_t i = 0; i < waiting.size(); ++i) {
      if (fds[fds.size() - waiting.size() + i].revents != 0) {
        say("gone");
        IceSetShutdownNegotiation(waiting[i].conn, False);
        IceCloseConnection(waiting[i].conn);
      } else if (Clock::now() >= waiting[i].due) {
        set_up(waiting[i].conn, connections, held);
      } else {
        waits_on.push_back(waiting[i]);
      }
    }
    waiting = waits_on;
    // Accepted last: the descriptors polled above stand for the older ones.
    for (size_t i = 0; i < local.size(); ++i) {
      if (fds[1 + i].revents == 0) continue;
      IceAcceptStatus status;
      IceConn conn = IceAcceptConnection(local[i], &status);
      if (conn == nullptr) continue;
      static bool first = true;
      const bool late = g_late && first;
      first = false;
      if (g_busy || late) {
        waiting.push_back({conn, Clock::now() + (late ? kLateTime : kBusyTime)});
        say("busy");
      } else {
        set_up(conn, connections, held);
      }
    }
  }
  return 0;
}

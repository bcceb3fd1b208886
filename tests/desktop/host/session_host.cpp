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
//                               Prints "registered", "saved" (or "not
//                               saved", as the client answers) and
//                               "closed" as clients do so; ends on SIGTERM.
//   session_host ADDRESS_FILE STEP  a session manager that answers the ICE
//                               connection set-up and then fails its
//                               clients at STEP: "protocol" never answers
//                               the session protocol's set-up, "register"
//                               answers that and never the registration,
//                               "close" closes the connection at once.
//                               Prints "stalled" or "closed" as it does.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<SmsConn> g_clients;

enum class Stall { None, Protocol, Register, Close };
Stall g_stall = Stall::None;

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
Bool accept_local_only(char* host) { return host != nullptr && is_local(host); }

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
  }
  say("registered");
  return 1;
}

void ask_to_save_for_logout(SmsConn conn) {
  SmsSaveYourself(conn, SmSaveBoth, True, SmInteractStyleNone, False);
}

void save_yourself_done(SmsConn conn, SmPointer, Bool success) {
  // A logout asked meanwhile is asked of a newcomer once its own save is done.
  if (g_newcomers.erase(conn) != 0) {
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

void ignore_properties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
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
  callbacks->set_properties.callback = ignore_properties;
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

Stall stall_named(const std::string& step) {
  if (step == "protocol") return Stall::Protocol;
  if (step == "register") return Stall::Register;
  if (step == "close") return Stall::Close;
  std::fprintf(stderr, "session_host: no step %s\n", step.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: session_host ADDRESS_FILE [protocol|register|close]\n");
    return 2;
  }
  if (argc == 3) g_stall = stall_named(argv[2]);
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
  for (int i = 0; i < count; ++i) {
    IceSetHostBasedAuthProc(listeners[i], accept_local_only);
    char* id = IceGetListenConnectionString(listeners[i]);
    if (id != nullptr && is_local(id)) local.push_back(listeners[i]);
    std::free(id);
  }
  if (local.empty()) {
    std::fprintf(stderr, "session_host: no local socket\n");
    return 1;
  }
  char* address = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%s\n", address);
  std::fclose(out);
  std::free(address);

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  sigaddset(&signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);

  std::vector<IceConn> connections;
  std::vector<IceConn> held;
  for (;;) {
    std::vector<pollfd> fds{{signal_fd, POLLIN, 0}};
    for (IceListenObj listener : local) {
      fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
    }
    for (IceConn conn : connections) fds.push_back({IceConnectionNumber(conn), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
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
    // Accepted last: the descriptors polled above stand for the older ones.
    for (size_t i = 0; i < local.size(); ++i) {
      if (fds[1 + i].revents == 0) continue;
      IceAcceptStatus status;
      IceConn conn = IceAcceptConnection(local[i], &status);
      if (conn == nullptr) continue;
      // The connection's set-up runs through the same message pump.
      while (IceConnectionStatus(conn) == IceConnectPending) {
        if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError) break;
      }
      if (IceConnectionStatus(conn) != IceConnectAccepted) {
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
  }
  return 0;
}

/*
 * Decides from the platform name and the environment whether windows can be shown, and tests a
 * named X display by connecting to it. prepare_display runs first and fills the globals that the
 * accessors read later: the bus address, the refusal flag and the open probe connection. When the
 * connection fails, the display's sockets are tried directly, to tell a refusing server from an
 * absent one.
 */
#include "desktop/process/display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/process/display_bus.h"
#include "desktop/process/local_peer.h"
#include "desktop/process/peer_wire.h"

namespace tavik {
namespace {

constexpr char kX11Platform[] = "xcb";

// Qt's own choice: "-platform NAME" wins over QT_QPA_PLATFORM.
std::string_view platform_name(int argc, const char* const* argv) {
  // The view points into the environment or argv, so it must not be read once setenv has replaced
  // the variable; prepare_display is done with it before choose_x11 runs.
  std::string_view name;
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  if (variable != nullptr) name = variable;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform") name = argv[i + 1];
  }
  return name.substr(0, name.find(':'));  // "offscreen:configfile=..." and the like
}

void choose_x11(int argc, char** argv) {
  // Both places are set, since an argument left alone would override the variable. The argument
  // then points at a static array, which outlives the call and must not be written through.
  setenv("QT_QPA_PLATFORM", kX11Platform, 1);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform") argv[i + 1] = const_cast<char*>(kX11Platform);
  }
}

constexpr int kListenCheckMs = 1000;

std::string g_display_bus;
bool g_refused = false;
// Held until the toolkit has a connection of its own. xcb, not Xlib: its
// disconnect neither waits for the server nor ends the process when the
// server has gone meanwhile.
xcb_connection_t* g_probe = nullptr;

bool tcp_listens(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool listens = false;
  for (addrinfo* at = found; at != nullptr && !listens; at = at->ai_next) {
    // Non-blocking, so that a silent host costs at most kListenCheckMs per address instead of the
    // system's long connect timeout.
    const int fd = socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
      listens = true;
    } else if (errno == EINPROGRESS) {
      pollfd waiting{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
      listens = poll(&waiting, 1, kListenCheckMs) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return listens;
}

// libxcb says the same for a server that refused as for none there.
bool x_server_listens() {
  const char* display = std::getenv("DISPLAY");
  const XServerAddress address = x_server_address(display == nullptr ? "" : display);
  for (const std::string& socket : address.local_sockets) {
    LocalPeer peer;
    bool queue_full = false;
    // The clock's epoch is already past as a deadline, so each socket gets one try without
    // waiting. A full queue still proves that a server is there.
    if (peer.connect(socket, PeerClock::time_point{}, queue_full) || queue_full) return true;
  }
  return address.port != 0 && tcp_listens(address.host, address.port);
}

bool x_display_answers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    // xcb_connect returns an object even when it fails, and that must be released too.
    xcb_disconnect(connection);
    g_refused = x_server_listens();
    return false;
  }
  g_probe = connection;
  g_display_bus = display_bus_address(connection);
  return true;
}

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

const std::string& bus_registered_on_display() { return g_display_bus; }

bool display_refused() { return g_refused; }

void release_display_probe() {
  if (g_probe == nullptr) return;
  xcb_disconnect(g_probe);
  g_probe = nullptr;
}

DisplayKind prepare_display(int argc, char** argv) {
  std::string_view platform = platform_name(argc, argv);
  if (platform == "offscreen" || platform == "minimal") return DisplayKind::Ready;
  if (set("DISPLAY")) {
    choose_x11(argc, argv);
    return x_display_answers() ? DisplayKind::Ready : DisplayKind::Missing;
  }
  return set("WAYLAND_DISPLAY") ? DisplayKind::WaylandOnly : DisplayKind::Missing;
}

}  // namespace tavik

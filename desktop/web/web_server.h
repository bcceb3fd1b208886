#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "desktop/web/request_guard.h"
#include "desktop/web/waiting_room.h"

namespace vormelind {
class ApiBridge;
}  // namespace vormelind

// The local web server on 127.0.0.1 and [::1]: the settings page and the
// JSON API for pages of this very server only. One thread waits on all its
// sockets at once and only checks, copies, queues and writes; every answer
// is made on the main thread through the ApiBridge.
namespace tavik {

inline constexpr int32_t kPortAttempts = 10;
inline constexpr uint32_t kGatewayTimeoutMs = 8000;
inline constexpr size_t kMaxRequestsPerConnection = 20;
inline constexpr size_t kMaxRequestBodyBytes = 65536;
// Open at once; more wait in the room (see waiting_room.h). A whole request
// there takes the place of one that gives way (see give_way.h), or waits
// while none may go: each waits for the main thread with nothing behind,
// is among the newest in their first second, or is within its floor.
inline constexpr size_t kMaxConnections = 512;

// The connections open at once, those waiting in the room beyond them, the
// bytes and lines of a request's head, how long a request may take to
// arrive, and how much memory the answers all clients together leave unread
// may hold.
struct ConnectionLimits {
  size_t max_connections = kMaxConnections;
  size_t max_waiting = kMaxWaiting;  // fewer where the descriptors allow no more
  size_t max_head_bytes = 16384;
  size_t max_head_lines = 100;  // the request line and the headers
  uint32_t request_ms = 10000;  // from its first byte to its last
  size_t max_unread_bytes = 32u << 20;
};

// Fills `address` with the loopback address of `family` (AF_INET or
// AF_INET6) and `port`; returns its length.
socklen_t loopback_address(int family, int port, sockaddr_storage& address);

class WebServer {
 public:
  WebServer();
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the first port of port..port+9 free on 127.0.0.1 and, where the
  // system has IPv6 loopback, on [::1] too, and serves from a thread of its
  // own; gives that port, 0 when none was free. "/test/" paths are answered
  // only with `test`. Call once.
  int32_t start(int32_t port, vormelind::ApiBridge* bridge, bool test,
                const ConnectionLimits& limits = {});
  // Closes the listening sockets, answers requests still waiting for the
  // main thread as busy, closes every connection and joins the thread;
  // nothing when it never started.
  void stop();
  // 0 until start succeeded.
  int32_t port() const;
  // Requests read whole and not yet answered: handed to the main thread or
  // in the server's own line before it.
  size_t waiting() const;
  // The entries the room may hold, as the descriptors allowed at start, and
  // those it holds now.
  size_t room_capacity() const;
  size_t in_room() const;
  // Connections let go so far to seat a newcomer.
  size_t given_way() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavik

/*
 * Connects to a local stream socket and exchanges bytes with it under a deadline, using a
 * non-blocking descriptor throughout. connect comes first, then the owner check, then send and
 * receive_until, which try the system call at once and fall back to wait_for only when it would
 * block. Received bytes pile up in one buffer for the life of the object.
 */
#include "desktop/process/local_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "desktop/process/termination_signals.h"

namespace tavik {

LocalPeer::~LocalPeer() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes one call per object, as fd_ is replaced without closing an earlier one.
bool LocalPeer::connect(const std::string& socket, PeerClock::time_point deadline,
                        bool& queue_full) {
  queue_full = false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const bool abstract = !socket.empty() && socket.front() == '@';
  // An abstract name starts with a NUL byte and has no NUL at its end.
  if (socket.size() < 2 || socket.size() > sizeof address.sun_path - (abstract ? 0 : 1)) {
    return false;
  }
  std::memcpy(address.sun_path, socket.data(), socket.size());
  if (abstract) address.sun_path[0] = '\0';
  // The kernel counts every byte of an abstract name, so the length must be exact: "@ab" adds 3 to
  // the offset, the path "/ab" adds 4 with its NUL.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size() + (abstract ? 0 : 1));
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  // A local stream socket connects at once, or not while the server's
  // queue is full (a blocking connect would wait for ever): it is tried
  // again every little while, as the server may be busy.
  constexpr auto kRetry = std::chrono::milliseconds(50);
  for (;;) {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    // Stays true even if a later try succeeds, so read it together with the result.
    queue_full = true;
    // Rounded up, so that a rest of 0.4 ms still waits 1 ms instead of ending early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - PeerClock::now());
    if (left.count() <= 0) return false;
    pollfd stop{stop_fd_, POLLIN, 0};
    // With no stop descriptor, poll watches nothing and is a plain sleep of at most 50 ms.
    const int ready = ::poll(&stop, stop_fd_ >= 0 ? 1 : 0,
                             static_cast<int>(std::min(left, kRetry).count()));
    if (ready > 0) return false;
    if (ready < 0 && errno == EINTR && termination_requested()) return false;
  }
}

bool LocalPeer::served_by_this_user() const {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return fd_ >= 0 && ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         size == sizeof credentials && credentials.uid == ::getuid();
}

bool LocalPeer::wait_for(short events, PeerClock::time_point deadline) const {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - PeerClock::now());
    if (left.count() <= 0) return false;
    pollfd entries[] = {{fd_, events, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = ::poll(entries, stop_fd_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
    // The stop descriptor wins even when data is ready as well. Without one its entry is not
    // passed to poll and stays 0. A hang-up on fd_ also returns true, and the next send or recv
    // reports it.
    if (ready > 0) return entries[1].revents == 0;
    // A termination signal ends the talk at once: the start it holds ends.
    if (ready < 0 && (errno != EINTR || termination_requested())) return false;
  }
}

bool LocalPeer::send(std::string_view bytes, PeerClock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error; otherwise SIGPIPE could end the process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno == EAGAIN && wait_for(POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

bool LocalPeer::receive_until(const std::function<bool(std::string_view)>& enough,
                              PeerClock::time_point deadline) {
  constexpr size_t kMaxAnswerBytes = 1 << 16;
  char buffer[4096];
  // The test sees all bytes since the connection began, not just those of this call, and runs
  // before any read.
  while (!enough(received_)) {
    // Checked before each read, so the buffer can reach 65536 + 4096 bytes before a talkative
    // server is given up.
    if (received_.size() > kMaxAnswerBytes) return false;
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
      received_.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || !wait_for(POLLIN, deadline)) return false;
  }
  return true;
}

}  // namespace tavik

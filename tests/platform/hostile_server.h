#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace sim::testing {

// A raw TCP peer on 127.0.0.1 that misbehaves as told. Each connection is
// served by `behave`, which talks through send_some() and stops by itself:
// at the byte budget, when the client goes, or when the server is destroyed.
class HostileServer {
 public:
  // How long a send waits for a client that stopped reading.
  static constexpr std::chrono::milliseconds kSendLimit{500};

  struct Peer {
    int fd;
    HostileServer& server;
    // Sends all of `bytes`, as the peers' messages (a chunk, a head) are
    // whole only so. False once the client went, the budget is spent or the
    // server stops.
    bool send_some(const std::string& bytes) {
      if (server.stopping_.load() || server.sent_.load() + bytes.size() > server.budget_) return false;
      size_t done = 0;
      auto waiting_since = std::chrono::steady_clock::now();
      while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
          done += static_cast<size_t>(n);
          server.sent_ += static_cast<uint64_t>(n);
          waiting_since = std::chrono::steady_clock::now();
          continue;
        }
        // A send with a time limit is cut short when the process is stopped
        // and continued, as a held machine does: that is no client gone. It
        // is tried again within twice the limit, so that a client that
        // stopped reading still lets go of the thread.
        if (n < 0 && errno == EINTR && !server.stopping_.load() &&
            std::chrono::steady_clock::now() - waiting_since < 2 * kSendLimit) {
          continue;
        }
        return false;
      }
      return true;
    }
    // Reads what the client sent so far, up to a little wait.
    size_t drain(int wait_ms) {
      char block[4096];
      size_t total = 0;
      pollfd p{fd, POLLIN, 0};
      for (int ready; (ready = ::poll(&p, 1, wait_ms)) != 0;) {
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
      }
      return total;
    }
    void pause_ms(int ms) {
      for (int waited = 0; waited < ms && !server.stopping_.load(); waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  };

  HostileServer(std::function<void(Peer&)> behave, uint64_t budget_bytes)
      : behave_(std::move(behave)), budget_(budget_bytes) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listen_fd_, 4) == 0 &&
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { serve(); });
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;
  ~HostileServer() {
    stopping_.store(true);
    ::shutdown(listen_fd_, SHUT_RDWR);
    thread_.join();
    ::close(listen_fd_);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  uint64_t bytes_sent() const { return sent_.load(); }
  int connections() const { return connections_.load(); }

 private:
  void serve() {
    while (!stopping_.load()) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      connections_ += 1;
      // A client that stopped reading must not hold this thread.
      timeval send_limit{0, static_cast<suseconds_t>(kSendLimit.count() * 1000)};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
      Peer peer{fd, *this};
      behave_(peer);
      ::close(fd);
    }
  }

  std::function<void(Peer&)> behave_;
  uint64_t budget_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> sent_{0};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace sim::testing

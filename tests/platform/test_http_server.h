/*
 * Runs a real HTTP server on a background thread and records what clients send, so tests can check
 * their requests. Routes are registered first; start() then binds, launches the listener and waits
 * until it runs. Server threads store each routed request while the test thread takes copies, with
 * one mutex guarding the shared record. A separate helper supplies a port for tests of failed
 * connections.
 */
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace sim::testing {

// A cpp-httplib server on 127.0.0.1 with an ephemeral port. Register routes
// on server(), then call start().
class TestHttpServer {
 public:
  // The count covers the requests recorded so far, while the other fields describe the latest one.
  // A header that was not sent leaves an empty string.
  struct Seen {
    int requests = 0;
    std::string method;
    std::string path;
    std::string authorization;
    std::string accept;
    std::string content_type;
    std::string body;
  };

  TestHttpServer() = default;
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;
  ~TestHttpServer() {
    // stop() has to come first, because join() waits for the listening call to return. The thread
    // is not joinable if start() was never called or could not bind.
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& server() { return server_; }

  bool start() {
    // Recorded before the answer is written: the logger runs only after it
    // is sent, so a client could read seen() before the request was recorded.
    server_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) { record(request); });
    // Binding happens before the thread starts, so port_ is already set when the listener runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The running flag is raised on the other thread, so it is polled every millisecond for at
    // most five seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server_.is_running();
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  Seen seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void record(const httplib::Request& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.requests += 1;
    seen_.method = request.method;
    seen_.path = request.path;
    seen_.authorization = request.get_header_value("Authorization");
    seen_.accept = request.get_header_value("Accept");
    seen_.content_type = request.get_header_value("Content-Type");
    seen_.body = request.body;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  Seen seen_;
};

// A port on 127.0.0.1 that nobody listens on.
inline int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The port is left at zero, so the system picks a free one and getsockname tells which. The
  // socket never listens, and 0 is returned if either call fails.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace sim::testing

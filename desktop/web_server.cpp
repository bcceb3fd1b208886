#include "desktop/web_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "webapi/api_bridge.h"
#include "webapi/api_records.h"

namespace tavik {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kListenHost = "127.0.0.1";
constexpr const char* kForbiddenBody = "{\"error\":\"forbidden\"}";
constexpr const char* kNotFoundBody = "{\"error\":\"not_found\"}";
constexpr const char* kJsonType = "application/json";
constexpr time_t kIdleIntervalUs = 250000;
// How often a connection waiting for its next request looks at the
// listening socket, so that a stop is not held up by idle clients.
constexpr int kKeepAliveSliceMs = 50;
constexpr size_t kReadBufferBytes = 4096;

bool starts_with_test(const std::string& path) {
  return path.size() >= 6 && path.compare(0, 6, "/test/") == 0;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX));
}

bool wait_for(int socket, short events, int timeout_ms) {
  pollfd entry{socket, events, 0};
  int result;
  do {
    result = ::poll(&entry, 1, timeout_ms);
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

void address_of(int socket, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int result = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                    : ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  if (result != 0 || address.ss_family != AF_INET) return;
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) ip = text;
  port = ntohs(v4->sin_port);
}

// One connection's byte stream as the library reads it, with the limits it
// lacks: a request's head may not exceed its bytes or lines, and a request
// must arrive within its time. A request starts with its first byte read
// and ends when its answer is written.
class GuardedStream final : public httplib::Stream {
 public:
  GuardedStream(int socket, const ConnectionLimits& limits, time_t read_s, time_t write_s)
      : socket_(socket), limits_(limits), read_ms_(static_cast<int>(read_s * 1000)),
        write_ms_(static_cast<int>(write_s * 1000)) {}

  bool is_readable() const override {
    return begin_ < end_ || wait_for(socket_, POLLIN, read_ms_);
  }
  bool is_writable() const override { return wait_for(socket_, POLLOUT, write_ms_); }

  ssize_t read(char* ptr, size_t size) override {
    if (failed_) return -1;
    if (!in_request_) {
      in_request_ = true;
      deadline_ = Clock::now() + std::chrono::milliseconds(limits_.request_ms);
    }
    if (begin_ == end_) {
      int wait_ms = std::min(read_ms_, remaining_ms(deadline_));
      if (wait_ms <= 0 || !wait_for(socket_, POLLIN, wait_ms)) return fail();
      ssize_t got;
      do {
        got = ::recv(socket_, buffer_, sizeof buffer_, 0);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    }
    size_t n = std::min(size, end_ - begin_);
    if (!head_done_ && !count_head(buffer_ + begin_, n)) return fail();
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    // "100 Continue" is written between the head and the body.
    if (!(size >= 12 && std::memcmp(ptr, "HTTP/1.1 100", 12) == 0)) end_request();
    size_t sent = 0;
    while (sent < size) {
      if (!wait_for(socket_, POLLOUT, write_ms_)) return -1;
      ssize_t n = ::send(socket_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      sent += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(socket_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(socket_, false, ip, port);
  }
  socket_t socket() const override { return socket_; }

  // The head of the request being read, as it came.
  const std::string& head() const { return head_; }
  bool failed() const { return failed_; }

  // Waits up to timeout_ms for the next request; false when the peer is
  // silent, or at once once `stopping` says the server is going down.
  bool wait_for_request(int timeout_ms, const std::atomic<socket_t>& listening) {
    if (begin_ < end_) return true;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (listening.load() != INVALID_SOCKET) {
      int left = remaining_ms(deadline);
      if (left <= 0) return false;
      if (wait_for(socket_, POLLIN, std::min(left, kKeepAliveSliceMs))) return true;
    }
    return false;
  }

 private:
  ssize_t fail() {
    failed_ = true;
    return -1;
  }

  void end_request() {
    in_request_ = false;
    head_done_ = false;
    head_bytes_ = 0;
    head_lines_ = 0;
    line_bytes_ = 0;
    head_.clear();
  }

  // Counts the head's bytes and lines until the empty line that ends it.
  bool count_head(const char* data, size_t n) {
    for (size_t i = 0; i < n && !head_done_; ++i) {
      if (++head_bytes_ > limits_.max_head_bytes) return false;
      head_.push_back(data[i]);
      if (data[i] != '\n') {
        if (data[i] != '\r') ++line_bytes_;
        continue;
      }
      if (line_bytes_ == 0 && head_lines_ > 0) {
        head_done_ = true;
      } else if (++head_lines_ > limits_.max_head_lines) {
        return false;
      }
      line_bytes_ = 0;
    }
    return true;
  }

  int socket_;
  ConnectionLimits limits_;
  int read_ms_;
  int write_ms_;
  char buffer_[kReadBufferBytes];
  size_t begin_ = 0;
  size_t end_ = 0;
  bool failed_ = false;
  bool in_request_ = false;
  Clock::time_point deadline_{};
  bool head_done_ = false;
  size_t head_bytes_ = 0;
  size_t head_lines_ = 0;
  size_t line_bytes_ = 0;
  std::string head_;
};

// The stream of the request a worker thread is handling, for the guard.
thread_local const GuardedStream* t_stream = nullptr;

// The library's server with each connection read through a GuardedStream.
class GuardedServer final : public httplib::Server {
 public:
  explicit GuardedServer(const ConnectionLimits& limits) : limits_(limits) {}

 private:
  bool process_and_close_socket(socket_t socket) override {
    // The library writes an answer's head and body apart; with Nagle's
    // wait the body would sit out the client's delayed acknowledgement.
    int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    bool ok = false;
    {
      GuardedStream stream(socket, limits_, read_timeout_sec_, write_timeout_sec_);
      int idle_ms = static_cast<int>(keep_alive_timeout_sec_ * 1000);
      for (size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!stream.wait_for_request(idle_ms, svr_sock_)) break;
        bool closed = false;
        t_stream = &stream;
        ok = process_request(stream, left == 1, closed, nullptr);
        t_stream = nullptr;
        // A request over a limit ends its connection too.
        if (!ok || closed || stream.failed()) break;
      }
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return ok;
  }

  ConnectionLimits limits_;
};

// Address reuse lets a socket in TIME_WAIT go; port sharing is never
// asked for, so a port another program holds counts as taken.
void set_socket_options(socket_t socket) {
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

struct WebServer::Impl {
  std::unique_ptr<GuardedServer> server;
  std::thread listen_thread;
  vormelind::ApiBridge* bridge = nullptr;
  int32_t port = 0;
  bool test = false;
  ConnectionLimits limits;

  void set_up();
  httplib::Server::HandlerResponse request_guard(const httplib::Request& request,
                                                 httplib::Response& response) const;
  void api_gateway(const httplib::Request& request, httplib::Response& response) const;
};

void WebServer::Impl::set_up() {
  server = std::make_unique<GuardedServer>(limits);
  server->set_keep_alive_max_count(kMaxRequestsPerConnection);
  server->set_payload_max_length(kMaxRequestBodyBytes);
  server->set_idle_interval(0, kIdleIntervalUs);
  server->set_socket_options(set_socket_options);
  server->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        return request_guard(request, response);
      });
  auto gateway = [this](const httplib::Request& request, httplib::Response& response) {
    api_gateway(request, response);
  };
  server->Get(".*", gateway);
  server->Post(".*", gateway);
  server->Put(".*", gateway);
  server->Delete(".*", gateway);
}

httplib::Server::HandlerResponse WebServer::Impl::request_guard(
    const httplib::Request& request, httplib::Response& response) const {
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Cross-Origin-Resource-Policy", "same-origin");
  response.set_header("X-Frame-Options", "DENY");
  std::string_view head = t_stream != nullptr ? std::string_view(t_stream->head()) : "";
  if (is_allowed_request(guard_request_from_head(request.method, head), port)) {
    return httplib::Server::HandlerResponse::Unhandled;
  }
  response.status = 403;
  response.set_content(kForbiddenBody, kJsonType);
  return httplib::Server::HandlerResponse::Handled;
}

void WebServer::Impl::api_gateway(const httplib::Request& request,
                                  httplib::Response& response) const {
  if (!test && starts_with_test(request.path)) {
    response.status = 404;
    response.set_content(kNotFoundBody, kJsonType);
    return;
  }
  vormelind::ApiRequest forwarded;
  forwarded.method = request.method;
  forwarded.path = request.path;
  forwarded.body = request.body;
  forwarded.host = request.get_header_value("Host");
  forwarded.authorization = request.get_header_value("Authorization");
  forwarded.password = request.get_header_value("X-Password");
  vormelind::ApiResponse answer = bridge->submit(forwarded, kGatewayTimeoutMs);

  response.status = answer.status;
  if (!answer.location.empty()) response.set_header("Location", answer.location);
  response.set_header("Cache-Control", answer.cacheable ? "max-age=86400" : "no-store");
  if (answer.data != nullptr && answer.gzip) {
    // The library would compress a text body a second time for a client that
    // takes gzip; a body given with its length it sends as it is.
    response.set_header("Content-Encoding", "gzip");
    const char* data = reinterpret_cast<const char*>(answer.data);
    const size_t size = answer.size;
    response.set_content_provider(
        size, answer.content_type,
        [data, size](size_t offset, size_t length, httplib::DataSink& sink) {
          return offset <= size && sink.write(data + offset, std::min(length, size - offset));
        });
  } else if (answer.data != nullptr) {
    response.set_content(reinterpret_cast<const char*>(answer.data),
                         static_cast<size_t>(answer.size), answer.content_type);
  } else {
    response.set_content(answer.body, answer.content_type);
  }
}

WebServer::WebServer() : impl_(std::make_unique<Impl>()) {}

WebServer::~WebServer() { stop(); }

int32_t WebServer::start(int32_t port, vormelind::ApiBridge* bridge, bool test,
                         const ConnectionLimits& limits) {
  impl_->bridge = bridge;
  impl_->test = test;
  impl_->limits = limits;
  for (int32_t p = port; p < port + kPortAttempts; ++p) {
    impl_->set_up();
    if (!impl_->server->bind_to_port(kListenHost, p)) continue;
    impl_->port = p;
    impl_->listen_thread = std::thread([server = impl_->server.get()] {
      server->listen_after_bind();
    });
    return p;
  }
  return 0;
}

void WebServer::stop() {
  if (!impl_ || !impl_->listen_thread.joinable()) return;
  // The library's stop does nothing until the accept loop has begun.
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!impl_->server->is_running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl_->server->stop();
  impl_->listen_thread.join();
}

int32_t WebServer::port() const { return impl_->port; }

}  // namespace tavik

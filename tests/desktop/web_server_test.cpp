#include "desktop/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"
#include "desktop/web/give_way.h"
#include "webapi/api_bridge.h"

namespace tavik {
namespace {

using vormelind::ApiRequest;
using vormelind::ApiResponse;
using Millis = std::chrono::milliseconds;

// --- The guard's judgement

TEST(RequestGuardTest, AllowsOnlyRequestsFromPagesOfThisServer) {
  struct Case {
    const char* method;
    const char* host;
    const char* origin;  // null: no Origin header
    const char* fetch_site;
    bool allowed;
  };
  const Case cases[] = {
      {"GET", "127.0.0.1:4000", nullptr, "", true},
      {"GET", "localhost:4000", nullptr, "", true},
      {"POST", "localhost:4000", "http://127.0.0.1:4000", "same-origin", true},
      {"PUT", "127.0.0.1:4000", "http://localhost:4000", "none", true},
      {"GET", "127.0.0.1:4000", nullptr, "Cross-Site", true},
      {"GET", "127.0.0.1:4000", nullptr, "SAME-SITE", true},
      {"GET", "LOCALHOST:4000", nullptr, "", false},
      {"GET", "localhost", nullptr, "", false},
      {"GET", "127.0.0.1:4001", nullptr, "", false},
      {"GET", "[::1]:4000", nullptr, "", false},
      {"GET", "evil.example:4000", nullptr, "", false},
      {"GET", "", nullptr, "", false},
      {"GET", "127.0.0.1:4000", "https://127.0.0.1:4000", "", false},
      {"GET", "127.0.0.1:4000", "null", "", false},
      {"GET", "127.0.0.1:4000", "", "", false},
      {"GET", "127.0.0.1:4000", "http://127.0.0.1:4000/", "", false},
      {"GET", "127.0.0.1:4000", nullptr, "cross-site", false},
      {"GET", "127.0.0.1:4000", nullptr, "same-site", false},
      {"OPTIONS", "127.0.0.1:4000", nullptr, "", false},
      {"OPTIONS", "127.0.0.1:4000", "http://127.0.0.1:4000", "same-origin", false},
  };
  for (const Case& c : cases) {
    GuardRequest request;
    request.method = c.method;
    request.host = c.host;
    request.has_origin = c.origin != nullptr;
    request.origin = c.origin != nullptr ? c.origin : "";
    request.sec_fetch_site = c.fetch_site;
    EXPECT_EQ(is_allowed_request(request, 4000), c.allowed)
        << c.method << " " << c.host << " " << (c.origin ? c.origin : "-") << " " << c.fetch_site;
  }
}

TEST(RequestGuardTest, ReadsTheHeadAsItCame) {
  GuardRequest none = guard_request_from_head("GET", "GET / HTTP/1.1\r\nX-A: b\r\n\r\n");
  EXPECT_EQ(none.method, "GET");
  EXPECT_EQ(none.host, "");
  EXPECT_FALSE(none.has_origin);

  GuardRequest got = guard_request_from_head(
      "POST",
      "POST / HTTP/1.1\r\nhOsT:  localhost:1 \r\nOrigin:\r\nHost: other\r\n"
      "Origin: http://x\r\nsec-fetch-site:\tsame-site\r\n\r\n");
  EXPECT_EQ(got.host, "localhost:1");
  EXPECT_TRUE(got.has_origin);
  EXPECT_EQ(got.origin, "");  // the first one counts, empty as it is
  EXPECT_EQ(got.sec_fetch_site, "same-site");
}

// --- The running server

// A socket bound (and listening) on 127.0.0.1:port, as another program holds it.
class PortHolder {
 public:
  PortHolder(int port, bool reuse_port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    if (reuse_port) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, 1) == 0;
  }
  ~PortHolder() { ::close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

// A socket listening on [::1]:port, as a squatter there holds it.
class Ipv6PortHolder {
 public:
  explicit Ipv6PortHolder(int port) {
    fd_ = ::socket(AF_INET6, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    address.sin6_addr = in6addr_loopback;
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, 1) == 0;
  }
  ~Ipv6PortHolder() { ::close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

// A free port with nine free ones after it, as far as one can tell; inside
// the band ctest gives this run, where no other run's program looks.
int free_port_range() {
  const char* band = std::getenv("QUILLOP_TEST_PORT");
  for (int attempt = 0; attempt < 50; ++attempt) {
    int base = band != nullptr
                   ? std::atoi(band) + attempt * kPortAttempts
                   : 20000 + static_cast<int>((::getpid() * 131 + attempt * 977) % 30000);
    bool all_free = true;
    for (int p = base; p < base + kPortAttempts && all_free; ++p) {
      all_free = PortHolder(p, false).bound();
    }
    if (all_free) return base;
  }
  return 0;
}

// A connected socket to the server's loopback address, -1 when refused.
int connect_to(int port, bool ipv6 = false) {
  const int family = ipv6 ? AF_INET6 : AF_INET;
  int fd = ::socket(family, SOCK_STREAM, 0);
  sockaddr_storage address{};
  const socklen_t length = loopback_address(family, port, address);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What came on each connection until the server closed it, or until
// `limit` has passed for all of them together.
std::vector<std::string> read_until_closed(const std::vector<int>& fds, Millis limit) {
  std::vector<std::string> got(fds.size());
  std::vector<pollfd> open;
  for (int fd : fds) open.push_back({fd, POLLIN, 0});
  auto end = std::chrono::steady_clock::now() + limit;
  char buffer[65536];
  size_t left = fds.size();
  while (left > 0 && std::chrono::steady_clock::now() < end) {
    if (::poll(open.data(), open.size(), 100) <= 0) continue;
    for (size_t i = 0; i < open.size(); ++i) {
      if (open[i].fd < 0 || open[i].revents == 0) continue;
      ssize_t n = ::recv(open[i].fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        got[i].append(buffer, static_cast<size_t>(n));
        continue;
      }
      open[i].fd = -1;  // poll passes over it from now on
      --left;
    }
  }
  return got;
}

// One answer: its head and as much body as it announces, or what came
// before the server closed or `limit` passed.
std::string read_answer(int fd, Millis limit) {
  std::string got;
  char buffer[65536];
  pollfd entry{fd, POLLIN, 0};
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    size_t head_end = got.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      size_t at = got.find("Content-Length: ");
      size_t length = at < head_end ? std::stoul(got.substr(at + 16, 20)) : 0;
      if (got.size() >= head_end + 4 + length) break;
    }
    if (::poll(&entry, 1, 100) <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Sends raw bytes and reads whatever comes back until the server closes,
// or the client gives up after `limit`.
std::string raw_exchange(int port, const std::string& text, Millis limit = Millis(10000),
                         bool ipv6 = false) {
  int fd = connect_to(port, ipv6);
  std::string answer;
  if (fd >= 0) {
    size_t sent = 0;
    while (sent < text.size()) {
      ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    answer = read_until_closed({fd}, limit)[0];
    ::close(fd);
  }
  return answer;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = free_port_range();
    ASSERT_NE(port_, 0);
    host_ = "127.0.0.1:" + std::to_string(port_);
  }

  void TearDown() override {
    server_.stop();
    stop_pump();
  }

  // The main thread's part: answers every request with `answer`, recording it.
  void start_pump() {
    pumping_ = true;
    pump_ = std::thread([this] {
      while (pumping_) {
        bridge_.pump([this](const ApiRequest& request) {
          if (request.method == "PUT") std::this_thread::sleep_for(save_cost_);
          std::lock_guard<std::mutex> lock(mutex_);
          seen_.push_back(request);
          return answer_;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }

  void stop_pump() {
    pumping_ = false;
    if (pump_.joinable()) pump_.join();
  }

  int start(bool test = false, const ConnectionLimits& limits = {}) {
    start_pump();
    return server_.start(port_, &bridge_, test, limits);
  }

  httplib::Result get(const std::string& path, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", server_.port());
    if (headers.find("Host") == headers.end()) headers.emplace("Host", host_);
    return client.Get(path.c_str(), headers);
  }

  std::vector<ApiRequest> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  int port_ = 0;
  std::string host_;
  vormelind::ApiBridge bridge_;
  WebServer server_;
  std::atomic<bool> pumping_{false};
  std::thread pump_;
  std::mutex mutex_;
  std::vector<ApiRequest> seen_;
  ApiResponse answer_ = json_answer();
  std::chrono::milliseconds save_cost_{0};  // the main thread's time for a PUT

  static ApiResponse json_answer() {
    ApiResponse answer;
    answer.body = R"({"a":1})";
    return answer;
  }
};

void expect_security_headers(const httplib::Response& response) {
  EXPECT_EQ(response.get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(response.get_header_value("Cross-Origin-Resource-Policy"), "same-origin");
  EXPECT_EQ(response.get_header_value("X-Frame-Options"), "DENY");
}

TEST_F(WebServerTest, PassesAllowedRequestsToTheMainThreadWithNoStore) {
  ASSERT_EQ(start(), port_);
  auto result = get("/api/info?x=1", {{"Authorization", "Bearer t"}, {"X-Password", "pw"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, R"({"a":1})");
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(result->get_header_value("Cache-Control"), "no-store");
  expect_security_headers(*result);
  std::vector<ApiRequest> requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/info");
  EXPECT_EQ(requests[0].host, host_);
  EXPECT_EQ(requests[0].authorization, "Bearer t");
  EXPECT_EQ(requests[0].password, "pw");

  httplib::Client client("127.0.0.1", port_);
  httplib::Headers headers{{"Host", "localhost:" + std::to_string(port_)}};
  auto posted = client.Post("/api/event", headers, R"({"k":2})", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  EXPECT_EQ(seen().back().body, R"({"k":2})");
  auto head = client.Head("/", headers);
  ASSERT_TRUE(head);
  EXPECT_EQ(seen().back().method, "HEAD");
}

TEST_F(WebServerTest, RefusesForeignRequestsWithoutReachingTheMainThread) {
  ASSERT_EQ(start(), port_);
  std::string port = std::to_string(port_);
  const httplib::Headers refused[] = {
      {{"Host", "LOCALHOST:" + port}},
      {{"Host", "127.0.0.1"}},
      {{"Host", "127.0.0.1:" + std::to_string(port_ + 1)}},
      {{"Host", host_}, {"Origin", "http://evil.example"}},
      {{"Host", host_}, {"Sec-Fetch-Site", "cross-site"}},
      {{"Host", host_}, {"Sec-Fetch-Site", "same-site"}},
  };
  for (const httplib::Headers& headers : refused) {
    auto result = get("/api/info", headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403) << headers.begin()->second;
    EXPECT_EQ(result->body, R"({"error":"forbidden"})");
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    expect_security_headers(*result);
  }
  httplib::Client client("127.0.0.1", port_);
  auto options = client.Options("/api/info", httplib::Headers{{"Host", host_}});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->status, 403);

  // No Host at all, and a first Host that is wrong.
  std::string missing = raw_exchange(port_, "GET /api/info HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(missing.rfind("HTTP/1.1 403", 0), 0u) << missing;
  std::string empty_origin = raw_exchange(
      port_, "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\nOrigin:\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(empty_origin.rfind("HTTP/1.1 403", 0), 0u) << empty_origin;
  std::string doubled = raw_exchange(
      port_, "GET /api/info HTTP/1.1\r\nHost: evil:" + port + "\r\nHost: " + host_ +
                 "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(doubled.rfind("HTTP/1.1 403", 0), 0u) << doubled;
  EXPECT_TRUE(seen().empty());
}

TEST_F(WebServerTest, TestPathsAnswerNotFoundWithoutTestMode) {
  ASSERT_EQ(start(false), port_);
  auto result = get("/test/state");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
  EXPECT_EQ(result->body, R"({"error":"not_found"})");
  EXPECT_FALSE(result->has_header("Cache-Control"));
  EXPECT_TRUE(seen().empty());
  // Five bytes are not the test prefix.
  ASSERT_TRUE(get("/test"));
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].path, "/test");
}

TEST_F(WebServerTest, TestPathsReachTheMainThreadInTestMode) {
  ASSERT_EQ(start(true), port_);
  auto result = get("/test/state");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].path, "/test/state");
}

TEST_F(WebServerTest, StaticAnswersCarryTheirHeaders) {
  static const uint8_t kBytes[] = {0x1f, 0x8b, 0x08, 0x00};
  answer_ = ApiResponse{};
  answer_.status = 302;
  answer_.content_type = "text/html; charset=utf-8";
  answer_.data = kBytes;
  answer_.size = sizeof kBytes;
  answer_.gzip = true;
  answer_.cacheable = true;
  answer_.location = "/index.html";
  ASSERT_EQ(start(), port_);
  httplib::Client client("127.0.0.1", port_);
  client.set_decompress(false);
  auto result = client.Get("/", httplib::Headers{{"Host", host_}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 302);
  EXPECT_EQ(result->get_header_value("Location"), "/index.html");
  EXPECT_EQ(result->get_header_value("Cache-Control"), "max-age=86400");
  EXPECT_EQ(result->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(result->body, std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes));

  // A client that takes gzip gets the stored stream once, not compressed again.
  answer_.status = 200;
  answer_.location.clear();
  result = client.Get("/", httplib::Headers{{"Host", host_}, {"Accept-Encoding", "gzip, deflate"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(result->body, std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes));
}

TEST_F(WebServerTest, ATakenPortMovesTheServerOn) {
  PortHolder shared(port_, true);  // a program that would share the port
  ASSERT_TRUE(shared.bound());
  EXPECT_EQ(start(), port_ + 1);
  EXPECT_EQ(server_.port(), port_ + 1);
  // Nobody binds beside the server, not even with port sharing.
  EXPECT_FALSE(PortHolder(port_ + 1, true).bound());
  EXPECT_FALSE(PortHolder(port_ + 1, false).bound());
}

TEST_F(WebServerTest, NoFreePortLeavesTheServerOff) {
  std::vector<std::unique_ptr<PortHolder>> holders;
  for (int p = port_; p < port_ + kPortAttempts; ++p) {
    holders.push_back(std::make_unique<PortHolder>(p, false));
    ASSERT_TRUE(holders.back()->bound());
  }
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(server_.port(), 0);
  server_.stop();  // no thread to join
}

TEST_F(WebServerTest, CapsTheHeadAndTheBody) {
  ASSERT_EQ(start(), port_);
  std::string head = "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n";
  std::string long_line = head + "X-Long: " + std::string(20000, 'a') + "\r\n\r\n";
  EXPECT_EQ(raw_exchange(port_, long_line).find("HTTP/1.1 200"), std::string::npos);
  std::string many = head;
  for (int i = 0; i < 150; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(raw_exchange(port_, many + "\r\n").find("HTTP/1.1 200"), std::string::npos);
  EXPECT_TRUE(seen().empty());

  std::string ok = raw_exchange(port_, head + "Connection: close\r\n\r\n");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200", 0), 0u) << ok;

  httplib::Client client("127.0.0.1", port_);
  auto large = client.Post("/api/event", httplib::Headers{{"Host", host_}},
                           std::string(kMaxRequestBodyBytes + 1, 'x'), "text/plain");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  EXPECT_EQ(seen().size(), 1u);
}

TEST_F(WebServerTest, CutsOffASlowRequest) {
  ConnectionLimits limits;
  limits.request_ms = 300;
  ASSERT_EQ(start(false, limits), port_);
  auto began = std::chrono::steady_clock::now();
  // Half a head, then silence: the server gives up before the client does.
  std::string answer = raw_exchange(port_, "GET /api/info HTTP/1.1\r\nHost: ", Millis(3000));
  auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_TRUE(seen().empty());
}

TEST_F(WebServerTest, KeepsAConnectionForTwentyRequests) {
  ASSERT_EQ(start(), port_);
  std::string request = "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
  std::string pipeline;
  for (int i = 0; i < 25; ++i) pipeline += request;
  std::string answers = raw_exchange(port_, pipeline);
  size_t count = 0;
  for (size_t at = answers.find("HTTP/1.1 200"); at != std::string::npos;
       at = answers.find("HTTP/1.1 200", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, kMaxRequestsPerConnection);
  EXPECT_NE(answers.find("Connection: close"), std::string::npos);
}

// Every answer given before a request's body was read ends the connection,
// so the body, here a request of its own, is never taken as the next one;
// and every answer the server makes itself carries the security headers.
TEST_F(WebServerTest, AnEarlyAnswerClosesTheConnectionWithTheBodyUnread) {
  ASSERT_EQ(start(), port_);
  std::string port = std::to_string(port_);
  std::string smuggled = "PUT /api/settings HTTP/1.1\r\nHost: " + host_ +
                         "\r\nContent-Length: 2\r\n\r\n{}";
  std::string carried = "Content-Length: " + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled;
  struct Case {
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"POST /api/event HTTP/1.1\r\nHost: " + host_ +
           "\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n" + carried,
       "403"},
      {"POST /api/event HTTP/1.1\r\nHost: evil.example:" + port + "\r\n" + carried, "403"},
      {"OPTIONS /api/settings HTTP/1.1\r\nHost: " + host_ + "\r\n" + carried, "403"},
      {"POST /test/say HTTP/1.1\r\nHost: " + host_ + "\r\n" + carried, "404"},
      {"PATCH /api/settings HTTP/1.1\r\nHost: " + host_ + "\r\n" + carried, "405"},
      {"POST /api/event HTTP/1.1\r\nHost: " + host_ + "\r\nContent-Length: 70000\r\n\r\n" +
           smuggled,
       "413"},
      {"POST /api/event HTTP/1.1\r\nHost: " + host_ + "\r\nTransfer-Encoding: chunked\r\n\r\n" +
           smuggled,
       "411"},
      {"POST /api/event HTTP/1.1\r\nHost: " + host_ + "\r\nContent-Length: 1, 2\r\n\r\n" +
           smuggled,
       "400"},
      {"GET /api/info HTTP/1.1\r\nHost : " + host_ + "\r\n\r\n" + smuggled, "400"},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n" + smuggled,
       "414"},
  };
  for (const Case& c : cases) {
    std::string answer = raw_exchange(port_, c.request);
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << answer;
    EXPECT_EQ(count_of(answer, "HTTP/1.1 "), 1u) << answer;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_NE(answer.find("\r\nCross-Origin-Resource-Policy: same-origin\r\n"), std::string::npos);
    EXPECT_NE(answer.find("\r\nX-Frame-Options: DENY\r\n"), std::string::npos);
  }
  EXPECT_TRUE(seen().empty());
}

TEST_F(WebServerTest, BodiesAreTakenWhateverTheirTypeAndNoLengthIsNoBody) {
  ASSERT_EQ(start(), port_);
  std::string json = "{\"text\":\"" + std::string(10000, 'a') + "\"}";
  std::string form = raw_exchange(
      port_, "POST /api/event HTTP/1.1\r\nHost: " + host_ +
                 "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(json.size()) + "\r\nConnection: close\r\n\r\n" + json);
  EXPECT_EQ(form.rfind("HTTP/1.1 200", 0), 0u) << form;
  std::string empty = raw_exchange(
      port_, "POST /api/event HTTP/1.1\r\nHost: " + host_ + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(empty.rfind("HTTP/1.1 200", 0), 0u) << empty;
  std::vector<ApiRequest> requests = seen();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, json);
  EXPECT_EQ(requests[1].body, "");

  // curl's way with a body over a kilobyte: it waits for "100 Continue".
  httplib::Client client("127.0.0.1", port_);
  auto posted = client.Post("/api/event", httplib::Headers{{"Host", host_}, {"Expect", "100-continue"}},
                            json, "application/x-www-form-urlencoded");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  EXPECT_EQ(seen().back().body, json);
}

TEST_F(WebServerTest, ListensOnTheIpv6LoopbackToo) {
  Ipv6PortHolder squatter(port_);
  if (!squatter.bound()) GTEST_SKIP() << "no IPv6 loopback here";
  // A squatter on [::1] would get the requests of "localhost": the port is taken.
  EXPECT_EQ(start(), port_ + 1);
  std::string host = "localhost:" + std::to_string(port_ + 1);
  std::string answer = raw_exchange(
      port_ + 1, "GET /api/info HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",
      Millis(10000), true);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_FALSE(Ipv6PortHolder(port_ + 1).bound());
}

// Slow clients hold nothing but their own connection.
TEST_F(WebServerTest, SlowConnectionsDoNotHoldUpOthers) {
  constexpr int kSlowClients = 64;
  ASSERT_EQ(start(), port_);
  std::vector<int> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    std::string part = "GET /api/info HTTP/1.1\r\nHo";
    ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()));
    slow.push_back(fd);
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (int fd : slow) ::send(fd, "s", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  for (int i = 0; i < 3; ++i) {
    auto result = get("/api/info");
    ASSERT_TRUE(result) << "request " << i;
    EXPECT_EQ(result->status, 200);
  }
  trickling = false;
  trickle.join();
  for (int fd : slow) ::close(fd);
  EXPECT_EQ(seen().size(), 3u);
}

// --- At the connection cap

// Both ends of every connection the cap allows, and more.
constexpr rlim_t kDescriptorsAtTheCap = 4 * kMaxConnections;

// Room for `count` open descriptors; false when the hard limit forbids it.
bool raise_descriptor_limit(rlim_t count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= count) return true;
  if (limit.rlim_max < count) return false;
  limit.rlim_cur = count;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

bool send_text(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Sends `bytes` every `interval` until the server has closed the
// connection (a send fails) or `limit` has passed; gives how long it took.
Millis trickle_until_closed(int fd, const std::string& bytes, Millis interval, Millis limit) {
  auto began = std::chrono::steady_clock::now();
  auto took = Millis(0);
  while (took < limit && send_text(fd, bytes)) {
    std::this_thread::sleep_for(interval);
    took = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - began);
  }
  return took;
}

// How a local process holds a connection: the bytes it opens with (whose
// answer it waits for), then a few bytes now and then.
struct Holding {
  const char* name;
  std::string opener;
  std::string trickle;
};

std::vector<Holding> holdings(const std::string& host) {
  return {{"blank lines between requests", "GET /api/info HTTP/1.1\r\nHost: " + host + "\r\n\r\n",
           "\r\n"},
          {"bytes after a refused request", "OPTIONS /api/info HTTP/1.1\r\nHost: " + host + "\r\n\r\n",
           "x"}};
}

// `count` connections that each got the answer to `opener`, so the server
// holds them all.
std::vector<int> open_held(int port, const std::string& opener, size_t count) {
  std::vector<int> held;
  for (size_t i = 0; i < count; ++i) {
    int fd = connect_to(port);
    if (fd < 0 || !send_text(fd, opener)) break;
    held.push_back(fd);
  }
  char buffer[4096];
  for (int fd : held) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 5000) <= 0 || ::recv(fd, buffer, sizeof buffer, 0) <= 0) return {};
  }
  return held;
}

bool eventually(const std::function<bool()>& holds, Millis limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(Millis(5));
  }
  return true;
}

// Whether the server has let any of `fds` go: a byte sent since met its
// reset. (A refused request's linger has its end already shut.)
bool any_reset(const std::vector<int>& fds) {
  std::vector<pollfd> entries;
  for (int fd : fds) entries.push_back({fd, 0, 0});
  return ::poll(entries.data(), entries.size(), 0) > 0;
}

// Sends `bytes` on every connection every `interval`, until destroyed.
class Trickler {
 public:
  Trickler(const std::vector<int>& fds, std::string bytes, Millis interval)
      : thread_([this, fds, bytes, interval] {
          while (running_) {
            for (int fd : fds) send_text(fd, bytes);
            ++rounds_;
            std::this_thread::sleep_for(interval);
          }
        }) {}
  ~Trickler() {
    running_ = false;
    thread_.join();
  }
  // How often every connection got its bytes so far.
  int rounds() const { return rounds_; }

 private:
  std::atomic<bool> running_{true};
  std::atomic<int> rounds_{0};
  std::thread thread_;
};

// The CPU time, in clock ticks, of this process's thread of that name; -1
// when there is none.
long thread_cpu_ticks(const std::string& name) {
  DIR* tasks = ::opendir("/proc/self/task");
  long ticks = -1;
  while (dirent* entry = tasks != nullptr ? ::readdir(tasks) : nullptr) {
    std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (comm != name) continue;
    std::string stat;
    std::getline(std::ifstream(dir + "/stat"), stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string skipped;
    for (int i = 0; i < 11; ++i) fields >> skipped;  // state .. cmajflt
    long user = 0;
    long system = 0;
    fields >> user >> system;
    ticks = user + system;
  }
  if (tasks != nullptr) ::closedir(tasks);
  return ticks;
}

// Clients holding every slot, each in its own way faster than any silence
// limit, still leave room for a real page: one of them gives way.
TEST_F(WebServerTest, APageGetsInWhileEverySlotIsHeld) {
  // The page's time sums five waits a held machine stretches, 400 ms each:
  // the server taking it in, the holders' 100-ms floor, the main thread's
  // turn, the answer's send and the client's read. A server where none gives
  // way holds it for the blank lines' 10-s request, past the client's own
  // 5-s wait for an answer. The refused requests' linger ends by itself in
  // 2 s, sooner than that sum: there the holder let go is counted.
  constexpr auto kPageBound = Millis(4000);
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ASSERT_EQ(start(), port_);
  for (const Holding& holding : holdings(host_)) {
    std::vector<int> held = open_held(port_, holding.opener, kMaxConnections);
    ASSERT_EQ(held.size(), kMaxConnections) << holding.name;
    {
      Trickler trickler(held, holding.trickle, Millis(100));
      // Unless one ended by its own time before the page (its reset met by
      // the trickle's bytes) and left a slot free, one is let go for it.
      ASSERT_TRUE(eventually([&] { return trickler.rounds() >= 1; }, Millis(10000)));
      const bool all_held = !any_reset(held);
      const size_t given_way = server_.given_way();
      auto began = std::chrono::steady_clock::now();
      auto result = get("/api/info");
      auto took = std::chrono::steady_clock::now() - began;
      ASSERT_TRUE(result) << holding.name;
      EXPECT_EQ(result->status, 200) << holding.name;
      EXPECT_LT(took, kPageBound) << holding.name;
      if (all_held) {
        EXPECT_GT(server_.given_way(), given_way) << holding.name << ": none gave way";
      }
    }
    for (int fd : held) ::close(fd);
  }
}

// `count` connections that each sent `text` right after connecting.
std::vector<int> open_sent(int port, const std::string& text, size_t count) {
  std::vector<int> sent;
  for (size_t i = 0; i < count; ++i) {
    int fd = connect_to(port);
    if (fd < 0 || !send_text(fd, text)) break;
    sent.push_back(fd);
  }
  return sent;
}

// Opens a connection every `interval` and sends nothing on it, until
// destroyed.
class Churn {
 public:
  Churn(int port, Millis interval)
      : thread_([this, port, interval] {
          while (running_) {
            int fd = connect_to(port);
            if (fd >= 0) fds_.push_back(fd);
            std::this_thread::sleep_for(interval);
          }
        }) {}
  ~Churn() {
    running_ = false;
    thread_.join();
    for (int fd : fds_) ::close(fd);
  }

 private:
  std::atomic<bool> running_{true};
  std::vector<int> fds_;
  std::thread thread_;
};

// A save of the settings with `body`, of `length` bytes (the body's own
// when 0); the connection stays open after it unless `close`.
std::string save_request(const std::string& host, const std::string& body, bool close,
                         size_t length = 0) {
  return "PUT /api/settings HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " +
         std::to_string(length != 0 ? length : body.size()) + "\r\n" +
         (close ? "Connection: close\r\n" : "") + "\r\n" + body;
}

// What a client that paused within its request got back, and the pause it
// really made: from before it connected to after its last byte went, never
// shorter than what the server could count for it.
struct Paused {
  std::string answer;
  Millis span{0};
};

// Sends `rest` on `fd` once `pause` from `began` has passed; gives what came
// back until the server closed, and closes `fd`.
Paused finish_paused(int fd, const std::string& rest, Millis pause,
                     std::chrono::steady_clock::time_point began) {
  Paused got;
  std::this_thread::sleep_until(began + pause);  // the client's own pace
  const bool sent = send_text(fd, rest);
  got.span = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - began);
  if (sent) got.answer = read_until_closed({fd}, Millis(10000))[0];
  ::close(fd);
  return got;
}

// Sends `text` up to `split`, then, after `pause`, the rest.
Paused paused_exchange(int port, const std::string& text, size_t split, Millis pause) {
  const auto began = std::chrono::steady_clock::now();
  int fd = connect_to(port);
  if (fd < 0) return {};
  if (!send_text(fd, text.substr(0, split))) {
    ::close(fd);
    return {};
  }
  return finish_paused(fd, text.substr(split), pause, began);
}

// Where a save's text is split: its head and the first half of its body.
size_t save_split(const std::string& text, const std::string& body) {
  return text.size() - (body.size() - body.size() / 2);
}

// Sends a save's head and the first half of its body, then, after `pause`,
// the rest.
Paused paused_save(int port, const std::string& host, const std::string& body, Millis pause) {
  const std::string text = save_request(host, body, true);
  return paused_exchange(port, text, save_split(text, body), pause);
}

// A page's request line, then, after `pause`, the rest of its head.
Paused paused_page(int port, const std::string& host, Millis pause) {
  const std::string line = "GET /api/info HTTP/1.1\r\n";
  return paused_exchange(port, line + "Host: " + host + "\r\nConnection: close\r\n\r\n",
                         line.size(), pause);
}

bool answered_ok(const Paused& got) { return got.answer.rfind("HTTP/1.1 200", 0) == 0; }

// What the server promises a request for the pause its client really made:
// within `kept` (the floor, or a request's first second) it is kept,
// answered and run; past it, it may be let go, but cleanly: closed without
// an answer or answered busy, and never run.
void expect_kept_within(const Paused& got, bool ran, Millis kept, const std::string& what) {
  const std::string told = what + ", paused " + std::to_string(got.span.count()) + " ms: " +
                           got.answer.substr(0, 40);
  if (got.span < kept) {
    EXPECT_TRUE(answered_ok(got)) << told;
    EXPECT_TRUE(ran) << told;
    return;
  }
  const bool cut = got.answer.empty() || got.answer.rfind("HTTP/1.1 503", 0) == 0;
  EXPECT_TRUE(answered_ok(got) ? ran : cut && !ran) << told;
}

bool saw_body(const std::vector<ApiRequest>& requests, const std::string& body) {
  return std::any_of(requests.begin(), requests.end(),
                     [&](const ApiRequest& r) { return r.method == "PUT" && r.body == body; });
}

// A burst larger than the cap, queued while every slot waits for the main
// thread, is read as it is taken in: none is let go before its request is
// seen, and each gets its answer.
TEST_F(WebServerTest, NewConnectionsAreReadBeforeAnyMayGiveWay) {
  constexpr size_t kBurst = kMaxConnections + 88;
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ASSERT_EQ(server_.start(port_, &bridge_, false), port_);  // no pump yet
  std::string request = "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n";
  std::vector<int> waiting = open_sent(port_, request + "\r\n", kMaxConnections);
  ASSERT_EQ(waiting.size(), kMaxConnections);
  ASSERT_TRUE(eventually([&] { return server_.waiting() == kMaxConnections; }, Millis(10000)));
  std::vector<int> burst = open_sent(port_, request + "Connection: close\r\n\r\n", kBurst);
  ASSERT_EQ(burst.size(), kBurst);
  start_pump();
  std::vector<std::string> answers = read_until_closed(burst, Millis(30000));
  size_t answered = 0;
  for (const std::string& answer : answers) answered += answer.rfind("HTTP/1.1 200", 0) == 0;
  EXPECT_EQ(answered, kBurst);
  EXPECT_EQ(seen().size(), kMaxConnections + kBurst);
  for (int fd : waiting) ::close(fd);
  for (int fd : burst) ::close(fd);
}

// The shape of a page saving while every other slot sends a byte now and
// then and new connections keep coming: the save, however long it pauses
// within the limits, is not the one that gives way.
TEST_F(WebServerTest, APausedSaveIsAppliedWhileOthersTrickleAndChurn) {
  const Millis pauses[] = {Millis(200), Millis(1000), Millis(3000)};
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ASSERT_EQ(start(), port_);
  std::vector<int> held = open_held(
      port_, "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n", kMaxConnections - 1);
  ASSERT_EQ(held.size(), kMaxConnections - 1);
  {
    Trickler trickler(held, "x", Millis(100));
    Churn churn(port_, Millis(20));
    // The trickles' requests are under way before the save begins its own,
    // which is younger and so not the one to go.
    ASSERT_TRUE(eventually([&] { return trickler.rounds() >= 2; }, Millis(10000)));
    for (Millis pause : pauses) {
      std::string body = "{\"volume\":" + std::to_string(pause.count() / 100) + "}";
      Paused got = paused_save(port_, host_, body, pause);
      EXPECT_TRUE(answered_ok(got)) << pause.count() << " ms: " << got.answer;
      EXPECT_TRUE(saw_body(seen(), body)) << pause.count() << " ms";
    }
  }
  for (int fd : held) ::close(fd);
}

// Under a storm of silent connections, all newer than it, a request whose
// body is on its way outlasts them for its first second. The storm lets
// more go than the newest silent ones that are spared, and is over in a
// small part of that second.
TEST_F(WebServerTest, ABodyOnItsWayOutlastsAStormOfSilentConnections) {
  constexpr size_t kStorm = kMaxConnections + 2 * kSparedSilent;
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ASSERT_EQ(start(), port_);
  const std::string body = R"({"volume":41})";
  int save = connect_to(port_);
  ASSERT_GE(save, 0);
  ASSERT_TRUE(send_text(save, save_request(host_, body.substr(0, 5), true, body.size())));
  std::vector<int> silent;
  for (size_t i = 0; i < kStorm; ++i) {
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    silent.push_back(fd);
  }
  ASSERT_TRUE(send_text(save, body.substr(5)));
  std::string answer = read_until_closed({save}, Millis(10000))[0];
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_TRUE(saw_body(seen(), body));
  ::close(save);
  for (int fd : silent) ::close(fd);
}

// Closes with a reset, so that a crowd of connections leaves no ports
// behind in TIME_WAIT for other tests to trip over.
void close_at_once(int fd) {
  linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}

// What has come on `fd` so far, without waiting for more.
std::string read_available(int fd) {
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The status of each answer in `answers`, in order.
std::vector<int> statuses_of(const std::string& answers) {
  const std::string start = "HTTP/1.1 ";
  std::vector<int> statuses;
  for (size_t at = answers.find(start); at != std::string::npos && at + 12 <= answers.size();
       at = answers.find(start, at + 1)) {
    statuses.push_back(std::stoi(answers.substr(at + start.size(), 3)));
  }
  return statuses;
}

// Every other slot holds a whole save waiting for the main thread and more
// come: a save whose head has been read and whose body follows a moment
// later is not the one let go. It is answered, as is every whole one.
TEST_F(WebServerTest, ASaveWhoseBodyFollowsItsHeadIsKeptWhileEverySlotHoldsAWholeSave) {
  constexpr size_t kMore = 64;
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ASSERT_EQ(server_.start(port_, &bridge_, false), port_);  // no pump yet: every save waits
  const std::string whole = save_request(host_, R"({"brightness":50})", true);
  std::vector<int> others = open_sent(port_, whole, kMaxConnections - 1);
  ASSERT_EQ(others.size(), kMaxConnections - 1);
  ASSERT_TRUE(eventually([&] { return server_.waiting() == others.size(); }, Millis(10000)));

  const std::string body = R"({"volume":41})";
  const auto began = std::chrono::steady_clock::now();
  int save = connect_to(port_);
  ASSERT_GE(save, 0);
  // Asked to say "100 Continue", the server tells when it has read the head.
  std::string head = save_request(host_, "", true, body.size());
  head.insert(head.size() - 2, "Expect: 100-continue\r\n");
  ASSERT_TRUE(send_text(save, head));
  pollfd continued{save, POLLIN, 0};
  ASSERT_EQ(::poll(&continued, 1, 10000), 1);
  ASSERT_EQ(read_available(save).rfind("HTTP/1.1 100", 0), 0u);
  ASSERT_TRUE(send_text(save, body.substr(0, body.size() / 2)));
  std::vector<int> more = open_sent(port_, whole, kMore);
  ASSERT_EQ(more.size(), kMore);
  std::this_thread::sleep_for(Millis(50));  // the client's own pace
  ASSERT_TRUE(send_text(save, body.substr(body.size() / 2)));
  Paused got;
  got.span = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - began);
  start_pump();

  got.answer = read_until_closed({save}, Millis(10000))[0];
  // The save's own waits (the server's "100 Continue", the client's look
  // for it, its pace, the server's read of the rest) may outgrow the first
  // second on a held machine, 400 ms each; it is held to that second as
  // its client really took it.
  expect_kept_within(got, saw_body(seen(), body), kArrivingTime, "a save whose body follows");
  others.insert(others.end(), more.begin(), more.end());
  size_t answered = 0;
  for (const std::string& got : read_until_closed(others, Millis(30000))) {
    answered += got.rfind("HTTP/1.1 200", 0) == 0;
  }
  EXPECT_EQ(answered, others.size());
  ::close(save);
  for (int fd : others) ::close(fd);
}

// Bodies that trickle in on every slot are kept only a while: a page gets
// in long before their requests' own time would have ended them.
TEST_F(WebServerTest, BodiesTricklingOnEverySlotLetAPageInWithinTheirRequestsTime) {
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ConnectionLimits limits;
  ASSERT_EQ(start(false, limits), port_);
  const std::string head = save_request(host_, "{", false, 1000);
  std::vector<int> held = open_sent(port_, head, kMaxConnections);
  ASSERT_EQ(held.size(), kMaxConnections);
  std::string answer;
  auto took = Millis(0);
  {
    // Never silent long enough for the read limit to end them.
    Trickler trickler(held, " ", Millis(500));
    auto began = std::chrono::steady_clock::now();
    answer = raw_exchange(port_, "GET /api/info HTTP/1.1\r\nHost: " + host_ +
                                     "\r\nConnection: close\r\n\r\n",
                          Millis(limits.request_ms));
    took = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - began);
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_LT(took, Millis(limits.request_ms / 2));
  for (int fd : held) close_at_once(fd);
}

// Clients pipelining saves fill every slot, more wait in the backlog behind
// them, and each save takes the main thread a while: a page still gets in
// and is answered while they last, and a save that gave way for it never
// ran.
TEST_F(WebServerTest, APageLoadsWhileEverySlotWaitsBehindPipelinedSaves) {
  constexpr size_t kQueuedBehind = 256;
  constexpr int kPageLoads = 3;
  constexpr int kPatienceS = 5;  // the saves take the main thread a minute and more
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  save_cost_ = Millis(10);
  ASSERT_EQ(start(), port_);
  auto save = [](size_t client, size_t n) {
    return "{\"client\":" + std::to_string(client) + ",\"n\":" + std::to_string(n) + "}";
  };
  std::vector<int> savers;
  for (size_t client = 0; client < kMaxConnections + kQueuedBehind; ++client) {
    std::string pipeline;
    for (size_t n = 0; n < kMaxRequestsPerConnection; ++n) {
      pipeline += save_request(host_, save(client, n), false);
    }
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_text(fd, pipeline));
    savers.push_back(fd);
  }
  httplib::Client page("127.0.0.1", port_);  // a fresh connection for each request
  page.set_read_timeout(kPatienceS);
  for (int load = 0; load < kPageLoads; ++load) {
    for (const char* path : {"/", "/api/settings"}) {
      auto result = page.Get(path, httplib::Headers{{"Host", host_}});
      EXPECT_EQ(result ? result->status : 0, 200) << "load " << load << " " << path;
    }
  }
  // The answers first: a save that runs after them is not among them.
  std::vector<std::vector<int>> statuses;
  for (int fd : savers) statuses.push_back(statuses_of(read_available(fd)));
  std::set<std::string> ran;
  for (const ApiRequest& request : seen()) ran.insert(request.body);
  for (size_t client = 0; client < savers.size(); ++client) {
    for (size_t n = 0; n < statuses[client].size(); ++n) {
      EXPECT_EQ(ran.count(save(client, n)), statuses[client][n] == 200 ? 1u : 0u)
          << save(client, n) << " answered " << statuses[client][n];
    }
    close_at_once(savers[client]);
  }
}

// Connections that each sent a save's head and send its body a byte now
// and then, with new ones coming at a steady pace; counts those the server
// ends.
class BodyTricklers {
 public:
  BodyTricklers(int port, const std::string& head, std::vector<int> held, Millis new_every)
      : fds_(std::move(held)), thread_([this, port, head, new_every] {
          auto next_new = std::chrono::steady_clock::now();
          auto next_byte = next_new + kByteEvery;
          while (running_) {
            auto now = std::chrono::steady_clock::now();
            if (now >= next_new) {
              int fd = connect_to(port);
              if (fd >= 0 && send_text(fd, head)) fds_.push_back(fd);
              next_new += new_every;
            }
            if (now >= next_byte) {
              for (int fd : fds_) send_text(fd, "1");
              next_byte += kByteEvery;
            }
            watch_for_ends();
          }
        }) {}
  ~BodyTricklers() {
    running_ = false;
    thread_.join();
    for (int fd : fds_) close_at_once(fd);
  }
  size_t ended() const { return ended_; }

 private:
  static constexpr Millis kByteEvery = Millis(1000);

  void watch_for_ends() {
    std::vector<pollfd> entries;
    for (int fd : fds_) entries.push_back({fd, POLLIN, 0});
    if (::poll(entries.data(), entries.size(), 1) <= 0) return;
    std::vector<int> open;
    char buffer[512];
    for (const pollfd& entry : entries) {
      if (entry.revents != 0 && ::recv(entry.fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
        ::close(entry.fd);
        ++ended_;
      } else {
        open.push_back(entry.fd);
      }
    }
    fds_ = std::move(open);
  }

  std::atomic<bool> running_{true};
  std::atomic<size_t> ended_{0};
  std::vector<int> fds_;
  std::thread thread_;
};

// Every slot holds a save whose body trickles in, and new ones keep coming
// and wait in the room: a page's connection, taken in among them, is not
// the one let go for them, whether it was taken in before it sent anything
// or its head comes in two parts, while more are taken in after it.
TEST_F(WebServerTest, AJustAcceptedConnectionOutlastsBodyTrickles) {
  constexpr int kPageLoads = 3;
  constexpr size_t kTakenInMeanwhile = 16;  // connections taken in after the page's
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ASSERT_EQ(start(), port_);
  const std::string head = save_request(host_, "{", false, 1000);
  std::vector<int> held = open_sent(port_, head, kMaxConnections);
  ASSERT_EQ(held.size(), kMaxConnections);
  BodyTricklers tricklers(port_, head, std::move(held), Millis(5));
  const std::string line = "GET /api/info HTTP/1.1\r\n";
  const std::string rest = "Host: " + host_ + "\r\nConnection: close\r\n\r\n";
  struct Way {
    const char* name;
    std::string first;  // sent at once; the rest once others were let go
  };
  const Way ways[] = {{"silent at first", ""}, {"its request line first", line}};
  for (const Way& way : ways) {
    for (int load = 0; load < kPageLoads; ++load) {
      int page = connect_to(port_);
      ASSERT_GE(page, 0);
      const size_t in_room_before = server_.in_room();
      ASSERT_TRUE(send_text(page, way.first));
      ASSERT_TRUE(eventually(
          [&] { return server_.in_room() >= in_room_before + kTakenInMeanwhile; }, Millis(10000)));
      std::string answer;
      if (send_text(page, way.first.empty() ? line + rest : rest)) {
        answer = read_until_closed({page}, Millis(10000))[0];
      }
      ::close(page);
      EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << way.name << ", load " << load << ": "
                                                    << answer;
    }
  }
}

// `count` connections that each send `opener` and then a byte every
// `byte_every`, each replaced the moment the server ends it, until
// destroyed.
class ReconnectingCrowd {
 public:
  ReconnectingCrowd(int port, const std::string& opener, int count, Millis byte_every)
      : thread_([this, port, opener, count, byte_every] {
          Crowd crowd(port, opener);
          Crowd no_newcomers(port, opener);
          for (int i = 0; i < count; ++i) crowd.open(true);
          Trickle trickle(crowd, no_newcomers, byte_every, 0);
          while (running_) {
            crowd.step(Millis(1));
            trickle.step();
            ended_ = crowd.ended();
            shortest_life_ = crowd.shortest_life();
          }
        }) {}
  ~ReconnectingCrowd() {
    running_ = false;
    thread_.join();
  }
  long ended() const { return ended_; }
  // The shortest time from opening one to seeing the server end it.
  Millis shortest_life() const { return shortest_life_; }

 private:
  std::atomic<bool> running_{true};
  std::atomic<long> ended_{0};
  std::atomic<Millis> shortest_life_{Millis::max()};
  std::thread thread_;
};

// A crowd larger than the slots and the room, each sending a save's head
// and a byte of its body every 100 ms and replaced the moment the server
// ends it, looks just like a page's request at that age: a page whose head
// comes in two parts and saves whose bodies follow their heads a moment
// later are answered all the same, and none of the crowd is let go within
// 100 ms of its opening. A smaller cap and room turn over as fast as full
// ones do in a faster build. The client's pause on a busy machine may
// outgrow the floor; the server is held to what it promises for the pause
// the client really made.
TEST_F(WebServerTest, ARequestBegunOutlastsACrowdThatReconnectsAtOnce) {
  ConnectionLimits limits;
  limits.max_connections = 2 * kSparedArriving;
  limits.max_waiting = kSparedArriving;
  const int crowd_size = static_cast<int>(limits.max_connections + limits.max_waiting) + 8;
  const long turned_over = 4 * static_cast<long>(limits.max_connections);
  const Millis pauses[] = {Millis(10), Millis(50), Millis(50)};
  ASSERT_EQ(start(false, limits), port_);
  ReconnectingCrowd crowd(port_, save_request(host_, "{", false, 1000), crowd_size, Millis(100));
  ASSERT_TRUE(eventually([&] { return crowd.ended() >= turned_over; }, Millis(30000)));
  for (size_t i = 0; i < std::size(pauses); ++i) {
    const Millis pause = pauses[i];
    const Paused page = paused_page(port_, host_, pause);
    expect_kept_within(page, answered_ok(page), kFloorTime, "a page");
    const std::string body = "{\"volume\":" + std::to_string(50 + i) + "}";
    const Paused save = paused_save(port_, host_, body, pause);
    expect_kept_within(save, saw_body(seen(), body), kFloorTime, "a save");
  }
  EXPECT_GE(crowd.shortest_life(), kFloorTime);
}

// Crowds larger than the slots, each connection replaced the moment the
// server ends it, wait in the room: a page's requests, whole, are taken in
// and answered ahead of them, the second on the connection kept alive for
// the first, before the crowd has lost a fraction of those beyond the
// slots (a server that left them in the system's queue ends every one of
// them ahead of the page); and a page or save whose parts come 200 ms
// apart, past any floor, is not let go for connections still arriving.
TEST_F(WebServerTest, PastTheSlotsACrowdWaitsInTheRoomAndAPageGoesAhead) {
  constexpr int kCrowd = 600;
  const Millis kPause(200);
  if (!raise_descriptor_limit(4 * kCrowd)) GTEST_SKIP() << "too few descriptors";
  ConnectionLimits limits;
  limits.max_connections = 2 * kSparedArriving;
  const size_t beyond = kCrowd - limits.max_connections;
  struct Shape {
    const char* name;
    std::string opener;
    Millis byte_every;
  };
  const Shape shapes[] = {
      {"a byte, then nothing", "P", Millis(std::chrono::hours(1))},
      {"bodies trickling", save_request(host_, "{", false, 1000), Millis(100)},
  };
  ASSERT_EQ(start(false, limits), port_);
  ASSERT_GE(server_.room_capacity(), beyond);
  for (size_t i = 0; i < std::size(shapes); ++i) {
    const Shape& shape = shapes[i];
    ReconnectingCrowd crowd(port_, shape.opener, kCrowd, shape.byte_every);
    ASSERT_TRUE(eventually([&] { return server_.in_room() >= beyond; }, Millis(30000)))
        << shape.name;
    const long ended_before = crowd.ended();
    httplib::Client page("127.0.0.1", port_);
    page.set_keep_alive(true);
    for (const char* path : {"/", "/api/settings"}) {
      auto result = page.Get(path, httplib::Headers{{"Host", host_}});
      EXPECT_EQ(result ? result->status : 0, 200) << shape.name << " " << path;
    }
    EXPECT_LT(crowd.ended() - ended_before, static_cast<long>(beyond / 2)) << shape.name;
    const Paused split_page = paused_page(port_, host_, kPause);
    EXPECT_TRUE(answered_ok(split_page)) << shape.name << ": " << split_page.answer;
    const std::string body = "{\"volume\":" + std::to_string(60 + i) + "}";
    const Paused split_save = paused_save(port_, host_, body, kPause);
    EXPECT_TRUE(answered_ok(split_save)) << shape.name << ": " << split_save.answer;
    EXPECT_TRUE(saw_body(seen(), body)) << shape.name;
  }
}

// A save begun before a crowd's requests, pausing within its body as a page
// does, is kept and answered while the crowd turns the room over; where its
// pause outgrew the floor on a busy machine, it may go, but cleanly.
TEST_F(WebServerTest, ASaveBegunBeforeACrowdIsKeptThroughItsPause) {
  const Millis pauses[] = {Millis(50), Millis(70), Millis(90)};
  ConnectionLimits limits;
  limits.max_connections = 2 * kSparedArriving;
  limits.max_waiting = kSparedArriving;
  const int crowd_size = static_cast<int>(limits.max_connections + limits.max_waiting) + 64;
  ASSERT_EQ(start(false, limits), port_);
  for (size_t i = 0; i < std::size(pauses); ++i) {
    const std::string body = "{\"volume\":" + std::to_string(70 + i) + "}";
    const std::string text = save_request(host_, body, true);
    const size_t split = save_split(text, body);
    const auto began = std::chrono::steady_clock::now();
    const int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_text(fd, text.substr(0, split)));
    Paused got;
    {
      ReconnectingCrowd crowd(port_, save_request(host_, "{", false, 1000), crowd_size,
                              Millis(100));
      got = finish_paused(fd, text.substr(split), pauses[i], began);
    }
    expect_kept_within(got, saw_body(seen(), body), kFloorTime, "a save begun first");
  }
}

TEST_F(WebServerTest, TricklingEndsWithinThePhasesTotal) {
  ConnectionLimits limits;
  limits.request_ms = 300;
  ASSERT_EQ(start(false, limits), port_);
  // From the first request's answer: the request's 300 ms or the linger's
  // 2 s, then two of the client's sends to see the close; and the waits a
  // held machine stretches, 400 ms each: the main thread's turn and the
  // answer (the first only), the server's look at the deadline, the two
  // sends. That is 2.5 s and 3.8 s; each bound stays below the 5 s after
  // which a wrong server would end it by another phase's limit (blank lines
  // kept as the keep-alive), and below never.
  const Millis bounds[] = {Millis(4000), Millis(4500)};
  const std::vector<Holding> cases = holdings(host_);
  for (size_t i = 0; i < cases.size(); ++i) {
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_text(fd, cases[i].opener));
    Millis took = trickle_until_closed(fd, cases[i].trickle, Millis(100), Millis(8000));
    ::close(fd);
    EXPECT_LT(took, bounds[i]) << cases[i].name;
  }
}

// With the request's own time longer than the linger's, the linger that
// follows a refusal still ends in its 2 s, not at a phase's earlier time.
TEST_F(WebServerTest, TheLingerEndsInItsOwnTimeAfterLongerPhases) {
  ASSERT_EQ(start(), port_);
  const Holding refused = holdings(host_)[1];
  int fd = connect_to(port_);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_text(fd, refused.opener));
  Millis took = trickle_until_closed(fd, refused.trickle, Millis(100), Millis(8000));
  ::close(fd);
  // The linger's 2 s, two sends and four waits a held machine stretches, as
  // above: 3.8 s; the request's 10 s would be caught at the trickle's 8 s.
  EXPECT_LT(took, Millis(4500));
}

// A full server has nothing to do until a client does something.
TEST_F(WebServerTest, TheServerThreadRestsWithMoreConnectionsThanSlots) {
  constexpr size_t kOverTheCap = 8;
  constexpr double kMaxCpuShare = 0.25;  // a spinning thread takes about 1
  if (!raise_descriptor_limit(kDescriptorsAtTheCap)) GTEST_SKIP() << "too few descriptors";
  ASSERT_EQ(server_.start(port_, &bridge_, false), port_);  // nothing is asked: no pump
  std::vector<int> open;
  for (size_t i = 0; i < kMaxConnections + kOverTheCap; ++i) {
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    open.push_back(fd);
  }
  std::this_thread::sleep_for(Millis(200));  // all accepted
  long before = thread_cpu_ticks("quillop-web");
  ASSERT_GE(before, 0);
  auto began = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(Millis(1000));
  long used = thread_cpu_ticks("quillop-web") - before;
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began;
  double share = static_cast<double>(used) / static_cast<double>(::sysconf(_SC_CLK_TCK)) /
                 wall.count();
  EXPECT_LT(share, kMaxCpuShare);
  for (int fd : open) ::close(fd);
}

// Answers left unread are held up to a total; past it the client that has
// taken nothing for longest is cut off, and the newest answer goes out.
TEST_F(WebServerTest, UnreadAnswersGiveWayOldestFirst) {
  // A socket takes a few MiB of an answer nobody reads; what is left of
  // any one answer is more than the server may hold.
  constexpr size_t kAnswerBytes = 16u << 20;
  constexpr size_t kReaders = 3;
  ConnectionLimits limits;
  limits.max_unread_bytes = kAnswerBytes / 2;
  answer_.body = std::string(kAnswerBytes, 'a');
  ASSERT_EQ(start(false, limits), port_);
  std::string request = "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
  std::vector<int> readers;
  for (size_t i = 0; i < kReaders; ++i) {
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_text(fd, request));
    readers.push_back(fd);
    // Its answer's first bytes arriving show it queued, so the answers are
    // queued in the readers' order however slow the machine is.
    pollfd answer{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&answer, 1, 30000), 1);
  }
  std::vector<size_t> got;
  for (int fd : readers) {
    got.push_back(read_answer(fd, Millis(30000)).size());
    ::close(fd);
  }
  EXPECT_LT(got[0], kAnswerBytes);
  EXPECT_LT(got[1], kAnswerBytes);
  EXPECT_GT(got[2], kAnswerBytes);  // its head and the whole body
}

// The one slot stays with a request the main thread never takes, one
// pipelined behind another: whole requests in the room meanwhile get the
// busy answer a slot gives, once they have waited a request's time there,
// never a close without an answer.
TEST_F(WebServerTest, AWholeRequestThatFindsNoSlotInTimeIsAnsweredBusy) {
  ConnectionLimits limits;
  limits.max_connections = 1;
  ASSERT_EQ(server_.start(port_, &bridge_, false, limits), port_);  // nobody pumps
  const std::string get = "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
  const int slot = connect_to(port_);
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(send_text(slot, get + get));
  ASSERT_TRUE(eventually([&] { return bridge_.queued() == 1; }, Millis(10000)));
  struct Case {
    const char* name;
    std::string request;
    bool has_body;
  };
  const Case cases[] = {
      {"a GET", get, true},
      {"a HEAD", "HEAD /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n", false},
      {"a save whose body waits unread", save_request(host_, std::string(60000, ' '), false),
       true},
  };
  std::vector<int> waiting;
  const auto sent = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    waiting.push_back(connect_to(port_));
    ASSERT_GE(waiting.back(), 0);
    ASSERT_TRUE(send_text(waiting.back(), c.request)) << c.name;
  }
  const std::vector<std::string> answers = read_until_closed(waiting, Millis(60000));
  const auto took = std::chrono::steady_clock::now() - sent;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string& answer = answers[i];
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << cases[i].name << ": " << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << cases[i].name;
    EXPECT_EQ(answer.ends_with("{\"error\":\"busy\"}"), cases[i].has_body)
        << cases[i].name << ": " << answer;
    ::close(waiting[i]);
  }
  EXPECT_GE(took, Millis(kGatewayTimeoutMs));
  ::close(slot);
}

TEST_F(WebServerTest, StopAnswersAWaitingRequestBusyAtOnce) {
  // Nobody pumps: the request waits for a main thread that never comes.
  port_ = server_.start(port_, &bridge_, false);
  ASSERT_NE(port_, 0);
  int fd = connect_to(port_);
  std::string request = "GET /api/info HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  for (int i = 0; i < 500 && bridge_.queued() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(bridge_.queued(), 1u);
  server_.stop();
  EXPECT_EQ(bridge_.queued(), 0u);
  char buffer[512] = {};
  ssize_t got = ::recv(fd, buffer, sizeof buffer - 1, 0);
  ::close(fd);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer).rfind("HTTP/1.1 503", 0), 0u) << buffer;
}

}  // namespace
}  // namespace tavik

// Transports against peers that attack them: each test ends with a clear
// error word, with the peer's bytes bounded, and within a short time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_curl.h"
#include "hostile_server.h"
#include "platform/curl_support.h"
#include "platform/http_client_limits.h"
#include "platform/transports.h"

namespace sim {
namespace {

using testing::HostileServer;
using Peer = HostileServer::Peer;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kPeerBudget = 64u * 1024 * 1024;
constexpr uint64_t kSmallHeaderCap = 64 * 1024;

struct CollectSink : vormelind::CalSink {
  uint64_t bytes = 0;
  bool refuse = false;
  bool write(const char*, size_t length) override {
    bytes += length;
    return !refuse;
  }
};

vormelind::CalHttpResult calendar_request(const std::string& url, uint64_t max_bytes, CollectSink& sink,
                                          const std::string& token = "") {
  vormelind::CalHttpRequest request;
  request.url = url;
  request.token = token;
  request.max_bytes = max_bytes;
  vormelind::CalHttpResult result;
  EXPECT_TRUE(calendar_transport().start(request, &sink));
  EXPECT_TRUE(testing::wait_result(calendar_transport(), result));
  return result;
}

// Small limits for the built-in client, restored afterwards.
class HostilePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    HttpClientLimits& limits = http_client_limits();
    saved_ = {limits.max_header_bytes.load(), limits.ha_total_ms.load(), limits.calendar_total_ms.load()};
    limits.max_header_bytes = kSmallHeaderCap;
    limits.ha_total_ms = 10000;
    limits.calendar_total_ms = 10000;
  }
  void TearDown() override {
    HttpClientLimits& limits = http_client_limits();
    limits.max_header_bytes = saved_.header;
    limits.ha_total_ms = saved_.ha;
    limits.calendar_total_ms = saved_.calendar;
  }

  static std::string ha(const std::string& url, const std::string& method = "GET", std::string body = "") {
    vormelind::HaHttpRequest request;
    request.method = method;
    request.url = url;
    request.body = std::move(body);
    request.max_bytes = 100000;
    vormelind::HaHttpResult result;
    EXPECT_TRUE(ha_transport().start(request));
    EXPECT_TRUE(testing::wait_result(ha_transport(), result));
    EXPECT_EQ(result.status, 0);
    return result.error;
  }

 private:
  struct {
    uint64_t header;
    uint32_t ha;
    uint32_t calendar;
  } saved_{};
};

void flood_header_lines(Peer& peer) {
  peer.drain(200);
  peer.send_some("HTTP/1.1 200 OK\r\n");
  const std::string line = "X-Flood: " + std::string(1000, 'f') + "\r\n";
  while (peer.send_some(line)) {
  }
}

void flood_one_header_line(Peer& peer) {
  peer.drain(200);
  peer.send_some("HTTP/1.1 200 OK\r\nX-Endless: ");
  const std::string more(4096, 'e');
  while (peer.send_some(more)) {
  }
}

TEST_F(HostilePeer, EndlessHeadersEndTheRequestWithNetwork) {
  for (auto behave : {flood_header_lines, flood_one_header_line}) {
    HostileServer peer(behave, kPeerBudget);
    const auto began = Clock::now();
    EXPECT_EQ(ha(peer.url("/api/")), "network");
    CollectSink sink;
    vormelind::CalHttpResult result = calendar_request(peer.url("/api/calendars/x"), 100000, sink, "token");
    EXPECT_EQ(result.error, "network");
    EXPECT_EQ(sink.bytes, 0u);
    // Two requests, each cut off after a few hundred kilobytes at most. One
    // not cut at the cap would run to its deadline; the peer's own waits for
    // a client that stopped reading, stretched by a held machine, stay below.
    EXPECT_LT(peer.bytes_sent(), 16u * 1024 * 1024);
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(http_client_limits().ha_total_ms.load()));
  }
}

// The total deadline of the slow peers' requests, and how long the peer is
// silent before it begins to answer, within the deadline. A deadline counted
// from the answer's first byte (for a body, from its head's end) instead of
// the request's start would end no sooner than their sum. The caller's time
// sums four waits a held machine stretches, 400 ms each: the worker's start,
// the watch's look at the deadline, the read's return after the stop, and
// the caller's poll for the result. The silence leaves them 2 s below the
// sum, which the bound still catches.
constexpr uint32_t kSlowDeadlineMs = 2500;
constexpr uint32_t kAnswerAfterMs = 2000;

void trickle_headers(Peer& peer) {
  peer.drain(kAnswerAfterMs);
  peer.send_some("HTTP/1.1 200 OK\r\n");
  while (peer.send_some("X")) peer.pause_ms(200);
}

void trickle_body(Peer& peer) {
  peer.drain(kAnswerAfterMs);
  peer.send_some("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
  while (peer.send_some("{")) peer.pause_ms(200);
}

// The caller has its answer at the deadline, not from a deadline counted
// from the answer: timed from just before the request began to when the
// caller got its result.
void expect_gave_up_at_deadline(const char* what, Clock::time_point asked) {
  const auto took = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
  const uint32_t counted_from_the_answer = kSlowDeadlineMs + kAnswerAfterMs;
  std::printf("time: %s gave up after %u ms, allowed %u to below %u ms\n", what, took,
              kSlowDeadlineMs, counted_from_the_answer);
  EXPECT_GE(took, kSlowDeadlineMs) << what;
  EXPECT_LT(took, counted_from_the_answer) << what;
}

TEST_F(HostilePeer, SlowPeerMeetsTheTotalDeadline) {
  http_client_limits().ha_total_ms = kSlowDeadlineMs;
  http_client_limits().calendar_total_ms = kSlowDeadlineMs;
  for (auto behave : {trickle_headers, trickle_body}) {
    HostileServer peer(behave, kPeerBudget);
    const auto began = Clock::now();
    // Without the deadline the peer would trickle on for days; the outer
    // bounds catch only that.
    EXPECT_EQ(ha(peer.url("/api/")), "timeout");
    expect_gave_up_at_deadline("Home Assistant request", began);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(10));
    CollectSink sink;
    const auto calendar_began = Clock::now();
    EXPECT_EQ(calendar_request(peer.url("/api/calendars/x"), 100000, sink, "token").error, "timeout");
    expect_gave_up_at_deadline("calendar request", calendar_began);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(20));
  }
}

void close_early(Peer& peer) {
  char first[64];
  ::recv(peer.fd, first, sizeof first, 0);
  linger reset{1, 0};  // a reset instead of an orderly close
  setsockopt(peer.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

TEST_F(HostilePeer, PeerClosingDuringALargePostFailsTheRequestOnly) {
  struct sigaction current {};
  sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  HostileServer peer(close_early, kPeerBudget);
  const std::string body = "{\"data\":\"" + std::string(1024 * 1024, 'p') + "\"}";
  for (int round = 0; round < 5; ++round) {
    // A write or read failure, by the moment the reset arrives.
    EXPECT_THAT(ha(peer.url("/api/services/x/y"), "POST", body), ::testing::AnyOf("network", "timeout")) << round;
  }
}

// Through the real curl: bodies without a length, cut off at the limit.
class HostileCurlPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("curl --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs curl";
    setenv("NO_PROXY", "127.0.0.1", 1);
    char pattern[] = "/tmp/quillop-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    saved_dir_ = sim_options().data_dir;
    sim_options().data_dir = root_;
  }
  void TearDown() override {
    if (root_.empty()) return;
    sim_options().data_dir = saved_dir_;
    std::filesystem::remove_all(root_);
  }
  bool data_folder_empty() const { return std::filesystem::is_empty(root_); }

  std::string root_;
  std::string saved_dir_;
};

void endless_chunked_body(Peer& peer) {
  peer.drain(200);
  peer.send_some("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
  while (peer.send_some(chunk)) {
  }
}

TEST_F(HostileCurlPeer, EndlessChunkedBodyIsCutAtTheLimit) {
  HostileServer peer(endless_chunked_body, kPeerBudget);
  const auto began = Clock::now();
  vormelind::HttpRequest request;
  request.url = peer.url("/weather");
  request.user_agent = "test";
  vormelind::HttpResult weather;
  ASSERT_TRUE(weather_fetcher().start(request));
  ASSERT_TRUE(testing::wait_result(weather_fetcher(), weather));
  EXPECT_EQ(weather.status, 0);
  EXPECT_EQ(weather.error, "too_large");
  EXPECT_TRUE(weather.body.empty());
  EXPECT_TRUE(data_folder_empty());

  CollectSink sink;
  vormelind::CalHttpResult result = calendar_request(peer.url("/a.ics"), 100000, sink);
  EXPECT_EQ(result.error, "too_large");
  EXPECT_LE(sink.bytes, 100000u);
  EXPECT_TRUE(data_folder_empty());

  // The weather limit of 8 MB plus what sits in buffers; never the budget.
  EXPECT_LT(peer.bytes_sent(), 32u * 1024 * 1024);
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(10));
}

TEST_F(HostileCurlPeer, RefusingSinkEndsCurlAtOnce) {
  HostileServer peer(endless_chunked_body, kPeerBudget);
  const auto began = Clock::now();
  CollectSink sink;
  sink.refuse = true;
  vormelind::CalHttpResult result = calendar_request(peer.url("/a.ics"), 1u << 30, sink);
  EXPECT_EQ(result.error, "aborted");
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(sink.bytes, 8192u);
  EXPECT_LT(peer.bytes_sent(), 16u * 1024 * 1024);
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(5));
  EXPECT_TRUE(data_folder_empty());
}

}  // namespace
}  // namespace sim

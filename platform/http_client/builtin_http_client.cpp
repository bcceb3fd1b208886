/*
 * Sends Home Assistant and calendar requests over plain http with cpp-httplib and hands both
 * functions out as one table through a C symbol. Each splits the address, prepares a client and a
 * request, and creates an HttpRequestGuard just before the send. The response handler tells the
 * guard that the headers are over, the content receiver limits the body, and finish() must come
 * before the verdict is used. The calendar path also follows redirects itself, with a new client
 * and guard for each hop but one deadline and one body count. Failures are reported as a word in
 * result.error.
 */
#include <httplib.h>

#include <chrono>
#include <string>
#include <utility>

#include "platform/builtin_http.h"
#include "platform/http_address.h"
#include "platform/http_client/http_client_guard.h"

namespace sim {
namespace {

using vormelind::CalHttpRequest;
using vormelind::CalHttpResult;
using vormelind::CalSink;
using vormelind::HaHttpRequest;
using vormelind::HaHttpResult;

constexpr time_t kHaConnectTimeoutS = 5;
constexpr time_t kHaReadTimeoutS = 10;
constexpr time_t kHaWriteTimeoutS = 5;
constexpr time_t kCalendarConnectTimeoutS = 5;
constexpr time_t kCalendarReadTimeoutS = 15;

bool is_post(const HaHttpRequest& request) { return request.method == "POST"; }

// A request with on_ok set asks for a picture, any other for JSON.
const char* accept_value(const HaHttpRequest& request) {
  return request.on_ok != nullptr ? "image/jpeg, image/png" : "application/json";
}

// Plain http only; the body is limited while it arrives.
void ha_request(const HaHttpRequest& request, const HttpClientLimits& limits, HaHttpResult& result) {
  HttpAddress address;
  if (!split_http_address(request.url, address)) {
    result.error = "network";
    return;
  }
  httplib::Client client(address.host, address.port);
  client.set_connection_timeout(kHaConnectTimeoutS);
  client.set_read_timeout(kHaReadTimeoutS);
  client.set_write_timeout(kHaWriteTimeoutS);
  client.set_follow_location(false);

  httplib::Request http;
  http.method = is_post(request) ? "POST" : "GET";
  http.path = address.path;
  http.set_header("Accept", accept_value(request));
  if (!request.token.empty()) http.set_header("Authorization", "Bearer " + request.token);
  if (is_post(request)) {
    http.set_header("Content-Type", "application/json");
    http.body = request.body;
  }
  std::string body;
  bool too_large = false;
  http.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
    // Checked before the append, so the body never exceeds the limit: with max_bytes 1000 and 900
    // held, 100 more bytes pass and 101 end the transfer.
    if (body.size() + length > request.max_bytes) {
      too_large = true;
      return false;
    }
    body.append(data, length);
    return true;
  };
  const auto began = std::chrono::steady_clock::now();
  const auto deadline = began + std::chrono::milliseconds(limits.ha_total_ms.load());
  // Declared after the client and so destroyed before it: the guard's thread, which may call
  // stop() on the client, is joined while the client still exists.
  HttpRequestGuard guard(client, deadline, limits.max_header_bytes.load());
  http.response_handler = [&guard](const httplib::Response&) {
    guard.headers_done();
    return true;
  };
  httplib::Result answer = client.send(http);
  HttpRequestGuard::Verdict verdict = guard.finish();
  // Tested first, because refusing a chunk also makes send fail and would otherwise be reported as
  // "network".
  if (too_large) {
    result.error = "too_large";
  } else if (answer) {
    result.status = answer->status;
    // Moved only on success, so a partly received body never reaches the caller.
    result.body = std::move(body);
  } else {
    result.error = http_client_error_word(answer.error(), verdict,
                                          guard.elapsed() >= std::chrono::seconds(kHaReadTimeoutS));
  }
}

constexpr int kMaxRedirects = CPPHTTPLIB_REDIRECT_MAX_COUNT;

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The next path when a redirect stays on the same scheme, host and port; a
// token is never carried anywhere else.
bool same_origin_target(const HttpAddress& current, const std::string& location, std::string& path) {
  if (location.empty()) return false;
  if (location[0] == '/') {
    // "//host/x" begins with a slash but names another host, so it is not taken as a path.
    if (location.size() > 1 && location[1] == '/') return false;
    path = location;
    return true;
  }
  HttpAddress next;
  if (!split_http_address(location, next) || !same_origin(current, next)) return false;
  path = next.path;
  return true;
}

// Counts and limits the body, passes it to the sink.
struct BodyGate {
  const CalHttpRequest& request;
  CalSink* sink;
  CalHttpResult& result;
  bool too_large = false;
  bool aborted = false;

  bool pass(const char* data, size_t length) {
    if (result.bytes + length > request.max_bytes) {
      too_large = true;
      return false;
    }
    result.bytes += length;
    // The bytes are counted before the write, so result.bytes includes a chunk that the sink
    // refused.
    if (!sink->write(data, length)) aborted = true;
    return !aborted;
  }
};

// Plain http with a token (Home Assistant calendars).
void calendar_request(const CalHttpRequest& request, CalSink* sink, const HttpClientLimits& limits,
                      CalHttpResult& result) {
  HttpAddress address;
  if (!split_http_address(request.url, address)) {
    result.error = "network";
    return;
  }
  BodyGate gate{request, sink, result};
  // One deadline for the request, redirects included.
  const auto began = std::chrono::steady_clock::now();
  const auto deadline = began + std::chrono::milliseconds(limits.calendar_total_ms.load());
  for (int hop = 0;; ++hop) {
    httplib::Client client(address.host, address.port);
    client.set_connection_timeout(kCalendarConnectTimeoutS);
    client.set_read_timeout(kCalendarReadTimeoutS);
    client.set_follow_location(false);  // followed below, on the same origin only
    httplib::Request http;
    http.method = "GET";
    http.path = address.path;
    http.set_header("Authorization", "Bearer " + request.token);
    http.set_header("Accept", "application/json");

    int answered = 0;
    std::string next_path;
    bool too_many_redirects = false;
    HttpRequestGuard guard(client, deadline, limits.max_header_bytes.load());
    http.response_handler = [&](const httplib::Response& response) {
      guard.headers_done();
      answered = response.status;
      if (!is_redirect(response.status)) return true;
      // A redirect that may not be followed is treated as the final answer: its body goes to the
      // sink and its status to the result.
      if (!same_origin_target(address, response.get_header_value("Location"), next_path)) return true;
      too_many_redirects = hop >= kMaxRedirects;
      // Ends the send before the redirect's body is read, so none of it reaches the sink. The send
      // then reports an error, which is why next_path is looked at before the answer.
      return false;
    };
    http.content_receiver = [&gate](const char* data, size_t length, uint64_t, uint64_t) {
      return gate.pass(data, length);
    };
    httplib::Result answer = client.send(http);
    HttpRequestGuard::Verdict verdict = guard.finish();
    if (!next_path.empty() && !too_many_redirects) {
      // Only the path changes between hops; host and port stay, so the token goes to the same
      // origin each time.
      address.path = next_path;
      continue;
    }
    if (answer) {
      result.status = answer->status;
    } else if (gate.too_large) {
      result.error = "too_large";
    } else if (gate.aborted) {
      // A failed send carries no response, so the status comes from the one noted in the response
      // handler.
      result.status = answered;
      result.error = "aborted";
    } else {
      // Measured from this hop's guard, not from the first request: a read error after 3 s is
      // "network", after 15 s "timeout".
      const bool lasted_read_timeout = guard.elapsed() >= std::chrono::seconds(kCalendarReadTimeoutS);
      result.error = too_many_redirects
                         ? "network"
                         : http_client_error_word(answer.error(), verdict, lasted_read_timeout);
    }
    return;
  }
}

constexpr BuiltinHttp kBuiltinHttp{ha_request, calendar_request};

}  // namespace
}  // namespace sim

extern "C" __attribute__((visibility("default"))) const sim::BuiltinHttp* quillop_builtin_http() {
  return &sim::kBuiltinHttp;
}

#include <httplib.h>

#include <chrono>
#include <string>

#include "core/platform_services.h"
#include "platform/curl_support.h"
#include "platform/http_address.h"
#include "platform/http_client_guard.h"
#include "platform/private_file.h"
#include "platform/transport_frame.h"
#include "platform/transports.h"

namespace sim {
namespace {

using vormelind::CalHttpRequest;
using vormelind::CalHttpResult;
using vormelind::CalSink;

constexpr time_t kConnectTimeoutS = 5;
constexpr time_t kReadTimeoutS = 15;
constexpr int kMaxRedirects = CPPHTTPLIB_REDIRECT_MAX_COUNT;
constexpr const char* kUserAgent = "Quillop/0.3.0 (desk vormelind; calendar)";

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The next path when a redirect stays on the same scheme, host and port; a
// token is never carried anywhere else.
bool same_origin_target(const HttpAddress& current, const std::string& location, std::string& path) {
  if (location.empty()) return false;
  if (location[0] == '/') {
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
    if (!sink->write(data, length)) aborted = true;
    return !aborted;
  }
};

// Plain http with a token (Home Assistant calendars).
void calendar_with_httplib(const CalHttpRequest& request, CalSink* sink, CalHttpResult& result) {
  HttpAddress address;
  if (!split_http_address(request.url, address)) {
    result.error = "network";
    return;
  }
  BodyGate gate{request, sink, result};
  // One deadline for the request, redirects included.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(http_client_limits().calendar_total_ms.load());
  for (int hop = 0;; ++hop) {
    httplib::Client client(address.host, address.port);
    client.set_connection_timeout(kConnectTimeoutS);
    client.set_read_timeout(kReadTimeoutS);
    client.set_follow_location(false);  // followed below, on the same origin only
    httplib::Request http;
    http.method = "GET";
    http.path = address.path;
    http.set_header("Authorization", "Bearer " + request.token);
    http.set_header("Accept", "application/json");

    int answered = 0;
    std::string next_path;
    bool too_many_redirects = false;
    HttpRequestGuard guard(client, deadline);
    http.response_handler = [&](const httplib::Response& response) {
      guard.headers_done();
      answered = response.status;
      if (!is_redirect(response.status)) return true;
      if (!same_origin_target(address, response.get_header_value("Location"), next_path)) return true;
      too_many_redirects = hop >= kMaxRedirects;
      return false;
    };
    http.content_receiver = [&gate](const char* data, size_t length, uint64_t, uint64_t) {
      return gate.pass(data, length);
    };
    httplib::Result answer = client.send(http);
    HttpRequestGuard::Verdict verdict = guard.finish();
    if (!next_path.empty() && !too_many_redirects) {
      address.path = next_path;
      continue;
    }
    if (answer) {
      result.status = answer->status;
    } else if (gate.too_large) {
      result.error = "too_large";
    } else if (gate.aborted) {
      result.status = answered;
      result.error = "aborted";
    } else {
      const bool lasted_read_timeout = guard.elapsed() >= std::chrono::seconds(kReadTimeoutS);
      result.error = too_many_redirects
                         ? "network"
                         : http_client_error_word(answer.error(), verdict, lasted_read_timeout);
    }
    return;
  }
}

// The address and token reach curl only through its standard input.
std::string calendar_curl_config(const CalHttpRequest& request, const std::string& headers_path) {
  std::string config = "url = " + curl_config_quote(request.url) + "\n";
  if (!request.token.empty()) {
    config += "header = " + curl_config_quote("Authorization: Bearer " + request.token) + "\n";
  }
  config += "user-agent = " + curl_config_quote(kUserAgent) + "\n";
  config += "dump-header = " + curl_config_quote(headers_path) + "\n";
  config += "location\nmax-redirs = 3\nsilent\nmax-time = 60\nconnect-timeout = 10\n";
  config += "proto = \"=http,https\"\nproto-redir = \"=http,https\"\n";
  return config;
}

void calendar_with_curl(const CalHttpRequest& request, CalSink* sink, CalHttpResult& result) {
  const std::string headers_path = work_file_path("_cal_headers.txt");
  if (!write_private_file(headers_path, "")) {
    result.error = "network";
    return;
  }
  std::string config = calendar_curl_config(request, headers_path);
  CurlRun run = run_curl({"-q", "-K", "-"}, &config, request.max_bytes,
                         [sink](const char* data, size_t length) { return sink->write(data, length); });
  wipe(config);
  result.bytes = run.bytes;
  result.status = take_dump_status(headers_path);
  result.error = curl_run_error(run, result.status, curl_exit_word(run.exit_code), "network");
}

void run_calendar_request(const CalHttpRequest& request, CalSink* sink, CalHttpResult& result) {
  bool built_in = !request.token.empty() && request.url.compare(0, 7, "http://") == 0;
  if (built_in) {
    calendar_with_httplib(request, sink, result);
  } else {
    calendar_with_curl(request, sink, result);
  }
  log_printf("sim: calendar %s -> %d, %u bytes%s%s\n", request.token.empty() ? "ical" : "home assistant",
             result.status, static_cast<unsigned>(result.bytes), result.error.empty() ? "" : ", ",
             result.error.c_str());
}

class SimCalTransport final : public vormelind::CalTransport {
 public:
  bool available() override { return !sim_options().offline; }

  bool start(const CalHttpRequest& request, CalSink* sink) override {
    if (sink == nullptr) return false;
    return frame_.start([request = CalHttpRequest(request), sink](CalHttpResult& result) mutable {
      run_calendar_request(request, sink, result);
      wipe(request.url);
      wipe(request.token);
    });
  }

  bool poll(CalHttpResult& result) override { return frame_.poll(result); }

 private:
  TransportFrame<CalHttpResult> frame_;
};

}  // namespace

vormelind::CalTransport& calendar_transport() {
  static SimCalTransport transport;
  return transport;
}

}  // namespace sim

/*
 * Fetches calendars over HTTP, handing the body to the caller's sink and the status, byte count
 * and error word to a result. A started request is copied into a job for the TransportFrame, and
 * poll asks that frame for the result. Plain http with a token takes the built-in client,
 * everything else a curl process; both fill the same result.
 */
#include <string>

#include "core/platform_services.h"
#include "core/version.h"
#include "platform/builtin_http.h"
#include "platform/curl_support.h"
#include "platform/private_file.h"
#include "platform/transport_frame.h"
#include "platform/transports.h"

namespace sim {
namespace {

using vormelind::CalHttpRequest;
using vormelind::CalHttpResult;
using vormelind::CalSink;

const std::string& calendar_user_agent() {
  static const std::string agent =
      std::string(vormelind::kProductName) + "/" + vormelind::kCoreVersion +
      " (desk vormelind; calendar)";
  return agent;
}

// The address and token reach curl only through its standard input.
std::string calendar_curl_config(const CalHttpRequest& request, const std::string& headers_path) {
  std::string config = "url = " + curl_config_quote(request.url) + "\n";
  if (!request.token.empty()) {
    config += "header = " + curl_config_quote("Authorization: Bearer " + request.token) + "\n";
  }
  config += "user-agent = " + curl_config_quote(calendar_user_agent()) + "\n";
  config += "dump-header = " + curl_config_quote(headers_path) + "\n";
  config += "location\nmax-redirs = 3\nsilent\nmax-time = 60\nconnect-timeout = 10\n";
  // The leading = makes this the whole list of allowed protocols, so a redirect to a file or ftp
  // address fails.
  config += "proto = \"=http,https\"\nproto-redir = \"=http,https\"\n";
  return config;
}

void calendar_with_curl(const CalHttpRequest& request, CalSink* sink, CalHttpResult& result) {
  const std::string headers_path = work_file_path("_cal_headers.txt");
  // Created empty first, so that curl writes the headers into a file already at mode 0600.
  if (!write_private_file(headers_path, "")) {
    result.error = "network";
    return;
  }
  std::string config = calendar_curl_config(request, headers_path);
  // -q has to come first to keep the user's own curlrc out; -K - reads the config from standard
  // input.
  CurlRun run = run_curl({"-q", "-K", "-"}, &config, request.max_bytes,
                         [sink](const char* data, size_t length) { return sink->write(data, length); });
  wipe(config);
  result.bytes = run.bytes;
  result.status = take_dump_status(headers_path);
  result.error = curl_run_error(run, result.status, curl_exit_word(run.exit_code), "network");
}

// Plain http with a token (Home Assistant calendars).
void calendar_with_builtin(const CalHttpRequest& request, CalSink* sink, CalHttpResult& result) {
  const BuiltinHttp* http = builtin_http();
  if (http == nullptr) {
    result.error = "network";
    return;
  }
  http->calendar_request(request, sink, http_client_limits(), result);
}

void run_calendar_request(const CalHttpRequest& request, CalSink* sink, CalHttpResult& result) {
  bool built_in = !request.token.empty() && request.url.compare(0, 7, "http://") == 0;
  if (built_in) {
    calendar_with_builtin(request, sink, result);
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
    // The job works on its own copy of the request, so the wipes clear that copy and not the
    // caller's; the sink is only borrowed and must outlive the run.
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
  // Built on the first call; every caller shares this one frame.
  static SimCalTransport transport;
  return transport;
}

}  // namespace sim

/*
 * Runs HTTP requests for two process-wide transports, at most one at a time on each. start copies
 * the request into a job that a worker thread runs through TransportFrame, and poll later hands
 * over the result. The job sends https URLs through a curl process and all others through the
 * built-in client, then applies the size limit to either answer. deliver_body and on_ok are called
 * on the worker, before poll can see the result.
 */
#include <unistd.h>

#include <string>
#include <utility>

#include "core/platform_services.h"
#include "platform/builtin_http.h"
#include "platform/curl_support.h"
#include "platform/private_file.h"
#include "platform/transport_frame.h"
#include "platform/transports.h"

namespace sim {
namespace {

using vormelind::HaHttpRequest;
using vormelind::HaHttpResult;

bool is_post(const HaHttpRequest& request) { return request.method == "POST"; }

const char* accept_value(const HaHttpRequest& request) {
  return request.on_ok != nullptr ? "image/jpeg, image/png" : "application/json";
}

// Plain http through the built-in client.
void ha_request_with_builtin(const HaHttpRequest& request, HaHttpResult& result) {
  const BuiltinHttp* http = builtin_http();
  if (http == nullptr) {
    result.error = "network";
    return;
  }
  http->ha_request(request, http_client_limits(), result);
}

// The token reaches curl only through its standard input. The body comes on
// standard output, so that its size is checked while it arrives; the status
// is read from the header dump.
std::string ha_curl_config(const HaHttpRequest& request, const std::string& body_in_path,
                           const std::string& headers_path) {
  std::string config = "url = " + curl_config_quote(request.url) + "\n";
  if (!request.token.empty()) {
    config += "header = " + curl_config_quote("Authorization: Bearer " + request.token) + "\n";
  }
  config += "header = " + curl_config_quote(std::string("Accept: ") + accept_value(request)) + "\n";
  if (is_post(request)) {
    config += "request = \"POST\"\n";
    config += "header = \"Content-Type: application/json\"\n";
    // The "@" makes curl read the body from the file, and data-binary sends it byte for byte, line
    // breaks included.
    config += "data-binary = " + curl_config_quote("@" + body_in_path) + "\n";
  }
  config += "dump-header = " + curl_config_quote(headers_path) + "\n";
  // Redirects are followed only for requests with on_ok; for the others a 3xx comes back as the
  // status.
  if (request.on_ok != nullptr) config += "location\nmax-redirs = 3\n";
  config += "silent\nshow-error\nmax-time = 15\n";
  config += "proto = \"=http,https\"\nproto-redir = \"=http,https\"\n";
  return config;
}

void ha_request_with_curl(const std::string& tag, const HaHttpRequest& request, HaHttpResult& result) {
  // The tag keeps the files of the two transports apart, as their workers may run at the same
  // time.
  const std::string body_in_path = work_file_path("_" + tag + "_body_in.json");
  const std::string headers_path = work_file_path("_" + tag + "_headers.txt");
  // curl must never send another file than the body written here.
  bool ready = write_private_file(headers_path, "");
  if (ready && is_post(request)) ready = write_private_file(body_in_path, request.body);
  if (!ready) {
    result.error = "network";
  } else {
    std::string config = ha_curl_config(request, body_in_path, headers_path);
    std::string body;
    // "-q" has to come first, or curl would read the user's own curlrc; "-K -" takes the config
    // from standard input.
    CurlRun run = run_curl({"-q", "-K", "-"}, &config, request.max_bytes, [&body](const char* data, size_t length) {
      body.append(data, length);
      return true;
    });
    wipe(config);
    result.status = take_dump_status(headers_path);
    // The order decides which word is reported: a run stopped for its size is "too_large",
    // whatever exit code it left.
    if (!run.started) {
      result.status = 0;
      result.error = "curl_missing";
    } else if (run.too_large) {
      result.status = 0;
      result.error = "too_large";
    } else if (run.exit_code != 0) {
      result.status = 0;  // a status line seen before the failure counts for nothing
      result.error = curl_exit_word(run.exit_code);
    } else if (result.status == 0) {
      result.error = "network";
    } else {
      // Without curl's fail option a 404 also exits with 0, so it arrives here and keeps its
      // status and body.
      result.body = std::move(body);
    }
  }
  unlink(body_in_path.c_str());
  unlink(headers_path.c_str());
}

// "/api/..." up to the query, for the log; "?" without "/api/".
std::string short_path(const std::string& url) {
  size_t api = url.find("/api/");
  if (api == std::string::npos) return "?";
  return url.substr(api, url.find('?', api) - api);
}

void run_ha_request(const std::string& tag, const HaHttpRequest& request, HaHttpResult& result) {
  if (request.url.compare(0, 8, "https://") == 0) {
    ha_request_with_curl(tag, request, result);
  } else {
    ha_request_with_builtin(request, result);
  }
  if (result.status > 0 && result.body.size() > request.max_bytes) {
    result.status = 0;
    // The swap frees the memory at once, where clear() could keep the capacity.
    std::string().swap(result.body);
    result.error = "too_large";
  }
  request.deliver_body(result);
  if (request.on_ok != nullptr && result.status == 200) request.on_ok(result);
  log_printf("sim: %s %s %s -> %d%s%s\n", tag.c_str(), request.method.c_str(), short_path(request.url).c_str(),
             result.status, result.error.empty() ? "" : " ", result.error.c_str());
}

class SimHaTransport final : public vormelind::HaTransport {
 public:
  explicit SimHaTransport(std::string tag) : tag_(std::move(tag)) {}

  bool available() override { return !sim_options().offline; }

  bool start(const HaHttpRequest& request) override {
    // The job owns copies of both: the caller's request may be gone by then, and tag_ is destroyed
    // before frame_ waits for a running worker.
    return frame_.start([request = HaHttpRequest(request), tag = tag_](HaHttpResult& result) mutable {
      run_ha_request(tag, request, result);
      wipe(request.token);
    });
  }

  bool poll(HaHttpResult& result) override { return frame_.poll(result); }

 private:
  TransportFrame<HaHttpResult> frame_;
  std::string tag_;  // names the work files and opens the log line
};

}  // namespace

vormelind::HaTransport& ha_transport() {
  static SimHaTransport transport("ha");
  return transport;
}

// A separate instance with its own frame, so a music request can start while one of ha_transport
// is in flight.
vormelind::HaTransport& music_transport() {
  static SimHaTransport transport("music");
  return transport;
}

}  // namespace sim

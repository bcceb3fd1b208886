#include <httplib.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "core/platform_services.h"
#include "platform/curl_support.h"
#include "platform/http_address.h"
#include "platform/http_client_errors.h"
#include "platform/process_pipe.h"
#include "platform/transport_frame.h"
#include "platform/transports.h"

namespace sim {
namespace {

using vormelind::HaHttpRequest;
using vormelind::HaHttpResult;

constexpr time_t kConnectTimeoutS = 5;
constexpr time_t kReadTimeoutS = 10;
constexpr time_t kWriteTimeoutS = 5;

bool is_post(const HaHttpRequest& request) { return request.method == "POST"; }

const char* accept_value(const HaHttpRequest& request) {
  return request.on_ok != nullptr ? "image/jpeg, image/png" : "application/json";
}

// Plain http only; the body is limited while it arrives.
void ha_request_with_httplib(const HaHttpRequest& request, HaHttpResult& result) {
  HttpAddress address;
  if (!split_http_address(request.url, address)) {
    result.error = "network";
    return;
  }
  httplib::Client client(address.host, address.port);
  client.set_connection_timeout(kConnectTimeoutS);
  client.set_read_timeout(kReadTimeoutS);
  client.set_write_timeout(kWriteTimeoutS);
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
    if (body.size() + length > request.max_bytes) {
      too_large = true;
      return false;
    }
    body.append(data, length);
    return true;
  };
  httplib::Result answer = client.send(http);
  if (too_large) {
    result.error = "too_large";
  } else if (answer) {
    result.status = answer->status;
    result.body = std::move(body);
  } else {
    result.error = http_client_error_word(answer.error());
  }
}

// The token reaches curl only through its standard input.
std::string ha_curl_config(const HaHttpRequest& request, const std::string& body_in_path,
                           const std::string& answer_path) {
  std::string config = "url = " + curl_config_quote(request.url) + "\n";
  if (!request.token.empty()) {
    config += "header = " + curl_config_quote("Authorization: Bearer " + request.token) + "\n";
  }
  config += "header = " + curl_config_quote(std::string("Accept: ") + accept_value(request)) + "\n";
  if (is_post(request)) {
    config += "request = \"POST\"\n";
    config += "header = \"Content-Type: application/json\"\n";
    config += "data-binary = " + curl_config_quote("@" + body_in_path) + "\n";
  }
  config += "output = " + curl_config_quote(answer_path) + "\n";
  if (request.on_ok != nullptr) config += "location\nmax-redirs = 3\n";
  config += "write-out = \"%{http_code}\"\nsilent\nshow-error\nmax-time = 15\n";
  config += "proto = \"=http,https\"\nproto-redir = \"=http,https\"\n";
  return config;
}

void ha_request_with_curl(const std::string& tag, const HaHttpRequest& request, HaHttpResult& result) {
  const std::string body_in_path = work_file_path("_" + tag + "_body_in.json");
  const std::string answer_path = work_file_path("_" + tag + "_body_out.bin");
  unlink(answer_path.c_str());
  write_private_file(answer_path, "");
  if (is_post(request)) write_private_file(body_in_path, request.body);

  std::string config = ha_curl_config(request, body_in_path, answer_path);
  ProcessPipe curl;
  curl.spawn({curl_path(), "-q", "-K", "-"}, &config);
  wipe(config);
  if (!curl.running()) {
    result.error = "curl_missing";
  } else {
    result.status = read_curl_status(curl);
    if (result.status == 0) {
      result.error = "network";
    } else if (!read_file_limited(answer_path, request.max_bytes, result.body)) {
      result.status = 0;
      result.error = "too_large";
    }
  }
  unlink(body_in_path.c_str());
  unlink(answer_path.c_str());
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
    ha_request_with_httplib(request, result);
  }
  if (result.status > 0 && result.body.size() > request.max_bytes) {
    result.status = 0;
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

vormelind::HaTransport& music_transport() {
  static SimHaTransport transport("music");
  return transport;
}

}  // namespace sim

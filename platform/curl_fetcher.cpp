#include <cctype>
#include <string>
#include <vector>

#include "core/platform_services.h"
#include "platform/curl_support.h"
#include "platform/private_file.h"
#include "platform/transport_frame.h"
#include "platform/transports.h"

namespace sim {
namespace {

using vormelind::HttpRequest;
using vormelind::HttpResult;

// A forecast is a few hundred kilobytes at most; anything far larger is not
// read into memory.
constexpr uint64_t kWeatherBodyLimitBytes = 8u * 1024 * 1024;
constexpr const char* kHeaderFile = "_weather_headers.txt";

std::vector<std::string> weather_arguments(const HttpRequest& request, const std::string& headers_path) {
  // -q first: no user configuration file is read.
  std::vector<std::string> args = {"-q", "--proto", "=http,https", "--proto-redir", "=http,https",
                                   "-s", "-S", "--compressed", "--max-time", "20",
                                   "-A", sanitize_header_value(request.user_agent)};
  if (!request.if_modified_since.empty()) {
    args.push_back("-H");
    args.push_back("If-Modified-Since: " + sanitize_header_value(request.if_modified_since));
  }
  // The body comes on standard output, so that its size is checked while it
  // arrives; the status is read from the header dump.
  args.insert(args.end(), {"-D", headers_path});
  // --url, so that an address can never be read as an option.
  args.insert(args.end(), {"--url", request.url});
  return args;
}

std::string trim_header_value(const std::string& raw) {
  size_t begin = raw.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = raw.find_last_not_of(" \r\n");
  if (end == std::string::npos || end < begin) return "";
  return raw.substr(begin, end - begin + 1);
}

// The last block that carries a header wins.
void read_weather_headers(const std::string& dump, HttpResult& result) {
  for_each_dump_line(dump, [&result](const std::string& line) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = trim_header_value(line.substr(colon + 1));
    if (name == "date") result.date = value;
    else if (name == "expires") result.expires = value;
    else if (name == "last-modified") result.last_modified = value;
  });
}

void fetch_weather_with_curl(const HttpRequest& request, HttpResult& result) {
  const std::string headers_path = work_file_path(kHeaderFile);
  // Nothing of an earlier request may be read back.
  if (!write_private_file(headers_path, "")) {
    result.error = "curl_failed";
    return;
  }
  std::string body;
  CurlRun run = run_curl(weather_arguments(request, headers_path), nullptr, kWeatherBodyLimitBytes,
                         [&body](const char* data, size_t length) {
                           body.append(data, length);
                           return true;
                         });
  std::string dump;
  result.status = take_dump_status(headers_path, &dump);
  result.error = curl_run_error(run, result.status, "curl_failed", "no_answer");
  if (!result.error.empty()) return;
  result.body = std::move(body);
  read_weather_headers(dump, result);
}

class CurlFetcher final : public vormelind::HttpFetcher {
 public:
  bool available() override { return !sim_options().offline; }

  bool start(const HttpRequest& request) override {
    return frame_.start([request](HttpResult& result) {
      fetch_weather_with_curl(request, result);
      log_printf("sim: weather fetch HTTP %d, %u bytes%s%s\n", result.status,
                 static_cast<unsigned>(result.body.size()), result.error.empty() ? "" : ", ",
                 result.error.c_str());
    });
  }

  bool poll(HttpResult& result) override { return frame_.poll(result); }

 private:
  TransportFrame<HttpResult> frame_;
};

}  // namespace

vormelind::HttpFetcher& weather_fetcher() {
  static CurlFetcher fetcher;
  return fetcher;
}

}  // namespace sim

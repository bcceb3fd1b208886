// libFuzzer entry: any bytes as two addresses, split at the first line feed,
// through the service-address normaliser, the calendar-address normaliser,
// the plain-http splitter and the origin comparison. A refused address
// leaves the result alone; an accepted one keeps what the normaliser
// promises and normalises again to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/calendar_url.h"
#include "core/text_helpers.h"
#include "platform/http_address.h"
#include "webapi/service_credentials.h"

namespace {

using namespace vormelind;

constexpr std::string_view kUntouched = "untouched";

void check(bool condition) {
  if (!condition) std::abort();
}

bool has_scheme(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

void service_address(std::string_view text) {
  std::string url(kUntouched);
  if (!normalize_url(text, &url)) {
    check(url == kUntouched);
    return;
  }
  check(has_scheme(url) && url.size() <= kMaxUrlLength && !url.ends_with("/"));
  check(url == trim(url) && !has_control_byte(url));
  const size_t host = url.find("://") + 3;
  check(host < url.size() && url[host] != ':' && url[host] != '/');
  // Only a second "/api" is left for a second pass to remove.
  if (url.ends_with("/api")) return;
  std::string again;
  check(normalize_url(url, &again) && again == url);
}

void calendar_address(std::string_view text) {
  std::string url(kUntouched);
  if (!normalize_calendar_url(text, &url)) {
    check(url == kUntouched);
    return;
  }
  check(has_scheme(url) && url.size() <= kMaxCalendarUrlLength);
  check(url.find_first_of(" \t\r\n\"\\") == std::string::npos);
  std::string again;
  check(normalize_calendar_url(url, &again) && again == url);
}

void plain_http_address(const std::string& text) {
  sim::HttpAddress address;
  address.host = kUntouched;
  if (!sim::split_http_address(text, address)) {
    check(address.host == kUntouched && address.port == 80 && address.path.empty());
    return;
  }
  check(!address.host.empty() && address.port >= 1 && address.port <= 65535);
  // An address without a path asks for "/".
  check(address.path.starts_with("/") && (text.ends_with(address.path) || address.path == "/"));
  check(text.find(address.host) != std::string::npos);
  check(sim::same_origin(address, address));
}

void origins(std::string_view a, std::string_view b) {
  const bool same = same_service_origin(a, b);
  check(same == same_service_origin(b, a));
  check(same_service_origin(a, a) == normalize_url(a, nullptr));
  if (same) check(normalize_url(a, nullptr) && normalize_url(b, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t line_end = text.find('\n');
  const std::string first = text.substr(0, line_end);
  const std::string second = line_end == std::string::npos ? "" : text.substr(line_end + 1);
  for (const std::string& address : {first, second}) {
    service_address(address);
    calendar_address(address);
    plain_http_address(address);
  }
  origins(first, second);
  return 0;
}

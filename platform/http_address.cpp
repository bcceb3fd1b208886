/*
 * Splits a plain http address into host, port and path, and compares two such addresses by origin.
 * Each part is checked on the way, and the caller's result is written only once all of them pass.
 */
#include "platform/http_address.h"

#include <strings.h>

namespace sim {
namespace {

constexpr size_t kSchemeLength = 7;  // "http://"
constexpr int kDefaultPort = 80;
constexpr int kMaxPort = 65535;

bool parse_port(const std::string& text, int& port) {
  // Five digits at most keep the value below 100000, so it cannot overflow.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxPort) return false;
  port = value;
  return true;
}

// host, host:port, [v6], [v6]:port
bool split_authority(const std::string& authority, std::string& host, int& port) {
  port = kDefaultPort;
  size_t port_colon = std::string::npos;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    // A close at 1 means empty brackets, "[]".
    if (close == std::string::npos || close == 1) return false;
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      port_colon = close + 1;
    }
  } else {
    // An IPv6 address needs brackets: "fe80::1" would split at its first colon and fail on the
    // port ":1".
    port_colon = authority.find(':');
    host = authority.substr(0, port_colon);
  }
  if (host.empty() || host.find_first_of("@/?# ") != std::string::npos) return false;
  if (port_colon == std::string::npos) return true;
  // A colon with nothing behind it is refused, not read as port 80.
  return parse_port(authority.substr(port_colon + 1), port);
}

}  // namespace

bool split_http_address(const std::string& url, HttpAddress& out) {
  if (url.compare(0, kSchemeLength, "http://") != 0) return false;
  size_t slash = url.find('/', kSchemeLength);
  // Without a slash the length is still huge, and substr takes the rest.
  std::string authority = url.substr(kSchemeLength, slash - kSchemeLength);
  HttpAddress address;
  if (!split_authority(authority, address.host, address.port)) return false;
  address.path = slash == std::string::npos ? "/" : url.substr(slash);
  out = address;
  return true;
}

bool same_origin(const HttpAddress& a, const HttpAddress& b) {
  return a.port == b.port && strcasecmp(a.host.c_str(), b.host.c_str()) == 0;
}

}  // namespace sim

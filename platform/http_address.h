#pragma once

#include <string>

namespace sim {

// A plain-http address split for the built-in client.
struct HttpAddress {
  std::string host;
  int port = 80;
  std::string path;  // with its query; "/" when the address has none
};

// Splits an address that begins with "http://" at the first "/" after the
// scheme. False for any other scheme and for a malformed host or port.
bool split_http_address(const std::string& url, HttpAddress& out);

// Both hosts and ports equal (hosts compared without case).
bool same_origin(const HttpAddress& a, const HttpAddress& b);

}  // namespace sim

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The local web server's decision on who may ask it anything, apart from
// the server itself: plain text in, a yes or no out, so that it stays the
// same whatever library carries the requests.
namespace tavik {

// The headers the request guard judges; the first of several counts.
struct GuardRequest {
  std::string method;
  std::string host;
  bool has_origin = false;
  std::string origin;
  std::string sec_fetch_site;
};

// True when the request comes from a page of this server: never OPTIONS,
// Host exactly "127.0.0.1:port" or "localhost:port", an Origin (when sent)
// exactly "http://" and one of those, and no cross-site or same-site fetch.
bool is_allowed_request(const GuardRequest& request, int32_t port);
// The guard's headers from a request's head as received (the request line,
// then one header per line); names compare without letter case.
GuardRequest guard_request_from_head(const std::string& method, std::string_view head);

}  // namespace tavik

// libFuzzer entry: any bytes as a request's head as the local web server
// receives it, the method taken from its request line. What the guard lets
// pass comes from this server's own pages; the reading of the head must not
// depend on the letter case of header names nor on CRLF or LF line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/web/request_guard.h"
#include "fuzz/head_forms.h"

namespace {

using tavik::GuardRequest;

constexpr int32_t kPort = 48673;

void check(bool condition) {
  if (!condition) std::abort();
}

bool same(const GuardRequest& a, const GuardRequest& b) {
  return a.method == b.method && a.host == b.host && a.has_origin == b.has_origin &&
         a.origin == b.origin && a.sec_fetch_site == b.sec_fetch_site;
}

bool is_own_host(std::string_view host) {
  const std::string number = std::to_string(kPort);
  return host == "127.0.0.1:" + number || host == "localhost:" + number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  const std::string method(head.substr(0, head.find_first_of(" \r\n")));
  const GuardRequest request = tavik::guard_request_from_head(method, head);
  check(same(request, tavik::guard_request_from_head(method, fuzz::upper_names(head))));
  check(same(request, tavik::guard_request_from_head(method, fuzz::lf_only(head))));
  if (!tavik::is_allowed_request(request, kPort)) return 0;

  check(method != "OPTIONS" && is_own_host(request.host));
  check(!request.has_origin || (request.origin.rfind("http://", 0) == 0 &&
                                is_own_host(std::string_view(request.origin).substr(7))));
  check(request.sec_fetch_site != "cross-site" && request.sec_fetch_site != "same-site");
  // The same request to another port is refused.
  check(!tavik::is_allowed_request(request, kPort + 1));
  return 0;
}

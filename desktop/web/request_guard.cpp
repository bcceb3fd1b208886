/*
 * Collects the few headers that tell where a request comes from, then decides from them whether
 * this server answers it. guard_request_from_head fills a GuardRequest from the raw head, and
 * is_allowed_request refuses on the first mismatch. A header that is absent leaves its field
 * empty, which fails for Host but passes for Sec-Fetch-Site.
 */
#include "desktop/web/request_guard.h"

#include <algorithm>
#include <cctype>

namespace tavik {
namespace {

// Including http_wire.h here, which declares tavik::same_name with the same parameters, would make
// the calls below ambiguous.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Lines are cut at '\n' alone, so the '\r' before it goes here.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Read from the head as it came: the library's parser drops a header
// with an empty value, and a present but empty Origin must be refused.
GuardRequest guard_request_from_head(const std::string& method, std::string_view head) {
  GuardRequest guard;
  guard.method = method;
  bool host_seen = false;
  bool fetch_seen = false;
  size_t start = head.find('\n');  // past the request line
  // Runs to the end of the view, not to the empty line, so the caller must pass the head without
  // the body.
  while (start != std::string_view::npos && start + 1 < head.size()) {
    size_t end = head.find('\n', start + 1);
    std::string_view line = head.substr(start + 1, end == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : end - start - 1);
    start = end;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_blanks(line.substr(colon + 1));
    if (same_name(name, "Host") && !host_seen) {
      host_seen = true;
      guard.host = value;
    } else if (same_name(name, "Origin") && !guard.has_origin) {
      guard.has_origin = true;
      guard.origin = value;
    } else if (same_name(name, "Sec-Fetch-Site") && !fetch_seen) {
      fetch_seen = true;
      guard.sec_fetch_site = value;
    }
  }
  return guard;
}

bool is_allowed_request(const GuardRequest& request, int32_t port) {
  std::string number = std::to_string(port);
  std::string numeric = "127.0.0.1:" + number;
  std::string named = "localhost:" + number;
  if (request.method == "OPTIONS") return false;
  // Compared letter for letter: "LOCALHOST:8080" is refused, and so is a host without its port.
  if (request.host != numeric && request.host != named) return false;
  if (request.has_origin && request.origin != "http://" + numeric &&
      request.origin != "http://" + named) {
    return false;
  }
  return request.sec_fetch_site != "cross-site" && request.sec_fetch_site != "same-site";
}

}  // namespace tavik

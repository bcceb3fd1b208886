/*
 * Decides which address and token a connection check uses and shapes the head of its answer. The
 * stored pair is the starting point, and a POST body may override either part. Whether the stored
 * token may accompany a new address depends on comparing both addresses reduced to scheme, host
 * and port.
 */
#include "webapi/service_credentials.h"

#include <cctype>

#include "core/json.h"
#include "core/text_helpers.h"

namespace vormelind {

namespace {

// "scheme://host:port" of a normalised address, the host in lower case.
bool origin_of(std::string_view address, std::string& out) {
  std::string url;
  if (!normalize_url(address, &url)) return false;
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return false;
  const std::string scheme = url.substr(0, scheme_end);
  const size_t host_start = scheme_end + 3;
  size_t host_end = url.find_first_of("/?#", host_start);
  if (host_end == std::string::npos) host_end = url.size();
  std::string authority = url.substr(host_start, host_end - host_start);
  // Credentials in the address are not part of where it goes.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) {
    authority.erase(0, at + 1);
  }
  for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // Colons inside an IPv6 literal are no port: "[::1]" has its last colon before the bracket and
  // gets ":80" or ":443", while "[::1]:8123" stays as it is.
  const bool has_port =
      colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  if (!has_port) authority += scheme == "https" ? ":443" : ":80";
  out = scheme + "://" + authority;
  return true;
}

}  // namespace

bool same_service_origin(std::string_view a, std::string_view b) {
  std::string first;
  std::string second;
  return origin_of(a, first) && origin_of(b, second) && first == second;
}

// url and stored_url must be different strings, because the token decision compares the new
// address with the old one. An early return leaves *body_read untouched, so the caller sets it
// beforehand.
void service_credentials(const ApiRequest& request, const std::string& stored_url,
                         const std::string& stored_token, std::string& url, std::string& token,
                         bool* body_read) {
  url = stored_url;
  token = stored_token;
  if (request.method != "POST") return;
  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) return;
  const Json* given_url = json_member(body, "url");
  if (json_is_string(given_url) && !given_url->get_ref<const std::string&>().empty()) {
    url = given_url->get<std::string>();
  }
  const Json* given_token = json_member(body, "token");
  if (json_is_string(given_token) && !given_token->get_ref<const std::string&>().empty()) {
    token = given_token->get<std::string>();
  } else if (url != stored_url && !same_service_origin(url, stored_url)) {
    token.clear();
  }
  if (body_read != nullptr) *body_read = true;
}

Json connection_test_document(bool started, bool done, bool ok, int32_t http_status,
                              const std::string& error) {
  Json answer = Json::object();
  answer["started"] = started;
  answer["done"] = done;
  answer["ok"] = ok;
  // Until the check is done the two result members are absent, so a status of 0 is not mistaken
  // for a result.
  if (done) {
    answer["http_status"] = http_status;
    answer["error"] = error;
  }
  return answer;
}

}  // namespace vormelind

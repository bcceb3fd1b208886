/*
 * Turns a request's numeric status and transport error into one short word for display or storage;
 * ha_result_word joins the other two, and the fixed table keeps unlisted transport text out of the
 * result.
 */
#include "home_assistant/ha_error_words.h"

#include <array>

namespace vormelind {

std::string ha_status_word(int status) {
  switch (status) {
    case 0: return "unreachable";
    case 401:
    case 403: return "unauthorized";
    case 404: return "not_found";
    default: return "http_" + std::to_string(status);
  }
}

const char* ha_transport_word(std::string_view word) {
  static constexpr std::array<const char*, 8> kKnown = {
      "connect", "timeout", "network", "dns", "tls", "too_large", "init", "curl_missing"};
  for (const char* known : kKnown) {
    // Returns the table's literal, not the caller's view, so the pointer outlives the compared
    // text.
    if (word == known) return known;
  }
  return "other";
}

std::string ha_result_word(const HaHttpResult& result) {
  std::string word = ha_status_word(result.status);
  if (result.status == 0 && !result.error.empty()) {
    word += ':';
    word += ha_transport_word(result.error);
  }
  return word;
}

}  // namespace vormelind

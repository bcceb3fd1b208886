#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vormelind {

// The address and token a service is reached with, as the settings page's
// connection test and list jobs check them first: nullptr with the normalized
// address when both can be used, else the word that refuses them
// ("invalid_url" before "no_token").
const char* refuse_connection_target(std::string_view url, const std::string& token,
                                     std::string* normalized);

// Starts a connection test afresh: a refused target ends it at once with
// its word. True when a request is to be sent to url_out with token_out.
template <typename TestState>
bool begin_connection_test(TestState& test, std::string_view url, const std::string& token,
                           std::string& url_out, std::string& token_out) {
  test = TestState{};
  test.started = true;
  std::string normalized;
  if (const char* refused = refuse_connection_target(url, token, &normalized)) {
    test.done = true;
    test.error = refused;
    return false;
  }
  url_out = std::move(normalized);
  token_out = token;
  return true;
}

}  // namespace vormelind

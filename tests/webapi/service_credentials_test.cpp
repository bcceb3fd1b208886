/*
 * Checks when two service addresses count as the same origin, and which address and token a
 * request ends up with when a stored pair exists. The second test relies on the first rule: a
 * stored token stays with its origin.
 */
#include "webapi/service_credentials.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(ServiceOriginTest, SchemeHostAndPortDecide) {
  // Case and path are ignored and a missing port means the scheme's default, 80 or 443. Addresses
  // that cannot be parsed match nothing, not even each other.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"http://ha.local:8123", "HTTP://HA.LOCAL:8123/api/", true},
      {"http://ha.local", "http://ha.local:80/lovelace", true},
      {"https://ha.local", "https://ha.local:443", true},
      {"http://ha.local", "https://ha.local", false},
      {"http://ha.local:8123", "http://ha.local:8124", false},
      {"http://ha.local", "http://ha.local.evil.example", false},
      {"http://ha.local", "not an address", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_service_origin(c.a, c.b), c.same) << c.a << " " << c.b;
  }
}

TEST(ServiceCredentialsTest, OnlyAPostedObjectReplacesTheStoredPair) {
  // An empty url or a token that is not a string keeps the stored value. A url of another origin
  // without its own token gets an empty one, so the stored secret is not sent to a different host.
  const struct {
    const char* method;
    const char* body;
    const char* url;
    const char* token;
    bool body_read;
  } cases[] = {
      {"GET", R"({"url":"http://x.local","token":"t"})", "http://ha.local", "secret", false},
      {"POST", "[]", "http://ha.local", "secret", false},
      {"POST", R"({"url":"","token":7})", "http://ha.local", "secret", true},
      {"POST", R"({"url":"http://ha.local:80/x"})", "http://ha.local:80/x", "secret", true},
      {"POST", R"({"url":"http://x.local"})", "http://x.local", "", true},
      {"POST", R"({"url":"http://x.local","token":"mine"})", "http://x.local", "mine", true},
  };
  for (const auto& c : cases) {
    ApiRequest request;
    request.method = c.method;
    request.body = c.body;
    std::string url;
    std::string token;
    bool body_read = false;
    service_credentials(request, "http://ha.local", "secret", url, token, &body_read);
    EXPECT_EQ(url, c.url) << c.body;
    EXPECT_EQ(token, c.token) << c.body;
    EXPECT_EQ(body_read, c.body_read) << c.body;
  }
}

}  // namespace
}  // namespace vormelind

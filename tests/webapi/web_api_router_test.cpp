/*
 * Checks what the router decides before a route's own code runs, and in which order. The size of
 * the body comes first, then path and method, then the login, so a request with several faults
 * gets the answer of the earliest check. Other tests cover login and logout, answers for features
 * the device does not have, and paths that belong to the file server. They use the shared fixture
 * directly, whose device starts without a password and so serves requests without a login.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "web_api_fixture.h"

namespace vormelind {
namespace {

using testing::WebApiTest;

TEST_F(WebApiTest, BodyLimitComesFirst) {
  // Larger than the limit on purpose. The paths below are a real route, an unknown one and one
  // that does not take POST, and all must give 413 instead of their own errors.
  const std::string big(20000, 'x');
  for (const char* path : {"/api/login", "/api/nowhere", "/api/info"}) {
    ApiResponse response = send("POST", path, big);
    EXPECT_EQ(response.status, 413) << path;
    EXPECT_EQ(response.body, R"({"error":"too_large"})");
  }
  // A body of exactly the limit still passes. Logout suits this check because it answers 200
  // whatever the body holds.
  EXPECT_EQ(send("POST", "/api/logout", std::string(kMaxApiBodyBytes, 'x')).status, 200);
}

TEST_F(WebApiTest, UnknownPathsAndMethodsAreRefusedBeforeAuthentication) {
  // With a password set, a request without a token is unauthorized, so a 404 or 405 below shows
  // that the path and method were checked first.
  set_password("secret-1");
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* body;
  };
  // Paths match exactly: a trailing slash or a capital letter makes them unknown. HEAD is not
  // taken as a form of GET. The last two rows have the right path and method, so they are the ones
  // that get as far as the login check.
  const Case cases[] = {
      {"GET", "/api/login", 405, R"({"error":"method_not_allowed"})"},
      {"HEAD", "/api/info", 405, R"({"error":"method_not_allowed"})"},
      {"POST", "/api/info", 405, R"({"error":"method_not_allowed"})"},
      {"DELETE", "/api/ota", 405, R"({"error":"method_not_allowed"})"},
      {"POST", "/api/settings", 405, R"({"error":"method_not_allowed"})"},
      {"GET", "/api/settings/", 404, R"({"error":"not_found"})"},
      {"GET", "/api/Settings", 404, R"({"error":"not_found"})"},
      {"GET", "/api/", 404, R"({"error":"not_found"})"},
      {"GET", "/api/settings", 401, R"({"error":"unauthorized"})"},
      {"POST", "/api/restart", 401, R"({"error":"unauthorized"})"},
  };
  for (const Case& c : cases) {
    ApiResponse response = send(c.method, c.path);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(response.body, c.body) << c.method << " " << c.path;
  }
  // The restart row was refused with 401, and the device must not have acted on it.
  EXPECT_EQ(device.restarts, 0);
}

TEST_F(WebApiTest, SettingsAreServedWithoutSecrets) {
  device.settings_.home_assistant.token = "ha-secret";
  ApiResponse response = send("GET", "/api/settings");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "application/json");
  // Searches the raw text, so the token would be found under whatever member it appeared.
  EXPECT_EQ(response.body.find("ha-secret"), std::string::npos);
  Json document;
  ASSERT_EQ(json_parse(response.body, document), JsonError::None);
  // The version must be the first member of the document, so the order of writing counts here.
  EXPECT_EQ(document.begin().key(), "version");
  EXPECT_EQ(document["home_assistant"]["token_set"], true);
}

// The login route has to work without a session, since it is where a session comes from. Only the
// start of the answer is compared because the token differs from run to run.
TEST_F(WebApiTest, LoginStaysOpenWithAPassword) {
  set_password("secret-1");
  ApiResponse response = send("POST", "/api/login", R"({"password":"secret-1"})");
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.starts_with(R"({"token":")")) << response.body;
}

TEST_F(WebApiTest, LogoutEndsOnlyTheGivenToken) {
  // Logging out with a token nobody holds is still a success, so a client can repeat the call
  // without handling an error.
  EXPECT_EQ(send("POST", "/api/logout", "", "Bearer 0123").body, R"({"ok":true})");
  set_password("secret-1");
  // The session that set_password() left behind. The login below opens a second one, so one can
  // end while the other must go on.
  const std::string kept = bearer;
  Json answer;
  ASSERT_EQ(json_parse(send("POST", "/api/login", R"({"password":"secret-1"})").body, answer),
            JsonError::None);
  const std::string ended = "Bearer " + answer["token"].get<std::string>();

  // Two sessions before the logout and one after it. The requests that follow show that the right
  // one was ended.
  EXPECT_EQ(api.token_count(), 2u);
  EXPECT_EQ(send("POST", "/api/logout", "", ended).body, R"({"ok":true})");
  EXPECT_EQ(api.token_count(), 1u);
  EXPECT_EQ(send("GET", "/api/settings", "", ended).status, 401);
  EXPECT_EQ(send("GET", "/api/settings", "", kept).status, 200);
}

TEST_F(WebApiTest, RestartIsRequestedBeforeTheAnswer) {
  ApiResponse response = send("POST", "/api/restart");
  EXPECT_EQ(response.body, R"({"ok":true})");
  // The device has been told to restart by the time the answer is returned, so a client that reads
  // "ok" can rely on it.
  EXPECT_EQ(device.restarts, 1);
}

TEST_F(WebApiTest, FeatureRoutesOfADeviceWithoutThemAreNotSupported) {
  // The device of the plain fixture has none of these features attached, so routes of quite
  // different kinds must agree on one answer.
  const std::pair<const char*, const char*> routes[] = {
      {"GET", "/api/audio"},         {"POST", "/api/audio/test"},   {"GET", "/api/memory"},
      {"POST", "/api/memory/reset"}, {"GET", "/api/claude"},        {"GET", "/api/timer"},
      {"POST", "/api/timer"},        {"GET", "/api/ha/test"},       {"POST", "/api/ha/call"},
      {"GET", "/api/voice"},         {"GET", "/api/calendar"},      {"POST", "/api/music/control"},
      {"GET", "/api/ota"},           {"POST", "/api/ota/rollback"},
  };
  for (const auto& [method, path] : routes) {
    // The sound test reaches the device only with a body it accepts.
    const bool sound_test = std::string_view(path) == "/api/audio/test";
    // The other routes get an empty object. A memory reset without confirmation would be a 400 on
    // a device with a journal, so a 501 here means the feature is checked before the body.
    ApiResponse response = send(method, path, sound_test ? R"({"sound":"chirp"})" : "{}");
    EXPECT_EQ(response.status, 501) << method << " " << path;
    EXPECT_EQ(response.body, R"({"error":"not_supported"})") << path;
  }
}

TEST_F(WebApiTest, PathsOutsideTheApiGoToTheFiles) {
  // "/api" without the slash at its end is not part of the API and gets the plain text of the file
  // server, while "/api/" above is answered in JSON.
  for (const char* path : {"/api", "/favicon.ico"}) {
    ApiResponse response = send("GET", path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(response.body, "not found");
  }
}

}  // namespace
}  // namespace vormelind

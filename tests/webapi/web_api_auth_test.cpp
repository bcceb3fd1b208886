/*
 * Checks login, bearer tokens, the password header, password changes and the lockout after wrong
 * guesses. set_password stores a password through the fixture and leaves a usable token in bearer;
 * most tests start with it. Failures are counted across the routes and time moves only by changes
 * to device.clock_ms, so the steps within a test depend on each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/sha256.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

using testing::WebApiTest;

constexpr char kRight[] = R"({"password":"secret-1"})";
constexpr char kWrong[] = R"({"password":"guess"})";

TEST_F(WebApiTest, LoginWithoutAPasswordGivesTheEmptyToken) {
  // While no password is set the body is not judged at all: an empty one, broken JSON and a wrong
  // guess get the same answer.
  for (const char* body : {"", "not json", kWrong}) {
    ApiResponse response = send("POST", "/api/login", body);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"token":"","password_set":false})");
  }
  // The empty token is not a stored one, so these logins take up no place in the token list.
  EXPECT_EQ(api.token_count(), 0u);
}

TEST_F(WebApiTest, PasswordIsStoredAsSaltedHash) {
  set_password("secret-1");
  const SecuritySection& security = device.settings_.security;
  EXPECT_EQ(security.salt.size(), 16u);
  EXPECT_EQ(security.salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The salt goes in front with a colon between; a changed format would make stored passwords
  // useless.
  EXPECT_EQ(security.password_hash, sha256_hex(security.salt + ":secret-1"));
  // "Bearer " is 7 characters long, followed by a token of 32 hex digits.
  EXPECT_EQ(bearer.size(), 7u + 32u);
  EXPECT_EQ(bearer.find_first_not_of("0123456789abcdef", 7), std::string::npos);
}

TEST_F(WebApiTest, TokensAndSaltsDoNotRepeat) {
  set_password("secret-1");
  const std::string first_salt = device.settings_.security.salt;
  const std::string first = api.new_token();
  EXPECT_NE(first, api.new_token());
  // A password change draws a new salt, even though one is stored already.
  send("PUT", "/api/password", R"({"current":"secret-1","new":"secret-2"})", bearer);
  EXPECT_NE(device.settings_.security.salt, first_salt);
}

TEST_F(WebApiTest, LoginBodyMustCarryAPasswordString) {
  set_password("secret-1");
  // With a password set, a body without a password string is a malformed request and not a wrong
  // guess.
  for (const char* body : {"", "[]", R"({"password":5})", R"({"pass":"secret-1"})"}) {
    EXPECT_EQ(send("POST", "/api/login", body).body, R"({"error":"invalid_json"})") << body;
  }
}

TEST_F(WebApiTest, FifthWrongLoginStartsTheLockout) {
  set_password("secret-1");
  // The fifth wrong login is still answered with 403; the lockout it starts is seen from the next
  // request on.
  for (int i = 0; i < 5; ++i) {
    ApiResponse response = send("POST", "/api/login", kWrong);
    EXPECT_EQ(response.status, 403);
    EXPECT_EQ(response.body, R"({"error":"wrong_password"})");
  }
  device.clock_ms += 1;
  // 30000 - 1 = 29999 ms are left, rounded up to 30 s.
  EXPECT_EQ(send("POST", "/api/login", kWrong).body, R"({"error":"locked","retry_after_s":30})");
  device.clock_ms += 10000;
  // After 10001 ms, 19999 ms are left and give 20 s. The wait got shorter, so the wrong login in
  // between did not start it anew.
  EXPECT_EQ(send("POST", "/api/login", kRight).body, R"({"error":"locked","retry_after_s":20})");
  // A token issued before still works; the password header does not.
  EXPECT_EQ(send("GET", "/api/settings", "", bearer).status, 200);
  EXPECT_EQ(send("GET", "/api/settings", "", "", "secret-1").status, 429);
  // A request without any credentials also gets 429 instead of 401 while the lockout lasts.
  EXPECT_EQ(send("GET", "/api/settings").status, 429);

  // Together 30001 ms have passed since the fifth failure, just past the 30 s.
  device.clock_ms += 20000;
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 200);
}

TEST_F(WebApiTest, LockoutEndsAcrossAClockWrap) {
  set_password("secret-1");
  // 4096 ms before the 32-bit counter wraps, so the lockout begins before the wrap and ends after
  // it.
  device.clock_ms = 0xFFFFF000u;
  for (int i = 0; i < 5; ++i) send("POST", "/api/login", kWrong);
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 429);
  // The counter goes to 30000 - 4096 = 25904, a smaller number than at the start; comparing plain
  // end times would go wrong here.
  device.clock_ms += 30000;  // wraps
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 200);
  // Long after, the old lockout must not come back.
  device.clock_ms += 0x80000000u;
  // Half the counter's range has passed, the point where a signed difference between two times
  // changes its sign.
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 200);
  // A whole turn of the counter after the lockout began.
  device.clock_ms = 0xFFFFF000u + 10;
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 200);
}

TEST_F(WebApiTest, SuccessResetsTheFailureCount) {
  set_password("secret-1");
  // Four failures twice make eight, more than the limit of five; only the reset by the right login
  // keeps the second round out of the lockout.
  for (int i = 0; i < 4; ++i) send("POST", "/api/login", kWrong);
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 200);
  for (int i = 0; i < 4; ++i) send("POST", "/api/login", kWrong);
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 200);
}

TEST_F(WebApiTest, PasswordHeaderGuessesCountTowardsTheLockout) {
  set_password("secret-1");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(send("GET", "/api/settings", "", "", "guess").status, 401);
  }
  // The fifth guess comes by another route and with a valid token; it is counted all the same, so
  // the right login after it is locked out.
  EXPECT_EQ(send("PUT", "/api/password", R"({"current":"guess","new":""})", bearer).status, 403);
  EXPECT_EQ(send("POST", "/api/login", kRight).status, 429);
}

TEST_F(WebApiTest, EmptyBearerWithoutPasswordIsRefused) {
  set_password("secret-1");
  // The empty token is what a login gives while no password is set. It must stop working as soon
  // as there is one.
  EXPECT_EQ(send("GET", "/api/settings", "", "Bearer ").status, 401);
  EXPECT_EQ(send("GET", "/api/settings", "", "Basic x").status, 401);
  EXPECT_EQ(send("GET", "/api/settings", "", "", "secret-1").status, 200);
}

TEST_F(WebApiTest, NinthLoginDropsTheLeastRecentlyUsedToken) {
  set_password("secret-1");
  const std::string first = bearer;
  std::string second;
  // The login in set_password and these seven make eight tokens, the most that are kept.
  for (int i = 0; i < 7; ++i) {
    Json answer;
    ASSERT_EQ(json_parse(send("POST", "/api/login", kRight).body, answer), JsonError::None);
    // Token number two becomes the oldest unused one as soon as the first is used again below.
    if (i == 0) second = "Bearer " + answer["token"].get<std::string>();
  }
  EXPECT_EQ(api.token_count(), 8u);
  EXPECT_EQ(send("GET", "/api/settings", "", first).status, 200);  // used: moves to the end
  // The ninth token pushes out the second one and not the first, because using the first has moved
  // it behind the others.
  send("POST", "/api/login", kRight);
  EXPECT_EQ(api.token_count(), 8u);
  EXPECT_EQ(send("GET", "/api/settings", "", first).status, 200);
  EXPECT_EQ(send("GET", "/api/settings", "", second).status, 401);
}

TEST_F(WebApiTest, PasswordChangeChecksItsFields) {
  set_password("secret-1");
  // The body is a std::string because one row is put together at run time, with a password of 65
  // characters. A missing "current" counts as a wrong one, so that row gets 403.
  struct Case {
    std::string body;
    int status;
    const char* answer;
  };
  const Case cases[] = {
      {"nope", 400, R"({"error":"invalid_json"})"},
      {R"({"new":"secret-2"})", 403, R"({"error":"wrong_password","field":"current"})"},
      {R"({"current":"secret-1","new":5})", 400,
       R"({"error":"invalid","field":"new","reason":"type"})"},
      {R"({"current":"secret-1","new":"12345"})", 400,
       R"({"error":"invalid","field":"new","reason":"range"})"},
      {R"({"current":"secret-1","new":")" + std::string(65, 'a') + R"("})", 400,
       R"({"error":"invalid","field":"new","reason":"range"})"},
  };
  for (const Case& c : cases) {
    ApiResponse response = send("PUT", "/api/password", c.body, bearer);
    EXPECT_EQ(response.status, c.status) << c.body;
    EXPECT_EQ(response.body, c.answer) << c.body;
  }
  // The one applied change is from set_password; none of the refused requests saved anything.
  EXPECT_EQ(device.applied, 1);
}

TEST_F(WebApiTest, PasswordChangeEndsEveryLogin) {
  set_password("secret-1");
  const std::string old = bearer;
  // Adds a second token, so that the count of 1 below shows that the other logins ended too, not
  // just the one that made the change.
  send("POST", "/api/login", kRight);
  // 64 characters are the longest password allowed; 65 are refused in the test above.
  const std::string long_password(64, 'p');
  ApiResponse response = send("PUT", "/api/password",
                              R"({"current":"secret-1","new":")" + long_password + R"("})", old);
  ASSERT_EQ(response.status, 200);
  Json answer;
  ASSERT_EQ(json_parse(response.body, answer), JsonError::None);
  EXPECT_EQ(answer["password_set"], true);
  EXPECT_EQ(api.token_count(), 1u);
  EXPECT_EQ(send("GET", "/api/settings", "", old).status, 401);
  // The change hands out a fresh token, so the client that made it can go on without a new login.
  EXPECT_EQ(send("GET", "/api/settings", "", "Bearer " + answer["token"].get<std::string>()).status,
            200);
}

TEST_F(WebApiTest, RemovingThePasswordOpensTheApi) {
  set_password("secret-1");
  // An empty new password means removal and is exempt from the length check that refuses "12345".
  ApiResponse response = send("PUT", "/api/password", R"({"current":"secret-1","new":""})", bearer);
  EXPECT_EQ(response.body, R"({"ok":true,"password_set":false,"token":""})");
  EXPECT_TRUE(device.settings_.security.password_hash.empty());
  // The salt goes together with the hash, so nothing of the old password stays in the settings.
  EXPECT_TRUE(device.settings_.security.salt.empty());
  // Sent without token or password header: with no password stored, neither is asked for.
  EXPECT_EQ(send("GET", "/api/settings").status, 200);
}

}  // namespace
}  // namespace vormelind

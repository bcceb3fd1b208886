/*
 * Checks the routes for joining a Wi-Fi network, listing a scan, resetting to factory state and
 * restarting. The fake device counts connects, resets and restarts, so a test can show both that
 * an action ran and that a refused request left it alone. The later tests set a password and
 * follow how much proof an action needs: a restart accepts a session or the password, while the
 * reset wants the password even from someone who is logged in.
 */
#include <gtest/gtest.h>

#include <string>

#include "web_api_fixture.h"

namespace vormelind {
namespace {

using NetworkApiTest = testing::WebApiTest;

TEST_F(NetworkApiTest, WifiStoresTheNetworkAndConnects) {
  ApiResponse response = send("PUT", "/api/wifi", R"({"ssid":"home","password":"12345678"})");
  EXPECT_EQ(response.body, R"({"ok":true})");
  EXPECT_EQ(device.settings_.wifi.ssid, "home");
  EXPECT_EQ(device.settings_.wifi.password, "12345678");
  // The connection is started by the request itself, once the network is stored.
  EXPECT_EQ(device.connects, 1);

  // A missing or null password is an open network.
  EXPECT_EQ(send("PUT", "/api/wifi", R"({"ssid":"cafe","password":null})").status, 200);
  // The password of the earlier network must not survive: leaving it out clears it instead of
  // keeping the old one.
  EXPECT_EQ(device.settings_.wifi.password, "");
}

TEST_F(NetworkApiTest, WifiRefusalsChangeNothing) {
  // 32 characters is the longest name accepted. The case for "too_long" adds one more to reach 33,
  // and the accepted bodies further down use it as it is.
  const std::string name32(32, 'n');
  // The body is a std::string because some rows are put together from parts; the answers are plain
  // literals.
  const struct {
    std::string body;
    const char* answer;
  } cases[] = {
      {"[]", R"({"error":"invalid_json"})"},
      {"{", R"({"error":"invalid_json"})"},
      {"{}", R"({"error":"invalid","field":"ssid","reason":"type"})"},
      {R"({"ssid":5})", R"({"error":"invalid","field":"ssid","reason":"type"})"},
      {R"({"ssid":""})", R"({"error":"invalid","field":"ssid","reason":"empty"})"},
      {R"({"ssid":")" + name32 + R"(n"})", R"({"error":"invalid","field":"ssid","reason":"too_long"})"},
      {R"({"ssid":"a\tb"})", R"({"error":"invalid","field":"ssid","reason":"invalid"})"},
      {R"({"ssid":"home","password":1})", R"({"error":"invalid","field":"password","reason":"type"})"},
      {R"({"ssid":"home","password":"1234567"})",
       R"({"error":"invalid","field":"password","reason":"range"})"},
      {R"({"ssid":"home","password":")" + std::string(64, 'p') + R"("})",
       R"({"error":"invalid","field":"password","reason":"range"})"},
  };
  // Type errors are told apart from bad values: an absent or numeric name is "type", an empty one
  // "empty" and a control character "invalid". Passwords of 7 and of 64 characters both fall
  // outside the range.
  for (const auto& c : cases) {
    ApiResponse response = send("PUT", "/api/wifi", c.body);
    EXPECT_EQ(response.status, 400) << c.body;
    EXPECT_EQ(response.body, c.answer) << c.body;
  }
  // Checked once after the loop, so a single row that stored something or connected would show
  // here.
  EXPECT_EQ(device.applied, 0);
  EXPECT_EQ(device.connects, 0);

  // The limits from the accepted side: a name of 32 with a password of 63, and a name of one
  // character with an empty password. The second body is wrapped in std::string because the
  // elements of the list must share one type.
  for (const std::string& body : {R"({"ssid":")" + name32 + R"(","password":")" +
                                      std::string(63, 'p') + R"("})",
                                  std::string(R"({"ssid":"x","password":""})")}) {
    EXPECT_EQ(send("PUT", "/api/wifi", body).status, 200) << body;
  }
}

TEST_F(NetworkApiTest, ScanListsNamedNetworksInOrder) {
  EXPECT_EQ(send("GET", "/api/wifi/scan").body, R"({"done":true,"networks":[]})");
  // The entry with an empty name, a network that hides it, is left out of the answer while the
  // others keep their order.
  device.scan_results = {{"home", -40, true}, {"", -50, false}, {"cafe", -71, false}};
  // Results are handed out while the scan is still running; "done" tells the client whether to ask
  // again.
  device.scan_done = false;
  EXPECT_EQ(send("GET", "/api/wifi/scan").body,
            R"({"done":false,"networks":[{"ssid":"home","rssi":-40,"secure":true},)"
            R"({"ssid":"cafe","rssi":-71,"secure":false}]})");
}

TEST_F(NetworkApiTest, FactoryResetWithoutPasswordNeedsOnlyTheConfirmation) {
  // Only the boolean true counts. An unreadable body gets the same answer as one without the
  // confirmation, so a client has a single case to handle.
  for (const char* body : {"", "nope", "{}", R"({"confirm":"true"})", R"({"confirm":1})"}) {
    ApiResponse response = send("POST", "/api/factory-reset", body);
    EXPECT_EQ(response.status, 400) << body;
    EXPECT_EQ(response.body, R"({"error":"confirm_required"})") << body;
  }
  EXPECT_EQ(device.factory_resets, 0);
  EXPECT_EQ(send("POST", "/api/factory-reset", R"({"confirm":true})").body, R"({"ok":true})");
  EXPECT_EQ(device.factory_resets, 1);
}

TEST_F(NetworkApiTest, FactoryResetAndRestartNeedThePasswordItself) {
  set_password("secret1");
  // A second session beside the one held in bearer. It takes no part in the reset, which makes it
  // the one to show that other sessions end too.
  const std::string other = "Bearer " + api.new_token();
  // The session is valid and the confirmation is given, so the password alone is at fault. That is
  // a 403, whereas a request without valid login gets a 401 from the router.
  for (const char* password : {"", "wrong"}) {
    ApiResponse response =
        send("POST", "/api/factory-reset", R"({"confirm":true})", bearer, password);
    EXPECT_EQ(response.status, 403) << password;
    EXPECT_EQ(response.body, R"({"error":"password_required"})") << password;
  }
  EXPECT_EQ(device.factory_resets, 0);
  EXPECT_EQ(api.token_count(), 2u);  // nothing was reset, every session stays

  // A restart loses nothing: the login alone is enough, as is the password
  // in place of a login; neither a wrong header nor none gets past the router.
  EXPECT_EQ(send("POST", "/api/restart", "", bearer).body, R"({"ok":true})");
  EXPECT_EQ(send("POST", "/api/restart", "", "", "secret1").body, R"({"ok":true})");
  EXPECT_EQ(device.restarts, 2);
  for (const char* password : {"", "wrong"}) {
    ApiResponse response = send("POST", "/api/restart", "", "", password);
    EXPECT_EQ(response.status, 401) << password;
    EXPECT_EQ(response.body, R"({"error":"unauthorized"})") << password;
  }
  // Still the two restarts from above, so the refused requests started none.
  EXPECT_EQ(device.restarts, 2);
  EXPECT_EQ(api.token_count(), 2u);

  EXPECT_EQ(send("POST", "/api/factory-reset", R"({"confirm":true})", bearer, "secret1").body,
            R"({"ok":true})");
  EXPECT_EQ(device.factory_resets, 1);
  // Every session ends with the reset.
  EXPECT_EQ(api.token_count(), 0u);
  // The status is 401 although this token was good until the reset, so a client holding it has to
  // log in again.
  EXPECT_EQ(send("GET", "/api/settings", "", other).status, 401);
}

// Without a shared count, someone with a session could try passwords on this route without limit.
TEST_F(NetworkApiTest, WrongPasswordsOfTheResetCountTowardTheLockout) {
  set_password("secret1");
  // The attempt that reaches the limit is still answered with 403; the lock shows from the next
  // request on.
  for (int i = 0; i < kFailuresBeforeLockout; ++i) {
    EXPECT_EQ(send("POST", "/api/factory-reset", R"({"confirm":true})", bearer, "wrong").status,
              403);
  }
  // Locked now: even the right password waits, and only elapsed time ends it.
  ApiResponse response =
      send("POST", "/api/factory-reset", R"({"confirm":true})", bearer, "secret1");
  EXPECT_EQ(response.status, 429);
  // The full 30 seconds remain because the fake clock has not moved since the last failure.
  EXPECT_EQ(response.body, R"({"error":"locked","retry_after_s":30})");
  EXPECT_EQ(device.factory_resets, 0);
  // Moves the clock by exactly the length of the lock, so the lock must be over at that moment and
  // not one step later.
  device.clock_ms += kLockoutMs;
  EXPECT_EQ(send("POST", "/api/factory-reset", R"({"confirm":true})", bearer, "secret1").status,
            200);
}

}  // namespace
}  // namespace vormelind

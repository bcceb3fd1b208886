/*
 * Drives /api/adult through the fixture's send and checks the answers together with the settings
 * left on the fake device. Most tests first store a PIN, then try changes that need it and changes
 * that do not. Wrong PINs are counted across requests and end in a lockout measured on the device
 * clock, so the order and number of the requests within a test matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/adult_pin.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

// The tail of the state answer. The position of an id here is also its bit in the scenes mask:
// "morning" is bit 0, "smoke" bit 1, "poke" bit 3.
constexpr const char* kSceneIds =
    R"("scene_ids":["morning","smoke","eye_roll","poke","tests_red","pomodoro_quit",)"
    R"("music_repeat","night_shift"])";

// Adds the request and PIN helpers for the section. store_pin writes straight into the settings,
// so it neither goes through the API nor counts as an applied change.
class AdultApiTest : public testing::WebApiTest {
 protected:
  ApiResponse put(const std::string& body) { return send("PUT", "/api/adult", body); }

  // The section on with the PIN 1234 and every scene but "smoke" on.
  void store_pin() {
    AdultSection& adult = device.settings_.adult;
    adult.enabled = true;
    // 0xFD is 1111 1101 in binary; only bit 1, "smoke", is clear.
    adult.scenes = 0xFD;
    adult.pin_salt = "0123456789abcdef";
    adult.pin_hash = adult_pin_hash(adult.pin_salt, "1234");
  }

  // Compares the applied count before and after the request, so a refusal that still applies
  // settings fails here even if its answer is right.
  void expect_refused(const std::string& body, int status, const std::string& answer) {
    const int applied = device.applied;
    ApiResponse response = put(body);
    EXPECT_EQ(response.status, status) << body;
    EXPECT_EQ(response.body, answer) << body;
    EXPECT_EQ(device.applied, applied) << body;
  }
};

TEST_F(AdultApiTest, StateLeavesOutTheSecrets) {
  store_pin();
  ApiResponse response = send("GET", "/api/adult", "not looked at");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body,
            std::string(R"({"enabled":true,"scenes":{"morning":true,"smoke":false,"eye_roll":true,)"
                        R"("poke":true,"tests_red":true,"pomodoro_quit":true,"music_repeat":true,)"
                        R"("night_shift":true},"pin_set":true,"locked":false,)") +
                kSceneIds + "}");
  // The lock is reported from the device at the time of the request; it is not part of the stored
  // settings.
  device.adult_scenes_locked = true;
  EXPECT_EQ(testing::doc(send("GET", "/api/adult").body)["locked"], true);
}

TEST_F(AdultApiTest, SwitchingOnChoosesTheFirstPin) {
  // A missing PIN is answered like a bad one. Three digits are too few, nine too many, and a
  // letter is refused at an allowed length.
  for (const char* pin : {R"({"enabled":true})", R"({"enabled":true,"pin":"123"})",
                          R"({"enabled":true,"pin":"123456789"})",
                          R"({"enabled":true,"pin":"12a4"})"}) {
    expect_refused(pin, 400, R"({"error":"invalid","field":"pin","reason":"range"})");
  }
  ApiResponse response = put(R"({"enabled":true,"pin":"4321"})");
  EXPECT_EQ(response.status, 200);
  Json state = testing::doc(response.body);
  EXPECT_EQ(state["enabled"], true);
  EXPECT_EQ(state["pin_set"], true);
  const AdultSection& adult = device.settings_.adult;
  // Stops here on a wrong length, before the checks that build on the salt.
  ASSERT_EQ(adult.pin_salt.size(), 16u);
  EXPECT_EQ(adult.pin_salt.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(adult.pin_hash, adult_pin_hash(adult.pin_salt, "4321"));
}

TEST_F(AdultApiTest, MembersAreCheckedInBodyOrder) {
  const struct {
    const char* body;
    const char* answer;
  } cases[] = {
      {"[]", R"({"error":"invalid_json"})"},
      {R"({"enabled":"yes"})", R"({"error":"invalid","field":"enabled","reason":"type"})"},
      {R"({"pin":1234})", R"({"error":"invalid","field":"pin","reason":"type"})"},
      {R"({"new_pin":1234})", R"({"error":"invalid","field":"new_pin","reason":"type"})"},
      {R"({"scenes":[]})", R"({"error":"invalid","field":"scenes","reason":"type"})"},
      {R"({"scenes":{"smoke":false,"dance":true}})",
       R"({"error":"invalid","field":"scenes.dance","reason":"unknown"})"},
      {R"({"scenes":{"smoke":1}})", R"({"error":"invalid","field":"scenes.smoke","reason":"type"})"},
      {R"({"scenes":{"smoke\u0000x":true}})",
       R"({"error":"invalid","field":"scenes.smoke\u0000x","reason":"unknown"})"},
      {R"({"":true})", R"({"error":"invalid","field":"","reason":"unknown"})"},
      {R"({"colour":1,"enabled":2})", R"({"error":"invalid","field":"colour","reason":"unknown"})"},
  };
  for (const auto& c : cases) expect_refused(c.body, 400, c.answer);
}

TEST_F(AdultApiTest, GuardedChangesNeedTheStoredPin) {
  store_pin();
  expect_refused(R"({"scenes":{"smoke":true}})", 403, R"({"error":"pin_required","field":"pin"})");
  // The right PIN does not help a new one that is too short; the answer names new_pin, not pin.
  expect_refused(R"({"new_pin":"56","pin":"1234"})", 400,
                 R"({"error":"invalid","field":"new_pin","reason":"range"})");

  // Repeating what is stored, or switching off, needs no PIN; a wrong one is not even looked at.
  EXPECT_EQ(put(R"({"scenes":{"poke":true},"pin":"0000"})").status, 200);
  EXPECT_EQ(put(R"({"enabled":false,"scenes":{"morning":false}})").status, 200);
  EXPECT_FALSE(device.settings_.adult.enabled);
  // Turning "morning" off clears bit 0: 0xFD becomes 0xFC. Turning things off needed no PIN.
  EXPECT_EQ(device.settings_.adult.scenes, 0xFC);

  EXPECT_EQ(put(R"({"enabled":true,"scenes":{"smoke":true},"pin":"1234"})").status, 200);
  EXPECT_TRUE(device.settings_.adult.enabled);
  // Turning "smoke" on sets bit 1: 0xFC becomes 0xFE, and "morning" stays off because the body
  // does not name it.
  EXPECT_EQ(device.settings_.adult.scenes, 0xFE);

  // Copied before the change, because a new PIN must come with a new salt.
  const std::string old_salt = device.settings_.adult.pin_salt;
  EXPECT_EQ(put(R"({"pin":"1234","new_pin":"87654321"})").status, 200);
  EXPECT_NE(device.settings_.adult.pin_salt, old_salt);
  EXPECT_TRUE(verify_pin(device.settings_.adult, "87654321"));
}

TEST_F(AdultApiTest, NewPinWithoutStoredPinNeedsSwitchingOn) {
  // With no PIN stored there is nothing to prove the change with, so new_pin alone is refused.
  expect_refused(R"({"new_pin":"5678"})", 403, R"({"error":"pin_required","field":"pin"})");
  // Switching on takes "pin" as the PIN, whatever "new_pin" says.
  EXPECT_EQ(put(R"({"new_pin":"5678","enabled":true,"pin":"2468"})").status, 200);
  EXPECT_TRUE(verify_pin(device.settings_.adult, "2468"));
}

TEST_F(AdultApiTest, LockedScenesRefuseGuardedChangesOnly) {
  store_pin();
  device.adult_scenes_locked = true;
  // 423 comes although the PIN is right: the device's lock outranks it.
  expect_refused(R"({"scenes":{"smoke":true},"pin":"1234"})", 423, R"({"error":"adult_locked"})");
  EXPECT_EQ(put(R"({"enabled":false})").status, 200);
}

TEST_F(AdultApiTest, FiveWrongPinsStartTheLockout) {
  store_pin();
  const std::string wrong = R"({"scenes":{"smoke":true},"pin":"9999"})";
  // The fifth wrong PIN is still answered with 403; only the request after it meets the lockout.
  for (int i = 0; i < 5; ++i) {
    expect_refused(wrong, 403, R"({"error":"wrong_pin","field":"pin"})");
  }
  // Even the right PIN is refused now, so an answer during the lockout tells nothing about the
  // PIN.
  ApiResponse locked = put(R"({"scenes":{"smoke":true},"pin":"1234"})");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.content_type, "application/json");
  const Json answer = testing::doc(locked.body);
  EXPECT_EQ(answer["error"], "locked");
  EXPECT_GE(answer["retry_after_s"].get<int>(), 1);
  EXPECT_LE(answer["retry_after_s"].get<int>(), 30);
  // An unguarded change still goes through.
  EXPECT_EQ(put(R"({"scenes":{"poke":false}})").status, 200);

  // The lockout ends by elapsed time; a wrong PIN meanwhile is not counted.
  device.clock_ms += kLockoutMs - 1;
  // One millisecond is left and is rounded up to a whole second, so a client is not told to retry
  // after 0 s.
  EXPECT_EQ(testing::doc(put(wrong).body)["retry_after_s"], 1);
  device.clock_ms += 1;
  EXPECT_EQ(put(R"({"scenes":{"smoke":true},"pin":"1234"})").status, 200);
}

TEST_F(AdultApiTest, RightPinForgivesEarlierMistakes) {
  store_pin();
  const std::string wrong = R"({"scenes":{"smoke":true},"pin":"9999"})";
  // Four mistakes stay one below the limit of five. Without the reset by the right PIN, the second
  // four would run into the lockout and get 429.
  for (int i = 0; i < 4; ++i) put(wrong);
  EXPECT_EQ(put(R"({"scenes":{"smoke":true},"pin":"1234"})").status, 200);
  // Turns "smoke" off again behind the API. Otherwise the next requests would repeat what is
  // stored and their PIN would not be looked at.
  device.settings_.adult.scenes = 0xFD;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(put(wrong).status, 403);
  EXPECT_EQ(put(R"({"scenes":{"smoke":true},"pin":"1234"})").status, 200);
}

TEST_F(AdultApiTest, WrongPinsShareTheLoginLockout) {
  store_pin();
  set_password("secret1");
  // Once a password is set the requests need the bearer token; without it they would not get as
  // far as the PIN check.
  for (int i = 0; i < 5; ++i) {
    send("PUT", "/api/adult", R"({"scenes":{"smoke":true},"pin":"9999"})", bearer);
  }
  // The password is right, so the 429 can only come from the wrong PINs: both routes feed one
  // failure count.
  EXPECT_EQ(send("POST", "/api/login", R"({"password":"secret1"})").status, 429);
}

}  // namespace
}  // namespace vormelind

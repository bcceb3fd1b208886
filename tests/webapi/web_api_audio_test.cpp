/*
 * Checks the audio status and the sound test route. The fake device fills an AudioReport through a
 * replaceable function, and the API turns that report and the settings into JSON. Accepted sound
 * tests are recorded in device.sound_tests, which shows what reached the device and that refused
 * ones did not.
 */
#include <gtest/gtest.h>

#include <string>

#include "web_api_fixture.h"

namespace vormelind {
namespace {

// Installs a default report before each test; a test may replace the function or empty it. The
// lambda captures this, so it must not outlive the fixture.
class AudioApiTest : public testing::WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    // A speaker and a microphone that has not listened yet; levels untouched.
    device.fill_audio = [this](AudioReport& report) {
      // Copied before anything is changed, to keep the values the API put into the report before
      // asking the device.
      presets = report;
      report.speaker = true;
      report.microphone = true;
    };
  }

  ApiResponse test_sound(const std::string& body) { return send("POST", "/api/audio/test", body); }

  AudioReport presets;
};

TEST_F(AudioApiTest, NotPlayingIsNotSupported) {
  device.plays = false;  // a volume of 0, say
  ApiResponse response = test_sound(R"({"sound":"chirp"})");
  EXPECT_EQ(response.status, 501);
  EXPECT_EQ(response.body, R"({"error":"not_supported"})");

  // An empty function stands for a device without audio, and then the status route answers "not
  // supported" too.
  device.fill_audio = nullptr;  // no audio at all
  EXPECT_EQ(send("GET", "/api/audio").body, R"({"error":"not_supported"})");
  EXPECT_EQ(test_sound(R"({"sound":"chirp"})").status, 501);
}

TEST_F(AudioApiTest, StatusWhileNotListening) {
  device.settings_.volume = 35;
  Json answer = testing::doc(send("GET", "/api/audio").body);
  // The levels start at -120, yet the answer below shows null for them: while not listening they
  // are no measurement.
  EXPECT_EQ(presets.level_db, -120.0f);
  EXPECT_EQ(presets.floor_db, -120.0f);
  EXPECT_EQ(json_write(answer["output"]),
            R"({"available":true,"enabled":true,"volume":35,"playing":false})");
  EXPECT_EQ(json_write(answer["ears"]),
            R"({"available":true,"enabled":false,"listening":false,"sensitivity":50,)"
            R"("level_db":null,"floor_db":null,"threshold_db":null,"music":false,"beat_ms":0,)"
            R"("silent":false,"last_event":null,"last_event_age_s":-1})");
}

TEST_F(AudioApiTest, LevelsWhileListeningHaveOneDecimal) {
  // Replaces the function from SetUp, so speaker and microphone are not set here; only the "ears"
  // part is looked at.
  device.fill_audio = [](AudioReport& report) {
    report.listening = true;
    report.level_db = -42.35f;
    report.floor_db = 3.25f;
    report.threshold_db = 12.0f;
    report.music = true;
    report.beat_ms = 480;
    report.last_event = "beat";
    report.last_event_age_s = 3;
  };
  const Json ears = testing::doc(send("GET", "/api/audio").body)["ears"];
  // Levels are rounded to one decimal, a half going away from zero: 3.25 gives 3.3. A whole number
  // is written without a decimal: 12.0 gives 12.
  EXPECT_EQ(json_write(ears["level_db"]), "-42.4");
  EXPECT_EQ(json_write(ears["floor_db"]), "3.3");
  EXPECT_EQ(json_write(ears["threshold_db"]), "12");
  EXPECT_EQ(ears["beat_ms"], 480);
  EXPECT_EQ(ears["last_event"], "beat");
  EXPECT_EQ(ears["last_event_age_s"], 3);
}

TEST_F(AudioApiTest, AdultSoundsOnlyWhileTheSectionIsOnAndUnlocked) {
  // Asks the API anew on each call, so the list follows the changes to settings and lock made in
  // between.
  auto sounds = [this] { return testing::doc(send("GET", "/api/audio").body)["sounds"]; };
  ASSERT_EQ(sounds().size(), 26u);
  EXPECT_EQ(sounds()[0], "chirp");
  EXPECT_EQ(test_sound(R"({"sound":"lighter"})").body,
            R"({"error":"invalid","field":"sound","reason":"unknown"})");

  device.settings_.adult.enabled = true;
  // 26 sounds plus 8 adult ones make 34. The adult ones come after the others, so index 33 is the
  // last of them.
  ASSERT_EQ(sounds().size(), 34u);
  EXPECT_EQ(sounds()[33], "brr");
  EXPECT_EQ(test_sound(R"({"sound":"lighter"})").body, R"({"ok":true})");

  device.adult_scenes_locked = true;
  EXPECT_EQ(sounds().size(), 26u);
  EXPECT_EQ(test_sound(R"({"sound":"lighter"})").status, 400);
  // "lighter" was requested three times but only the request with the section on and unlocked
  // reached the device. A sound that is not offered is answered as unknown, with no hint that it
  // exists.
  ASSERT_EQ(device.sound_tests.size(), 1u);
}

TEST_F(AudioApiTest, TestMembersAreCheckedInBodyOrder) {
  // Exactly the longest text allowed; the row below adds one more "t" to make it 121 bytes.
  const std::string text120(120, 't');
  // The first two rows hold the same mistakes in swapped order and name whichever comes first.
  // 2147483648 is one more than an int32_t can hold and counts as a wrong type, while 101 is an
  // integer out of range. The rule of one sound or one text comes into play when the members
  // themselves are fine.
  const struct {
    std::string body;
    const char* field;
    const char* reason;
  } cases[] = {
      {R"({"volume":0,"sound":"nope"})", "volume", "range"},
      {R"({"sound":"nope","volume":0})", "sound", "unknown"},
      {R"({"sound":""})", "sound", "unknown"},
      {R"({"sound":"chirp\u0000x"})", "sound", "unknown"},
      {R"({"sound":5})", "sound", "type"},
      {R"({"text":""})", "text", "empty"},
      {R"({"text":")" + text120 + R"(t"})", "text", "too_long"},
      {R"({"text":7})", "text", "type"},
      {R"({"sound":"chirp","volume":101})", "volume", "range"},
      {R"({"sound":"chirp","volume":50.5})", "volume", "type"},
      {R"({"sound":"chirp","volume":"50"})", "volume", "type"},
      {R"({"sound":"chirp","volume":2147483648})", "volume", "type"},
      {R"({"sound":"chirp","loud":true})", "loud", "unknown"},
      {R"({})", "sound", "sound_or_text"},
      {R"({"sound":"chirp","text":"hi"})", "sound", "sound_or_text"},
  };
  for (const auto& c : cases) {
    ApiResponse response = test_sound(c.body);
    EXPECT_EQ(response.status, 400) << c.body;
    EXPECT_EQ(response.body, std::string(R"({"error":"invalid","field":")") + c.field +
                                 R"(","reason":")" + c.reason + R"("})")
        << c.body;
  }
  EXPECT_EQ(test_sound("[]").body, R"({"error":"invalid_json"})");
  EXPECT_TRUE(device.sound_tests.empty());
}

TEST_F(AudioApiTest, ValidTestsReachTheDevice) {
  // 60 two-byte letters are 120 bytes, the most a text may have.
  std::string umlauts;
  for (int i = 0; i < 60; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(test_sound(R"({"text":")" + umlauts + R"("})").body, R"({"ok":true})");
  EXPECT_EQ(test_sound(R"({"volume":100,"sound":"chirp"})").body, R"({"ok":true})");
  // One byte more makes 121 bytes but only 61 letters, so the limit counts bytes and not letters.
  EXPECT_EQ(test_sound(R"({"text":")" + umlauts + R"(a"})").status, 400);
  ASSERT_EQ(device.sound_tests.size(), 2u);
  EXPECT_EQ(device.sound_tests[0].sound, "");
  EXPECT_EQ(device.sound_tests[0].text, umlauts);
  // 0 means that the body gave no volume. It cannot be confused with a given one, because
  // "volume":0 is refused.
  EXPECT_EQ(device.sound_tests[0].volume, 0);
  EXPECT_EQ(device.sound_tests[1].sound, "chirp");
  EXPECT_EQ(device.sound_tests[1].volume, 100);
}

}  // namespace
}  // namespace vormelind

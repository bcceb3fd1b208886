/*
 * Checks the desktop's own settings in three layers: parsing and writing the JSON text, loading
 * and saving desktop.json, and the /api/desktop route. Unusable values of single keys fall back to
 * defaults, while text that is not valid JSON is refused as a whole. The storage fixture points
 * the process-wide data folder at its own root and shares one settings record between requests, so
 * later steps of a test see what earlier ones changed.
 */
#include "desktop/web/desktop_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform_services.h"
#include "tests/desktop/shell_fixture.h"
#include "tests/webapi/fake_device.h"
#include "webapi/web_api.h"

namespace tavik {
namespace {

using vormelind::ApiRequest;
using vormelind::ApiResponse;

// Packs the fields other than the place into one line, so that a table row can state the whole
// expected result. The defaults read "3 - music - - []": size 3, PC music on, the other switches
// off and no version.
std::string plain_fields(const DesktopSettings& s) {
  return std::to_string(s.size) + (s.wait_for_monitor ? " wait" : " -") +
         (s.pc_music ? " music" : " -") + (s.intro_done ? " intro" : " -") +
         (s.weather_hint_done ? " hint" : " -") + " [" + s.last_version + "]";
}

TEST(DesktopSettingsTest, ReadsEachKeyByItsTypeAndDefaultsTheRest) {
  struct Case {
    const char* text;
    const char* fields;
  };
  // A value of the wrong type or out of range gives the default and is not converted or clamped:
  // size 5 becomes 3, not 4, and 2.0 is refused because it is not written as an integer. Valid
  // JSON that is not an object counts as an empty document.
  const Case cases[] = {
      {"{}", "3 - music - - []"},
      {"[1,2]", "3 - music - - []"},
      {R"({"size":5})", "3 - music - - []"},
      {R"({"size":2})", "2 - music - - []"},
      {R"({"size":4})", "4 - music - - []"},
      {R"({"size":"4"})", "3 - music - - []"},
      {R"({"size":4.5})", "3 - music - - []"},
      {R"({"size":2.0})", "3 - music - - []"},
      {R"({"size":-2147483648})", "3 - music - - []"},
      {R"({"pc_music":0})", "3 - music - - []"},
      {R"({"pc_music":false,"wait_for_monitor":true,"intro_done":true,)"
       R"("weather_hint_done":true,"last_version":"0.2.0"})",
       "3 wait - intro hint [0.2.0]"},
      {R"({"last_version":5,"intro_done":"yes"})", "3 - music - - []"},
  };
  for (const Case& c : cases) {
    DesktopSettings settings;
    settings.size = 4;  // a value loaded before is not kept
    settings.intro_done = true;
    ASSERT_TRUE(parse_desktop_settings(c.text, settings)) << c.text;
    EXPECT_EQ(plain_fields(settings), c.fields) << c.text;
    EXPECT_FALSE(settings.place.present) << c.text;
  }
}

TEST(DesktopSettingsTest, PlaceIsReadOnlyFromAnObject) {
  DesktopSettings settings;
  ASSERT_TRUE(parse_desktop_settings(R"({"place":"x"})", settings));
  EXPECT_FALSE(settings.place.present);

  // An empty object is enough to make the place present; its missing keys take defaults.
  ASSERT_TRUE(parse_desktop_settings(R"({"place":{}})", settings));
  EXPECT_TRUE(settings.place.present);
  EXPECT_EQ(settings.place.monitor, "");
  EXPECT_DOUBLE_EQ(settings.place.x, 0.9);
  EXPECT_DOUBLE_EQ(settings.place.y, 1.0);
  EXPECT_EQ(settings.place.monitor_w, 0);

  ASSERT_TRUE(parse_desktop_settings(
      R"({"place":{"monitor":"m","device":"d","x":0.25,"y":1,"monitor_w":1920,"monitor_h":1.5}})",
      settings));
  EXPECT_EQ(settings.place.device, "d");
  EXPECT_DOUBLE_EQ(settings.place.x, 0.25);
  EXPECT_DOUBLE_EQ(settings.place.y, 1.0);
  EXPECT_EQ(settings.place.monitor_w, 1920);
  // The 1.5 is refused for a whole-number field, while y accepts the integer 1 as a fraction.
  EXPECT_EQ(settings.place.monitor_h, 0);

  // A document without a place keeps the place the record holds.
  ASSERT_TRUE(parse_desktop_settings("{}", settings));
  EXPECT_TRUE(settings.place.present);
  EXPECT_EQ(settings.place.monitor, "m");
}

TEST(DesktopSettingsTest, BrokenTextChangesNothing) {
  DesktopSettings settings;
  settings.size = 2;
  // The last text has a complete object followed by a stray brace; trailing characters also make
  // the whole text invalid.
  for (const char* text : {"", "{", "{\"size\":3", "{}}"}) {
    EXPECT_FALSE(parse_desktop_settings(text, settings)) << text;
    EXPECT_EQ(settings.size, 2) << text;
  }
}

TEST(DesktopSettingsTest, WritesKeysInOrderWithThePlaceLast) {
  DesktopSettings settings;
  // Without a place, the key is left out altogether and not written as null.
  EXPECT_EQ(desktop_settings_json(settings),
            R"({"size":3,"wait_for_monitor":false,"pc_music":true,"intro_done":false,)"
            R"("weather_hint_done":false,"last_version":""})");
  settings.place = Placement{true, "mon", "dev", 0.5, 1.0, 1920, 1080};
  EXPECT_EQ(desktop_settings_json(settings),
            R"({"size":3,"wait_for_monitor":false,"pc_music":true,"intro_done":false,)"
            R"("weather_hint_done":false,"last_version":"","place":{"monitor":"mon",)"
            R"("device":"dev","x":0.5,"y":1,"monitor_w":1920,"monitor_h":1080}})");
  DesktopSettings back;
  // Reads the written text back, so that writer and parser cannot drift apart in their key names.
  ASSERT_TRUE(parse_desktop_settings(desktop_settings_json(settings), back));
  EXPECT_EQ(back.place.device, "dev");
  EXPECT_EQ(back.place.monitor_h, 1080);
}

class DesktopStorageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The data folder is a setting of the whole process, so the old value is kept and restored for
    // the tests that follow.
    saved_dir_ = sim::sim_options().data_dir;
    sim::sim_options().data_dir = root_;
  }
  void TearDown() override {
    sim::sim_options().data_dir = saved_dir_;
    ShellTest::TearDown();
  }

  ApiResponse send(const char* method, const std::string& body = "",
                   const std::string& password = "") {
    // Filled by position, so a change in the order of ApiRequest's fields would silently shift
    // these values.
    ApiRequest request{method, "/api/desktop", body, "127.0.0.1:48673", "", password};
    return handle_desktop_api(settings_, api_, request);
  }

  std::string saved_dir_;
  DesktopSettings settings_;
  vormelind::testing::FakeDevice device_;
  // Has no characters to serve; it is here for the login check that the desktop route shares with
  // the core API.
  vormelind::WebApi api_{&device_, nullptr, 0, nullptr, 0};
};

TEST_F(DesktopStorageTest, LoadsWhatWasSavedAndLogsABrokenFile) {
  DesktopSettings settings;
  load_desktop_settings(settings);  // nothing stored
  EXPECT_EQ(plain_fields(settings), "3 - music - - []");

  settings.size = 4;
  settings.place.present = true;
  ASSERT_TRUE(save_desktop_settings(settings));
  DesktopSettings loaded;
  load_desktop_settings(loaded);
  EXPECT_EQ(loaded.size, 4);
  EXPECT_TRUE(loaded.place.present);

  // A broken file is logged and passed over, so the program starts with defaults instead of
  // failing.
  write_file(path("desktop.json"), "{");
  DesktopSettings fresh;
  testing::internal::CaptureStderr();
  load_desktop_settings(fresh);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("desktop.json: ignored (not valid)\n"),
            std::string::npos);
  EXPECT_EQ(fresh.size, 3);
}

TEST_F(DesktopStorageTest, ApiReadsAndSwitchesPcMusic) {
  ApiResponse got = send("GET");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, R"({"pc_music":true})");

  // Unknown keys such as "other" are ignored, and the answer holds the new state.
  ApiResponse put = send("PUT", R"({"pc_music":false,"other":1})");
  EXPECT_EQ(put.status, 200);
  EXPECT_EQ(put.body, R"({"pc_music":false})");
  EXPECT_NE(read_file(path("desktop.json")).find(R"("pc_music":false)"), std::string::npos);
  EXPECT_EQ(send("GET").body, R"({"pc_music":false})");

  // The setting is false at this point, so a text "true" or a number 1 taken for a boolean would
  // show up in the check after the loop.
  for (const char* body : {R"({"pc_music":"true"})", "", "[true]", "{", R"({"pc_music":1})"}) {
    ApiResponse refused = send("PUT", body);
    EXPECT_EQ(refused.status, 400) << body;
    EXPECT_EQ(refused.body, R"({"error":"invalid","field":"pc_music"})") << body;
  }
  EXPECT_FALSE(settings_.pc_music);

  // Removes the file first, so that its absence afterwards proves the refused POST wrote nothing.
  std::remove(path("desktop.json").c_str());
  ApiResponse post = send("POST", R"({"pc_music":true})");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.body, R"({"error":"method_not_allowed"})");
  EXPECT_FALSE(settings_.pc_music);
  EXPECT_FALSE(std::filesystem::exists(path("desktop.json")));
}

TEST_F(DesktopStorageTest, ApiIsAsProtectedAsTheSettings) {
  ApiRequest set{"PUT", "/api/password", R"({"new":"secret-1"})", "", "", ""};
  ASSERT_EQ(api_.handle_request(set).status, 200);
  ApiRequest settings{"GET", "/api/settings", "", "", "", ""};
  // Takes the core API's own refusal as the model, so the desktop route has to answer with the
  // same body.
  ApiResponse core_refusal = api_.handle_request(settings);
  ASSERT_EQ(core_refusal.status, 401);

  ApiResponse refused = send("GET");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, core_refusal.body);
  EXPECT_EQ(send("PUT", R"({"pc_music":false})").status, 401);
  // The refused PUT asked for false; the value still being true shows the login check comes before
  // the change.
  EXPECT_TRUE(settings_.pc_music);
  // Refused methods are judged only once the caller is known.
  EXPECT_EQ(send("POST", "", "secret-1").status, 405);
  EXPECT_EQ(send("PUT", R"({"pc_music":false})", "secret-1").body, R"({"pc_music":false})");
}

}  // namespace
}  // namespace tavik

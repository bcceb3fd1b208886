/*
 * Checks how a change of settings is examined, applied and answered. A body is taken as a whole or
 * not at all: the first fault is reported with its field and a reason, and the device's apply
 * counter shows that nothing was stored. Accepted bodies are then checked for what changes beyond
 * the members they name, such as tokens dropped with a new address, a zone name that brings its
 * rule, or page sizes. One test leaves the settings route to put the other storing routes through
 * a failed write.
 */
#include <gtest/gtest.h>

#include <string>

#include "character/ghost/ghost_character.h"
#include "core/journal.h"
#include "core/settings_document.h"
#include "core/time_zone_table.h"
#include "core/widget_size_words.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

// The only character on offer, so any other name, such as "nobody", is refused as unknown.
const CharacterDef* const kCharacters[] = {&kGhostCharacter};

class SettingsApiTest : public testing::WebApiTest {
 protected:
  SettingsApiTest() : WebApiTest(kCharacters, 1) {}

  ApiResponse put(const std::string& body) { return send("PUT", "/api/settings", body); }
};

TEST_F(SettingsApiTest, RefusesTheFirstBadMemberWithItsFieldAndReason) {
  // The field is a dotted path into the body, such as "mood.snooze", so a client can mark the
  // matching input.
  struct Case {
    std::string body;
    const char* field;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"language":"fr"})", "language", "range"},
      {R"({"language":1})", "language", "type"},
      {R"({"character":"nobody"})", "character", "unknown"},
      {R"({"character":7})", "character", "type"},
      {R"({"brightness":50.5})", "brightness", "type"},
      {R"({"brightness":4})", "brightness", "range"},
      {R"({"volume":101})", "volume", "range"},
      {R"({"sound":"yes"})", "sound", "type"},
      {R"({"name":")" + std::string(25, 'n') + R"("})", "name", "too_long"},
      {R"({"name":"a\nb"})", "name", "invalid"},
      {R"({"timezone":""})", "timezone", "empty"},
      {R"({"timezone":"no rule here"})", "timezone", "range"},
      {R"({"timezone":"CET168"})", "timezone", "range"},
      {R"({"timezone_id":"Mars/Olympus"})", "timezone_id", "unknown"},
      {R"({"timezone_id":"Europe/Berlin\u0000x"})", "timezone_id", "invalid"},
      {R"({"timezone":"UTC0\u0000x"})", "timezone", "invalid"},
      {R"({"ntp_server":""})", "ntp_server", "empty"},
      {R"({"mood":{"night_start_hour":24}})", "mood.night_start_hour", "range"},
      {R"({"mood":{"ignore_minutes":0}})", "mood.ignore_minutes", "range"},
      {R"({"mood":{"snooze":1}})", "mood.snooze", "unknown"},
      {R"({"mood":[]})", "mood", "type"},
      {R"({"modules":{"voice":true}})", "modules.voice", "not_available"},
      {R"({"modules":{"music":true}})", "modules.music", "not_available"},
      {R"({"modules":{"weather":1}})", "modules.weather", "type"},
      {R"({"modules":{"radio":false}})", "modules.radio", "unknown"},
      {R"({"weather":{"lat":48.1}})", "weather.lon", "empty"},
      {R"({"weather":{"lon":11.5}})", "weather.lat", "empty"},
      {R"({"weather":{"lat":null,"lon":11.5}})", "weather.lat", "empty"},
      {R"({"weather":{"lat":48.1,"lon":null}})", "weather.lon", "empty"},
      {R"({"weather":{"lat":90.5,"lon":0}})", "weather.lat", "range"},
      {R"({"weather":{"lat":"48","lon":0}})", "weather.lat", "type"},
      {R"({"weather":{"lon":-180.01,"lat":0}})", "weather.lon", "range"},
      {R"({"weather":{"hot_c":3}})", "weather.hot_c", "range"},
      {R"({"weather":{"cold_c":20,"hot_c":10}})", "weather.cold_c", "order"},
      {R"({"weather":{"windy_kmh":4}})", "weather.windy_kmh", "range"},
      {R"({"weather":{"sky":1}})", "weather.sky", "unknown"},
      {R"({"audio":{"ear_sensitivity":101}})", "audio.ear_sensitivity", "range"},
      {R"({"pages":{}})", "pages", "type"},
      {R"({"home":{"widget":"radio"}})", "home.widget", "unknown"},
      {R"({"security":{}})", "security", "forbidden"},
      {R"({"wifi":{}})", "wifi", "forbidden"},
      {R"({"adult":{}})", "adult", "forbidden"},
      {R"({"network_name":"x"})", "network_name", "unknown"},
      {R"({"x":1})", "x", "unknown"},
      {R"({"volume":10,"language":"fr"})", "language", "range"},
  };
  for (const Case& c : cases) {
    ApiResponse response = put(c.body);
    EXPECT_EQ(response.status, 400) << c.body;
    EXPECT_EQ(response.body, std::string(R"({"error":"invalid","field":")") + c.field +
                                 R"(","reason":")" + c.reason + R"("})")
        << c.body;
  }
  // Covers all rows at once. The last one matters most: its volume is valid and stands before the
  // bad language, and still must not be applied.
  EXPECT_EQ(device.applied, 0);
}

TEST_F(SettingsApiTest, ThresholdOrderCountsTheStoredValue) {
  // The body below carries only hot_c, so the comparison has to use this stored value. Equal is
  // not enough: 12 against 12 is refused, and the error names cold_c although the client did not
  // send it; 13 passes.
  device.settings_.weather.cold_c = 12;
  EXPECT_EQ(put(R"({"weather":{"hot_c":12}})").body,
            R"({"error":"invalid","field":"weather.cold_c","reason":"order"})");
  EXPECT_EQ(put(R"({"weather":{"hot_c":13}})").status, 200);
}

TEST_F(SettingsApiTest, NinePagesAreTooMany) {
  std::string pages = R"({"pages":[)";
  // The entries differ in nothing, so their number is what the error is about.
  for (int i = 0; i < 9; ++i) pages += std::string(i > 0 ? "," : "") + R"({"widget":"clock"})";
  EXPECT_EQ(put(pages + "]}").body, R"({"error":"invalid","field":"pages","reason":"too_many"})");
}

// An array or a string is valid JSON but gets the same error as broken text or an empty body.
TEST_F(SettingsApiTest, BodyMustBeAnObject) {
  for (const char* body : {"[]", R"("settings")", "{", ""}) {
    EXPECT_EQ(put(body).body, R"({"error":"invalid_json"})") << body;
  }
  EXPECT_EQ(device.applied, 0);
}

TEST_F(SettingsApiTest, AcceptedBodyIsAppliedAndAnsweredWithoutSecrets) {
  device.settings_.home_assistant.token = "ha-secret";
  // Values that could be mistaken for absent ones are all accepted: volume 0, an empty name and a
  // position cleared with two nulls. Switching voice off is fine too, although switching it on is
  // refused on this device.
  ApiResponse response = put(R"({"volume":0,"name":"","weather":{"lat":null,"lon":null},)"
                             R"("mood":{"night_start_hour":22},"modules":{"voice":false}})");
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(device.applied, 1);
  EXPECT_EQ(device.settings_.volume, 0);
  EXPECT_EQ(device.settings_.mood.night_start_hour, 22);
  // The body does not mention the token, so the stored one has to stay; it is also kept out of the
  // answer.
  EXPECT_EQ(device.settings_.home_assistant.token, "ha-secret");
  EXPECT_EQ(response.body.find("ha-secret"), std::string::npos);
  EXPECT_EQ(testing::doc(response.body)["volume"], 0);
}

// A stored token follows its address only within the same scheme, host and
// port; elsewhere it is dropped unless the body brings a new one.
TEST_F(SettingsApiTest, StoredTokenStaysWithItsOrigin) {
  struct Case {
    std::string body;
    const char* ha_token;       // stored afterwards
    const char* discord_token;  // stored afterwards
    const char* dropped;        // "tokens_dropped", or "" when absent
  };
  const Case cases[] = {
      {R"({"home_assistant":{"url":"http://evil.example:8123"}})", "", "dc-secret",
       R"(["home_assistant.token"])"},
      {R"({"home_assistant":{"url":"http://ha.local:8124"}})", "", "dc-secret",
       R"(["home_assistant.token"])"},
      {R"({"home_assistant":{"url":"https://ha.local:8123"}})", "", "dc-secret",
       R"(["home_assistant.token"])"},
      {R"({"home_assistant":{"url":""}})", "", "dc-secret", R"(["home_assistant.token"])"},
      {R"({"music":{"discord_url":"http://127.0.0.1:9/"}})", "ha-secret", "",
       R"(["music.discord_token"])"},
      {R"({"home_assistant":{"url":"http://evil.example"},"music":{"discord_url":"http://x:1"}})",
       "", "", R"(["home_assistant.token","music.discord_token"])"},
      // Same origin: another path, the host's case, the default port written out.
      {R"({"home_assistant":{"url":"HTTP://HA.local:8123/api/"}})", "ha-secret", "dc-secret", ""},
      {R"({"music":{"discord_url":"http://localhost:80/x"}})", "ha-secret", "dc-secret", ""},
      // A new token comes with the new address.
      {R"({"home_assistant":{"url":"http://other:8123","token":"fresh"}})", "fresh", "dc-secret",
       ""},
      {R"({"volume":5})", "ha-secret", "dc-secret", ""},
  };
  for (const Case& c : cases) {
    // Put back for each row, since the row before may have changed the addresses or dropped a
    // token.
    device.settings_.home_assistant.url = "http://ha.local:8123";
    device.settings_.home_assistant.token = "ha-secret";
    device.settings_.music.discord_url = "http://localhost";
    device.settings_.music.discord_token = "dc-secret";
    ApiResponse response = put(c.body);
    ASSERT_EQ(response.status, 200) << c.body << " " << response.body;
    EXPECT_EQ(device.settings_.home_assistant.token, c.ha_token) << c.body;
    EXPECT_EQ(device.settings_.music.discord_token, c.discord_token) << c.body;
    const Json answer = testing::doc(response.body);
    // With nothing dropped the member is absent altogether; it is not written as an empty list.
    if (*c.dropped == '\0') {
      EXPECT_FALSE(answer.contains("tokens_dropped")) << c.body;
    } else {
      EXPECT_EQ(json_write(answer["tokens_dropped"]), c.dropped) << c.body;
    }
    // The answer must describe the state after the change, so a dropped token already reads as not
    // set.
    EXPECT_EQ(answer["home_assistant"]["token_set"], *c.ha_token != '\0') << c.body;
  }
}

// A store the device cannot make is a 500 with "save_failed", and the
// record stays what was stored before.
TEST_F(SettingsApiTest, EveryStoringRouteReportsAFailedWrite) {
  // Without a journal the memory reset would end in a 501 and never get as far as the write that
  // is to fail.
  Journal journal;
  journal.totals[0] = 9;
  device.journal_record = &journal;
  device.storage_fails = true;
  // The settings as text before the requests, to compare the whole record in one step afterwards.
  const std::string before = write_settings(device.settings_, true);
  const std::pair<const char*, const char*> requests[] = {
      {"/api/settings", R"({"volume":5})"},
      {"/api/password", R"({"new":"secret12"})"},
      {"/api/adult", R"({"enabled":true,"pin":"1234"})"},
      {"/api/wifi", R"({"ssid":"home","password":"12345678"})"},
      {"/api/memory/reset", R"({"confirm":true})"},
      {"/api/factory-reset", R"({"confirm":true})"},
  };
  for (const auto& [path, body] : requests) {
    // The two reset routes take POST and the others PUT, so the word in the path decides the
    // method.
    const bool put_route = std::string(path).find("reset") == std::string::npos;
    ApiResponse response = send(put_route ? "PUT" : "POST", path, body);
    EXPECT_EQ(response.status, 500) << path << " " << response.body;
    EXPECT_EQ(response.body, R"({"error":"save_failed"})") << path;
  }
  EXPECT_EQ(write_settings(device.settings_, true), before);
  // The journal was not emptied in spite of the confirmed reset: the count from above is still
  // there.
  EXPECT_EQ(journal.totals[0], 9u);
  // The counters are added up because none of the three actions may follow a failed write; one of
  // them alone would spoil the zero.
  EXPECT_EQ(device.factory_resets + device.restarts + device.connects, 0);
  // No password was stored, so none is asked for.
  EXPECT_EQ(send("GET", "/api/settings").status, 200);
}

// An empty object is a valid change that names nothing. It still goes through the whole path and
// is applied once, and the stored page leaves it with the full size in place of the small one.
TEST_F(SettingsApiTest, EmptyBodyStoresAgainWithFullPages) {
  device.settings_.pages = {{"clock", WidgetSize::Small, "{}"}};
  EXPECT_EQ(put("{}").status, 200);
  EXPECT_EQ(device.applied, 1);
  EXPECT_EQ(device.settings_.pages[0].size, WidgetSize::Full);
}

TEST_F(SettingsApiTest, ZoneNameBringsItsRule) {
  // The body holds both a rule and a zone name that do not fit each other. The name wins: the
  // stored rule is that of the zone and not "UTC0". The older spelling of the name is stored in
  // its current form.
  ASSERT_EQ(put(R"({"timezone":"UTC0","timezone_id":"Asia/Calcutta"})").status, 200);
  EXPECT_EQ(device.settings_.timezone_id, "Asia/Kolkata");
  EXPECT_STREQ(device.settings_.timezone.c_str(), find_time_zone("Asia/Kolkata")->rule);
}

TEST_F(SettingsApiTest, ForeignRuleClearsTheZoneName) {
  device.settings_.timezone_id = "Europe/Berlin";
  // Starts from a name and rule that belong together, so what follows is due to the new rule
  // alone.
  device.settings_.timezone = find_time_zone("Europe/Berlin")->rule;
  ASSERT_EQ(put(R"({"timezone":"UTC0"})").status, 200);
  // The new rule is not that of the stored zone, so keeping the name would show a zone whose time
  // the device does not follow.
  EXPECT_EQ(device.settings_.timezone_id, "");
  EXPECT_EQ(device.settings_.timezone, "UTC0");

  // The name was cleared above and is set again for the second half.
  device.settings_.timezone_id = "Europe/Berlin";
  ASSERT_EQ(
      put(std::string(R"({"timezone":")") + find_time_zone("Europe/Paris")->rule + "\"}").status,
      200);
  // Berlin and Paris share the same rule, so a rule taken from Paris still fits the stored name
  // and the name stays.
  EXPECT_EQ(device.settings_.timezone_id, "Europe/Berlin");
}

// A zone's offset may reach 167 hours either way, as the rule's times may.
TEST_F(SettingsApiTest, ZoneOffsetsUpToAWeek) {
  // 167 hours is the limit on both sides, minutes and seconds included; "CET168" in the table of
  // refusals is one hour too many. The list also has a name in angle brackets and a rule with an
  // offset of 0.
  for (const char* rule : {"CET+167", "CET-167:59:59", "CET-25", "<A>30", "UTC0"}) {
    ASSERT_EQ(put(std::string(R"({"timezone":")") + rule + "\"}").status, 200) << rule;
    // The rule is stored exactly as it was sent, not rewritten into another form.
    EXPECT_EQ(device.settings_.timezone, rule);
  }
}

TEST_F(SettingsApiTest, NewHomeTypeWithoutOptionsStartsFresh) {
  device.settings_.home = {"timer", WidgetSize::Full, R"({"mode":"pomodoro"})"};
  ASSERT_EQ(put(R"({"home":{"widget":"timer"}})").status, 200);
  // The size was Full before and the body does not give one, so it falls back to Small. The
  // settings, in contrast, are kept, because the widget type is still the timer.
  EXPECT_EQ(device.settings_.home.size, WidgetSize::Small);
  EXPECT_EQ(device.settings_.home.settings, R"({"mode":"pomodoro"})");

  ASSERT_EQ(put(R"({"home":{"widget":"clock","settings":null}})").status, 200);
  EXPECT_EQ(device.settings_.home.widget, "clock");
  // Another type cannot use the timer's settings, so they are replaced by an empty object. A null
  // here means the same as leaving the settings out.
  EXPECT_EQ(device.settings_.home.settings, "{}");
}

}  // namespace
}  // namespace vormelind

/*
 * Checks the defaults of Settings and how write_settings turns a record into indented JSON, with
 * the second argument deciding whether secrets are written or replaced by flags. Where spacing,
 * member order or the form of a number matters, the raw text is compared; elsewhere parsed reads
 * it back and values are looked up. Option text stored for a widget is embedded as an object, or
 * replaced by an empty one when it cannot be used.
 */
#include "core/settings_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"

namespace vormelind {
namespace {

// Puts the break between lines and not after the last, so the expected document ends with its
// closing brace.
std::string join_crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// The default document line by line, in the order and two-space indentation the writer uses. A new
// field or a changed default has to be entered here at its exact place. Secrets appear as flags
// such as token_set, since the comparison is made without them.
const std::vector<std::string> kDefaultLines = {
    "{",
    "  \"version\": 3,",
    "  \"language\": \"en\",",
    "  \"character\": \"tavik\",",
    "  \"name\": \"\",",
    "  \"timezone\": \"CET-1CEST,M3.5.0,M10.5.0/3\",",
    "  \"timezone_id\": \"\",",
    "  \"ntp_server\": \"pool.ntp.org\",",
    "  \"brightness\": 80,",
    "  \"sound\": true,",
    "  \"volume\": 60,",
    "  \"audio\": {",
    "    \"babble\": true,",
    "    \"night_mute\": true,",
    "    \"focus_quiet\": false,",
    "    \"ears\": false,",
    "    \"ear_sensitivity\": 50",
    "  },",
    "  \"mood\": {",
    "    \"night_start_hour\": 23,",
    "    \"night_end_hour\": 7,",
    "    \"night_dim\": true,",
    "    \"dreams\": true,",
    "    \"sleep\": true,",
    "    \"sleep_day_min\": 30,",
    "    \"sleep_night_min\": 5,",
    "    \"ignore_minutes\": 120",
    "  },",
    "  \"modules\": {",
    "    \"claude\": false,",
    "    \"home_assistant\": false,",
    "    \"weather\": false,",
    "    \"voice\": false,",
    "    \"calendar\": false,",
    "    \"music\": false",
    "  },",
    "  \"claude\": {",
    "    \"show\": {",
    "      \"reading\": true,",
    "      \"writing\": true,",
    "      \"running\": true,",
    "      \"building\": true,",
    "      \"testing\": true,",
    "      \"subagent\": true,",
    "      \"merged\": true",
    "    },",
    "    \"drink_reminder\": true,",
    "    \"drink_after_min\": 90",
    "  },",
    "  \"weather\": {",
    "    \"lat\": null,",
    "    \"lon\": null,",
    "    \"place\": \"\",",
    "    \"cold_c\": 3,",
    "    \"hot_c\": 26,",
    "    \"windy_kmh\": 35",
    "  },",
    "  \"home_assistant\": {",
    "    \"url\": \"\",",
    "    \"token_set\": false,",
    "    \"rules\": []",
    "  },",
    "  \"voice\": {",
    "    \"url\": \"\",",
    "    \"language\": \"follow\",",
    "    \"gesture\": \"double_tap\",",
    "    \"entities\": []",
    "  },",
    "  \"calendar\": {",
    "    \"source\": \"home_assistant\",",
    "    \"calendars\": [],",
    "    \"ical_url_set\": false,",
    "    \"lead_min\": 15,",
    "    \"announce\": true,",
    "    \"greeting\": true,",
    "    \"days\": 7",
    "  },",
    "  \"music\": {",
    "    \"players\": [],",
    "    \"control\": true,",
    "    \"cover\": true,",
    "    \"headphones\": true,",
    "    \"talk\": true,",
    "    \"genre_lookup\": true,",
    "    \"discord_url\": \"\",",
    "    \"discord_token_set\": false",
    "  },",
    "  \"adult\": {",
    "    \"enabled\": false,",
    "    \"scenes\": {",
    "      \"morning\": true,",
    "      \"smoke\": true,",
    "      \"eye_roll\": true,",
    "      \"poke\": true,",
    "      \"tests_red\": true,",
    "      \"pomodoro_quit\": true,",
    "      \"music_repeat\": true,",
    "      \"night_shift\": true",
    "    },",
    "    \"pin_set\": false",
    "  },",
    "  \"memory\": {",
    "    \"greeting\": true,",
    "    \"review\": true,",
    "    \"chatty\": \"normal\"",
    "  },",
    "  \"accessories\": {",
    "    \"worn\": [],",
    "    \"shuffle\": false",
    "  },",
    "  \"network_name\": \"quillop\",",
    "  \"wifi\": {",
    "    \"ssid\": \"\"",
    "  },",
    "  \"home\": {",
    "    \"widget\": \"clock\",",
    "    \"size\": \"small\",",
    "    \"settings\": {}",
    "  },",
    "  \"pages\": [",
    "    {",
    "      \"widget\": \"clock\",",
    "      \"size\": \"full\",",
    "      \"settings\": {}",
    "    }",
    "  ]",
    "}",
};

Json parsed(const std::string& text) {
  Json doc;
  // EXPECT is used because ASSERT needs a function returning void; after a failure the caller
  // still gets doc and goes on.
  EXPECT_EQ(json_parse(text, doc), JsonError::None);
  return doc;
}

// Returns keys in iteration order. The order checks work because Json keeps members as they were
// inserted and does not sort them.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

using Keys = std::vector<std::string>;

TEST(SettingsRecord, Defaults) {
  const Settings s;
  ASSERT_EQ(s.pages.size(), 1u);
  EXPECT_EQ(s.pages[0].widget, "clock");
  EXPECT_EQ(s.pages[0].size, WidgetSize::Full);
  EXPECT_EQ(s.home.size, WidgetSize::Small);
  EXPECT_EQ(s.home.settings, "{}");
  // 0x7f has bits 0 to 6 set, one for each of the seven members of claude.show.
  EXPECT_EQ(s.claude.show, 0x7f);
  EXPECT_TRUE(s.claude.drink_reminder);
  // 255 sets eight bits, one for each scene in the default document.
  EXPECT_EQ(s.adult.scenes, 255);
  EXPECT_FALSE(s.adult.enabled);
  EXPECT_EQ(s.voice.language, "follow");
  EXPECT_EQ(s.voice.gesture, Gesture::DoubleTap);
  EXPECT_FALSE(s.weather.has_location);
  EXPECT_EQ(s.ntp_server, "pool.ntp.org");
}

// Changing the copy's lists and strings must not reach the original. The loader and reader tests
// also copy a base record before each attempt.
TEST(SettingsRecord, CopiesAreIndependent) {
  Settings a;
  Settings b = a;
  b.home_assistant.rules.push_back(HaRule{});
  b.pages[0].widget = "timer";
  EXPECT_TRUE(a.home_assistant.rules.empty());
  EXPECT_EQ(a.pages[0].widget, "clock");
}

TEST(SettingsDocument, DefaultsWithoutSecretsAreByteExact) {
  // Whole strings are compared, so a changed space, line ending or member order fails even if the
  // JSON means the same.
  EXPECT_EQ(write_settings(Settings{}, false), join_crlf(kDefaultLines));
}

TEST(SettingsDocument, SecretsSitWhereTheLayoutPutsThem) {
  Settings s;
  s.home_assistant.token = "secret-token";
  s.calendar.ical_url = "https://cal/x.ics";
  s.music.discord_token = "dt";
  s.adult.pin_hash = "ph";
  s.adult.pin_salt = "ps";
  s.wifi.password = "wp";
  s.security = {"hash", "salt"};
  const Json with = parsed(write_settings(s, true));
  // token stands where token_set stands without secrets, between url and rules, so the order does
  // not depend on the mode.
  EXPECT_EQ(keys_of(with["home_assistant"]), (Keys{"url", "token", "rules"}));
  EXPECT_EQ(with["home_assistant"]["token"], "secret-token");
  EXPECT_EQ(keys_of(with["calendar"]), (Keys{"source", "calendars", "ical_url", "lead_min",
                                            "announce", "greeting", "days"}));
  EXPECT_EQ(keys_of(with["music"]).back(), "discord_token");
  EXPECT_EQ(keys_of(with["adult"]), (Keys{"enabled", "scenes", "pin_hash", "pin_salt"}));
  EXPECT_EQ(keys_of(with["wifi"]), (Keys{"ssid", "password"}));
  const Keys top = keys_of(with);
  // The default document has 26 top-level members; security is added only with secrets and makes
  // 27. It follows wifi, which has index 23.
  ASSERT_EQ(top.size(), 27u);
  EXPECT_EQ(top[23], "wifi");
  EXPECT_EQ(top[24], "security");
  EXPECT_EQ(with["security"]["password_hash"], "hash");

  const std::string without = write_settings(s, false);
  // The quotes belong to the search: "token" with its closing quote does not match "token_set".
  // The last two entries look for secret values, which would show up under any key.
  for (const char* secret : {"\"token\"", "\"ical_url\"", "\"discord_token\"", "\"pin_hash\"",
                             "\"pin_salt\"", "\"password\"", "\"password_hash\"", "\"salt\"",
                             "\"security\"", "secret-token", "wp"}) {
    EXPECT_EQ(without.find(secret), std::string::npos) << secret;
  }
  const Json flags = parsed(without);
  // Without secrets the reader of the document still learns that one is set, but not its value.
  EXPECT_EQ(flags["home_assistant"]["token_set"], true);
  EXPECT_EQ(flags["calendar"]["ical_url_set"], true);
  EXPECT_EQ(flags["music"]["discord_token_set"], true);
  EXPECT_EQ(flags["adult"]["pin_set"], true);
}

TEST(SettingsDocument, EmptySecretsWithSecrets) {
  // Asking for secrets writes empty ones as empty strings and does not leave the members out.
  const Json doc = parsed(write_settings(Settings{}, true));
  EXPECT_EQ(doc["wifi"]["password"], "");
  EXPECT_EQ(doc["security"]["salt"], "");
  Settings salt_only;
  // A salt without a hash does not count as a set PIN.
  salt_only.adult.pin_salt = "s";
  EXPECT_EQ(parsed(write_settings(salt_only, false))["adult"]["pin_set"], false);
}

TEST(SettingsDocument, WidgetOptionsAreAlwaysAnObject) {
  // Ten nested arrays inside an object are well-formed JSON, yet they are replaced by {} like the
  // empty, cut and non-object texts, so depth matters too.
  const std::string deep = std::string(10, '[') + std::string(10, ']');
  for (const std::string& text : {std::string(), std::string("[1]"), std::string("{\"a\":"),
                                  "{\"a\":" + deep + "}", std::string("\"x\"")}) {
    Settings s;
    s.home.settings = text;
    EXPECT_EQ(parsed(write_settings(s, false))["home"]["settings"], Json::object()) << text;
  }
  Settings s;
  // A usable object keeps its own key order, z before a, and is indented again to fit its place:
  // eight spaces inside a page's settings.
  s.pages[0].settings = R"({"z":1,"a":{"b":[true]}})";
  const std::string text = write_settings(s, false);
  EXPECT_NE(text.find("\"settings\": {\r\n        \"z\": 1,\r\n        \"a\": {"), std::string::npos);
}

TEST(SettingsDocument, ValuesRenderAsTheirFieldsSay) {
  Settings s;
  // has_location alone decides between numbers and null, so lat is written as 0 although it was
  // not set here.
  s.weather.has_location = true;
  s.weather.lon = 11.5;
  s.weather.cold_c = -5;
  // An enum value cast from 9 must still give a usable document; the expected text is whatever
  // reaction_name returns for it.
  s.home_assistant.rules.push_back(HaRule{"a.b", "on", "", "", static_cast<Reaction>(9), "", 60});
  s.pages.clear();
  // A size cast from 3 is written as small.
  s.home.size = static_cast<WidgetSize>(3);
  // The result is 0xfb. Clearing bit 2 turns off running, the third flag, and the extra bit 7 has
  // no member, so the object keeps seven.
  s.claude.show = 0xff & ~0x04;
  // Of 0xff01 the low byte 0x01 counts: morning is on, smoke is off, and the high byte adds no
  // members to the eight.
  s.adult.scenes = 0xff01;
  const std::string text = write_settings(s, false);
  const Json doc = parsed(text);
  // Searched in the text because a parsed comparison would not tell 0 from 0.0.
  EXPECT_NE(text.find("\"lat\": 0,"), std::string::npos);
  EXPECT_EQ(doc["weather"]["lon"], 11.5);
  EXPECT_NE(text.find("\"cold_c\": -5,"), std::string::npos);
  EXPECT_EQ(doc["home_assistant"]["rules"][0]["reaction"], reaction_name(static_cast<Reaction>(9)));
  // An empty list stays on one line, without a break between the brackets.
  EXPECT_NE(text.find("\"pages\": []"), std::string::npos);
  EXPECT_EQ(doc["home"]["size"], "small");
  EXPECT_EQ(doc["claude"]["show"].size(), 7u);
  EXPECT_EQ(doc["claude"]["show"]["running"], false);
  EXPECT_EQ(doc["claude"]["show"]["writing"], true);
  EXPECT_EQ(doc["adult"]["scenes"].size(), 8u);
  EXPECT_EQ(doc["adult"]["scenes"]["morning"], true);
  EXPECT_EQ(doc["adult"]["scenes"]["smoke"], false);
}

}  // namespace
}  // namespace vormelind

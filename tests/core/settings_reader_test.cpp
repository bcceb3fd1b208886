/*
 * Checks read_settings, which lays a JSON document over an existing record: members that are
 * present and valid replace fields, while others are skipped without failing the call. Only text
 * that does not parse or a root that is no object returns false. Records are compared through
 * their stored text, mostly by check_cases, which starts from the defaults. Further tests cover
 * list limits, linked values such as location or PIN, secrets, and a walk that puts wrong types
 * into a full document.
 */
#include "core/settings_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/json.h"
#include "core/settings_document.h"
#include "settings_fixtures.h"

namespace vormelind {
namespace {

TEST(SettingsReader, FullRecordRoundTripsByteForByte) {
  // The record differs from the defaults, so a field the reader skipped would come back with its
  // default and change the text.
  const std::string first = testing::stored(testing::full_settings());
  Settings read;
  ASSERT_TRUE(read_settings(first, read, nullptr));
  EXPECT_EQ(testing::stored(read), first);
}

TEST(SettingsReader, ParseAndRootFailuresLeaveTheRecord) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {{"", "EmptyInput"},
                        {"{", "IncompleteInput"},
                        {"[]", "settings must be a JSON object"},
                        {"\"x\"", "settings must be a JSON object"}};
  const std::string before = testing::stored(testing::full_settings());
  for (const Case& c : cases) {
    // Starting from a full record makes a reset to defaults visible, not just a stray write.
    Settings s = testing::full_settings();
    std::string error;
    EXPECT_FALSE(read_settings(c.text, s, &error));
    EXPECT_EQ(error, c.error);
    // A null error pointer is allowed, and a second failed read must not change the record either.
    EXPECT_FALSE(read_settings(c.text, s, nullptr));
    EXPECT_EQ(testing::stored(s), before);
  }
  Settings s;
  EXPECT_TRUE(read_settings("{}", s, nullptr));
  EXPECT_EQ(testing::stored(s), testing::stored(Settings{}));
}

// Reading `doc` onto the defaults must give the defaults changed by `expect`.
struct ReadCase {
  const char* doc;
  std::function<void(Settings&)> expect;
};

// For cases whose value is refused: the expected record stays at the defaults.
void nothing(Settings&) {}

void check_cases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    Settings read;
    // A refused value still counts as a successful read. ASSERT leaves this helper and not the
    // calling test, so cases after a failure are not run.
    ASSERT_TRUE(read_settings(c.doc, read, nullptr)) << c.doc;
    Settings expected;
    c.expect(expected);
    EXPECT_EQ(testing::stored(read), testing::stored(expected)) << c.doc;
  }
}

TEST(SettingsReader, ScalarsTakeOnlyTheirTypeAndRange) {
  // Valid neighbours are still taken: sleep_day_min 4 is refused while ignore_minutes 1440 is
  // stored. In claude.show, reading clears bit 0 of 0x7f and gives 0x7e; the unknown thinking and
  // the non-bool merged change nothing.
  check_cases({
      {R"({"brightness":150})", nothing},
      {R"({"brightness":50.0})", nothing},
      {R"({"brightness":"50"})", nothing},
      {R"({"brightness":100})", [](Settings& s) { s.brightness = 100; }},
      {R"({"sound":1})", nothing},
      {R"({"sound":false})", [](Settings& s) { s.sound = false; }},
      {R"({"mood":{"sleep_day_min":4,"ignore_minutes":1440}})",
       [](Settings& s) { s.mood.ignore_minutes = 1440; }},
      {R"({"audio":[],"mood":"x","modules":null})", nothing},
      {R"({"claude":{"show":{"reading":false,"thinking":false,"merged":1}}})",
       [](Settings& s) { s.claude.show = 0x7e; }},
      {R"({"memory":{"chatty":"loud"}})", nothing},
      // A word with a NUL inside is no word, not the one before the NUL.
      {R"({"memory":{"chatty":"rare\u0000x"}})", nothing},
      {R"({"voice":{"gesture":"button\u0000"},"calendar":{"source":"ical\u0000x"}})", nothing},
      {R"({"home":{"widget":"clock","size":"small\u0000x"}})",
       [](Settings& s) { s.home.widget = "clock"; }},
      {R"({"accessories":{"worn":["bow\u0000x","crown"]}})",
       [](Settings& s) { s.accessories.worn = {"crown"}; }},
      {R"({"memory":{"chatty":"off"}})", [](Settings& s) { s.memory.chatty = "off"; }},
      {R"({"token_set":true,"version":9,"unknown":1})", nothing},
  });
}

// A number beyond a double's range is an infinity: that value alone is
// refused or ignored, and the rest is read.
TEST(SettingsReader, NumbersBeyondADoubleCostOnlyTheirValue) {
  // A 1 followed by 400 zeros equals 1e400 without an exponent, far above the largest double of
  // about 1.8e308.
  const std::string hundreds(400, '0');
  // Reading brightness as 50 and not the default 80 proves that the members around the huge number
  // were read.
  const auto brightness = [](Settings& s) { s.brightness = 50; };
  // Refused numbers leave their fields at the defaults: brightness stays 80 while volume is read,
  // and an infinite lat gives no location although lon is fine.
  check_cases({
      {R"({"unknown":1e400,"brightness":50})", brightness},
      {R"({"unknown":-1e400,"brightness":50})", brightness},
      {R"({"unknown":[1E+400,{"x":-0.5e999}],"brightness":50})", brightness},
      {R"({"brightness":1e400,"volume":30})", [](Settings& s) { s.volume = 30; }},
      {R"({"brightness":50,"weather":{"lat":-1e400,"lon":10}})", brightness},
      {R"({"brightness":50,"mood":{"night_start_hour":1e400,"night_end_hour":5}})",
       [](Settings& s) { s.brightness = 50; s.mood.night_end_hour = 5; }},
      // Strings are not numbers, and what underflows is a plain 0.
      {R"({"name":"1e400","brightness":1e-400})", [](Settings& s) { s.name = "1e400"; }},
  });
  // 0.1e401 is 1e400 as well, so the size of the value decides and not the exponent alone.
  for (const std::string& number : {"1" + hundreds, "-1" + hundreds, std::string("0.1e401")}) {
    Settings read;
    ASSERT_TRUE(read_settings(R"({"unknown":)" + number + R"(,"brightness":50})", read, nullptr))
        << number;
    EXPECT_EQ(read.brightness, 50) << number;
  }
  // Only here: elsewhere such a number still fails the whole text.
  Json parsed;
  EXPECT_EQ(json_parse(R"({"unknown":1e400})", parsed), JsonError::InvalidInput);
  ASSERT_EQ(json_parse_overflow_as_infinity(R"([1e400,-1e400,"1e400",1e-400,2])", parsed),
            JsonError::None);
  // JSON has no infinity, so both signs are written as null; the two checks below look at the
  // parsed doubles to tell them apart. The string "1e400" is left alone.
  EXPECT_EQ(json_write(parsed), R"([null,null,"1e400",0,2])");
  EXPECT_TRUE(std::isinf(parsed[0].get<double>()) && parsed[0].get<double>() > 0);
  EXPECT_TRUE(std::isinf(parsed[1].get<double>()) && parsed[1].get<double>() < 0);
  // Still no JSON: the marking makes nothing readable that was not.
  for (const char* text : {"[1e400", "[01e400]", "[1e400 2]", "[-]", "{\"a\":1e400x}"}) {
    EXPECT_NE(json_parse_overflow_as_infinity(text, parsed), JsonError::None) << text;
  }
}

TEST(SettingsReader, WeatherLocationAndComfort) {
  // A location needs both numbers within range, with -90 and 180 still allowed. The comfort limits
  // are judged against the value already held when one is missing: hot_c 2 is refused beside the
  // default cold_c 3, and equal limits of 12 are refused together.
  check_cases({
      {R"({"weather":{"lat":91,"lon":10}})", nothing},
      {R"({"weather":{"lat":48.2}})", nothing},
      {R"({"weather":{"lat":"48","lon":"11"}})", nothing},
      {R"({"weather":{"lat":-90,"lon":180}})",
       [](Settings& s) { s.weather = {true, -90, 180, "", 3, 26, 35}; }},
      {R"({"weather":{"cold_c":25}})", nothing},
      {R"({"weather":{"cold_c":12,"hot_c":12}})", nothing},
      {R"({"weather":{"hot_c":2}})", nothing},
      {R"({"weather":{"cold_c":-30,"hot_c":10}})",
       [](Settings& s) { s.weather.cold_c = -30; s.weather.hot_c = 10; }},
  });
  Settings located;
  located.weather = {true, 48.2, 11.5, "", 3, 26, 35};
  // A null lat without lon clears the location: the flag goes off and both numbers return to 0. A
  // null lat beside a numeric lon changes nothing, which the wrong-type walk at the end tries.
  ASSERT_TRUE(read_settings(R"({"weather":{"lat":null}})", located, nullptr));
  EXPECT_FALSE(located.weather.has_location);
  EXPECT_EQ(located.weather.lat, 0);
  EXPECT_EQ(located.weather.lon, 0);
}

TEST(SettingsReader, RulesKeepEightValidOnes) {
  // An invalid rule leads the list and a plain 5 ends it; the 5 also closes off the comma the loop
  // leaves behind.
  std::string doc = R"({"home_assistant":{"rules":[{"entity":"Bad","match":"on"},)";
  for (int i = 0; i < 10; ++i) {
    doc += R"({"entity":"sensor.s)" + std::to_string(i) + R"(","match":"on"},)";
  }
  doc += R"(5]}})";
  Settings s;
  ASSERT_TRUE(read_settings(doc, s, nullptr));
  // Refused entries use up no place: after Bad is dropped, s0 to s7 fill the eight and s8 and s9
  // are lost. A missing reaction and cooldown become Say and 60.
  ASSERT_EQ(s.home_assistant.rules.size(), 8u);
  EXPECT_EQ(s.home_assistant.rules[0].entity, "sensor.s0");
  EXPECT_EQ(s.home_assistant.rules[7].entity, "sensor.s7");
  EXPECT_EQ(s.home_assistant.rules[0].reaction, Reaction::Say);
  EXPECT_EQ(s.home_assistant.rules[0].cooldown_s, 60);

  // A new list replaces the eight rules and is not appended. The invalid and_entity takes the
  // valid and_match with it, while a bad reaction or a cooldown of 3601 falls back and does not
  // cost the rule.
  ASSERT_TRUE(read_settings(R"({"home_assistant":{"rules":[{"entity":"a.b","match":" x ",
      "and_entity":"Bad","and_match":"on","reaction":"nope","cooldown_s":3601}]}})", s, nullptr));
  ASSERT_EQ(s.home_assistant.rules.size(), 1u);
  const HaRule& rule = s.home_assistant.rules[0];
  // The match is stored with its spaces, not trimmed.
  EXPECT_EQ(rule.match, " x ");
  EXPECT_EQ(rule.and_entity, "");
  EXPECT_EQ(rule.and_match, "");
  EXPECT_EQ(rule.reaction, Reaction::Say);
  EXPECT_EQ(rule.cooldown_s, 60);
  ASSERT_TRUE(read_settings(
      R"({"home_assistant":{"rules":[{"entity":"a.b","match":"on","reaction":"happy\u0000x"}]}})", s,
      nullptr));
  EXPECT_EQ(s.home_assistant.rules.at(0).reaction, Reaction::Say);

  // A list that is present but empty clears the rules.
  ASSERT_TRUE(read_settings(R"({"home_assistant":{"rules":[]}})", s, nullptr));
  EXPECT_TRUE(s.home_assistant.rules.empty());
}

TEST(SettingsReader, RuleMatches) {
  // After < or > a number must follow, with spaces allowed around it. Alternatives split by | may
  // not be empty, so "on|" and "a||b" fail. The length limit is 40, and control characters are
  // refused.
  const std::pair<std::string, bool> cases[] = {
      {" > 20 ", true}, {"<-3.5", true}, {"<abc", false}, {"<", false}, {"*", true},
      {"on|off", true}, {"on|", false}, {"|on", false}, {"a||b", false}, {"a | b", true},
      {std::string(41, 'a'), false}, {std::string(40, 'a'), true}, {"", false}, {"  ", false},
      {"a\tb", false}, {"a\x7f", false}};
  for (const auto& [match, ok] : cases) EXPECT_EQ(is_valid_rule_match(match), ok) << match;
}

TEST(SettingsReader, NetworkNames) {
  // Lower-case letters, digits and inner hyphens are allowed, up to 24 characters; a hyphen at
  // either end is not.
  const std::pair<std::string, bool> cases[] = {
      {"ghost-1", true}, {"Ghost", false}, {"-ghost", false}, {"ghost-", false},
      {std::string(25, 'a'), false}, {std::string(24, 'a'), true}, {"", false}, {"a_b", false}};
  for (const auto& [name, ok] : cases) EXPECT_EQ(is_valid_network_name(name), ok) << name;
  // The reader applies the same rule, so Ghost keeps the default name.
  check_cases({{R"({"network_name":"Ghost"})", nothing},
               {R"({"network_name":"a-1"})", [](Settings& s) { s.network_name = "a-1"; }}});
}

TEST(SettingsReader, EntityListsDropDuplicatesAndKeepTheirLimits) {
  std::string players, entities, calendars;
  // Thirteen entries exceed the limits of 8 players, 12 entities and 4 calendars.
  for (int i = 0; i < 13; ++i) {
    const std::string n = std::to_string(i);
    players += "\"media_player.p" + n + "\",";
    entities += "\"light.l" + n + "\",";
    calendars += "\"calendar.c" + n + "\",";
  }
  // Each list opens with entries to be dropped or repeated and ends in a 1, which is refused and
  // makes the trailing comma valid JSON.
  const std::string doc = R"({"music":{"players":["media_player.p0","light.x",)" + players +
                          R"(1]},"voice":{"entities":["sensor.temp",)" + entities +
                          R"(1]},"calendar":{"calendars":["sensor.c",)" + calendars + R"(1]}})";
  Settings s;
  ASSERT_TRUE(read_settings(doc, s, nullptr));
  ASSERT_EQ(s.music.players.size(), 8u);
  // p0 was listed twice; p1 in second place shows that the repeat was dropped.
  EXPECT_EQ(s.music.players[1], "media_player.p1");
  ASSERT_EQ(s.voice.entities.size(), 12u);
  EXPECT_EQ(s.voice.entities[0], "light.l0");
  ASSERT_EQ(s.calendar.calendars.size(), 4u);
  EXPECT_EQ(s.calendar.calendars[3], "calendar.c3");
}

TEST(SettingsReader, AddressesAndTokens) {
  // Addresses are put into one form before they are stored: outer spaces go, the scheme becomes
  // lower case, a base address loses its path or final slash, and webcal turns into https. The
  // case of host and path is kept, as in Bot and Cal.ics. A refused neighbour such as language fr,
  // lead_min 121 or days 0 keeps its default.
  check_cases({
      {R"({"music":{"discord_token":"a b"}})", nothing},
      {R"({"music":{"discord_token":"a\"b"}})", nothing},
      {R"({"music":{"discord_url":"ftp://x"}})", nothing},
      {R"({"music":{"discord_url":" HTTP://Bot:3000/ "}})",
       [](Settings& s) { s.music.discord_url = "http://Bot:3000"; }},
      {R"({"voice":{"url":"http://v.local/v1/","language":"fr","gesture":"button"}})",
       [](Settings& s) { s.voice.url = "http://v.local"; s.voice.gesture = Gesture::Button; }},
      {R"({"calendar":{"ical_url":" webcal://Host/Cal.ics ","lead_min":121,"days":0}})",
       [](Settings& s) { s.calendar.ical_url = "https://Host/Cal.ics"; }},
      {R"({"calendar":{"ical_url":"webcal://"}})", nothing},
  });
  const std::string long_url = "http://h/" + std::string(152, 'a');
  Settings s;
  ASSERT_TRUE(read_settings(R"({"music":{"discord_url":")" + long_url + "\"}}", s, nullptr));
  EXPECT_EQ(s.music.discord_url, "");
}

TEST(SettingsReader, SecretsComingBackKeepOrClear) {
  Settings live = testing::full_settings();
  // The document written without secrets carries flags like token_set, which the reader ignores. A
  // missing secret therefore keeps the one in the record, while the empty strings below clear it.
  ASSERT_TRUE(read_settings(write_settings(live, false), live, nullptr));
  EXPECT_EQ(testing::stored(live), testing::stored(testing::full_settings()));
  ASSERT_TRUE(read_settings(R"({"home_assistant":{"token":""},"calendar":{"ical_url":""},
      "music":{"discord_token":""}})", live, nullptr));
  EXPECT_EQ(live.home_assistant.token, "");
  EXPECT_EQ(live.calendar.ical_url, "");
  EXPECT_EQ(live.music.discord_token, "");
}

TEST(SettingsReader, AdultModeNeedsAPin) {
  Settings s;
  // A hash without a salt is no PIN: the hash is dropped and enabled stays off.
  ASSERT_TRUE(read_settings(R"({"adult":{"enabled":true,"pin_hash":"h"}})", s, nullptr));
  EXPECT_FALSE(s.adult.enabled);
  EXPECT_EQ(s.adult.pin_hash, "");
  ASSERT_TRUE(read_settings(R"({"adult":{"enabled":true,"pin_hash":"h","pin_salt":"s",
      "scenes":{"morning":false,"night_shift":"no"}}})", s, nullptr));
  EXPECT_TRUE(s.adult.enabled);
  // 0xfe is 0xff without bit 0, which is morning. The string given for night_shift is no bool, so
  // that scene stays on.
  EXPECT_EQ(s.adult.scenes, 0xfe);
  // Emptying the hash removes the PIN, which also switches enabled off and drops the salt,
  // although the document sends a salt and does not mention enabled.
  ASSERT_TRUE(read_settings(R"({"adult":{"pin_hash":"","pin_salt":"s"}})", s, nullptr));
  EXPECT_FALSE(s.adult.enabled);
  EXPECT_EQ(s.adult.pin_salt, "");
}

TEST(SettingsReader, WornAccessoriesAndSlots) {
  // The second bow and the 1 are dropped, and so are cape, headphones and party_hat, leaving two
  // in their given order.
  check_cases({
      {R"({"accessories":{"worn":["bow","bow",1,"cape","headphones","crown","party_hat"]}})",
       [](Settings& s) { s.accessories.worn = {"bow", "crown"}; }},
  });
}

TEST(SettingsReader, WidgetSlots) {
  std::string nine = "[";
  for (int i = 0; i < 9; ++i) nine += R"({"widget":"w)" + std::to_string(i) + R"("},)";
  // The loop leaves a comma at the end; the closing bracket overwrites it.
  nine.back() = ']';
  Settings s;
  ASSERT_TRUE(read_settings(R"({"pages":)" + nine + "}", s, nullptr));
  // w8 is over the limit of eight. The names match no registered widget type and are kept, so the
  // reader does not check them against the types.
  ASSERT_EQ(s.pages.size(), 8u);
  EXPECT_EQ(s.pages[7].widget, "w7");
  // The 5 still takes a page: it becomes an empty widget of full size, so later pages keep their
  // index. The second page shows options being written again without spaces, as [1,2].
  ASSERT_TRUE(read_settings(R"({"pages":[5,{"size":"small","settings":{"a" : [1, 2]}}]})", s, nullptr));
  ASSERT_EQ(s.pages.size(), 2u);
  EXPECT_EQ(s.pages[0].widget, "");
  EXPECT_EQ(s.pages[0].size, WidgetSize::Full);
  EXPECT_EQ(s.pages[0].settings, "{}");
  EXPECT_EQ(s.pages[1].size, WidgetSize::Small);
  EXPECT_EQ(s.pages[1].settings, R"({"a":[1,2]})");
  // A string holding JSON text is no object and is ignored, so home keeps its {}. The unknown size
  // leaves Small, and the missing widget leaves clock.
  ASSERT_TRUE(read_settings(R"({"home":{"settings":"{\"x\":1}","size":"huge"}})", s, nullptr));
  EXPECT_EQ(s.home.settings, "{}");
  EXPECT_EQ(s.home.size, WidgetSize::Small);
  EXPECT_EQ(s.home.widget, "clock");
}

// Every member of a stored document, given a value of another type, is
// skipped: reading onto the record it came from changes nothing.
bool same_kind(const Json& a, const Json& b) {
  // Integers and floats have different types in Json but count as one kind here, or 7 would be
  // tried for a latitude and rightly be accepted.
  return a.type() == b.type() || (a.is_number() && b.is_number());
}

// A widget's options are taken whole, so their insides are not walked.
void wrong_types(Json& node, const std::function<void()>& check) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    Json& value = it.value();
    if (value.is_object() && it.key() != "settings") {
      // Inner members are tried first, and the object as a whole is then replaced below like any
      // other value. Arrays are replaced whole and not entered.
      wrong_types(value, check);
    }
    const Json saved = value;
    for (const Json& other : {Json("x"), Json(7), Json(true), Json(nullptr), Json::array()}) {
      // Skipping the member's own kind leaves four replacements for a string, number, bool or
      // array, and five for an object.
      if (same_kind(other, saved)) continue;
      value = other;
      check();
    }
    // Put back so that a document under test has one wrong member at a time and the walk goes on
    // from the stored content.
    value = saved;
  }
}

TEST(SettingsReader, WrongTypesAnywhereChangeNothing) {
  const Settings full = testing::full_settings();
  const std::string expected = testing::stored(full);
  Json doc;
  ASSERT_EQ(json_parse(expected, doc), JsonError::None);
  Json probe = doc;
  int checks = 0;
  wrong_types(probe, [&] {
    // A new copy for each check keeps one wrong change from spreading into the following ones.
    Settings s = full;
    // Works on the parsed tree, so the changed document need not be written and parsed again.
    read_settings_document(probe, s);
    if (testing::stored(s) != expected) ADD_FAILURE() << json_write(probe);
    ++checks;
  });
  // Guards against a walk that visits little and passes for that reason; at four or five checks
  // per member, 400 takes about a hundred members.
  EXPECT_GT(checks, 400);
}

}  // namespace
}  // namespace vormelind

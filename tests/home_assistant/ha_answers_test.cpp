/*
 * Feeds literal JSON bodies to the three answer parsers, one for a single state, one for the
 * server configuration and one for the list a service call returns. The tests compare the fields
 * that come out and, for refused bodies, the one-word error. The sample entities kSensor and
 * kLight carry attributes the record has no field for, so they also show that extra content is
 * passed over. Apart from those constants the tests share nothing and can run in any order.
 */
#include "home_assistant/ha_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vormelind {
namespace {

constexpr const char* kSensor = R"({
  "entity_id": "sensor.living_room_temperature",
  "state": "21.4",
  "attributes": {
    "state_class": "measurement",
    "unit_of_measurement": "\u00b0C",
    "device_class": "temperature",
    "friendly_name": "Living room temperature"
  },
  "last_changed": "2026-12-14T08:12:31.402+00:00",
  "context": {"id": "01HZX", "parent_id": null, "user_id": null}
})";

// The innermost array in effect_list sits seven levels down, counting the outer object as one.
// Inside a changed_states list it sits two levels lower still, and the body must be accepted there
// too.
constexpr const char* kLight = R"({
  "entity_id": "light.kitchen",
  "state": "on",
  "attributes": {
    "supported_color_modes": ["color_temp", "hs"],
    "color_mode": "color_temp",
    "brightness": 180,
    "hs_color": [27.9, 56.8],
    "rgb_color": [255, 176, 110],
    "xy_color": [0.5, 0.39],
    "effect_list": ["none", "colorloop", {"nested": [[[1]]]}],
    "friendly_name": "Kitchen",
    "supported_features": 44
  }
})";

constexpr const char* kDoor = R"({"entity_id":"binary_sensor.front_door","state":"off",
  "attributes":{"device_class":"door","friendly_name":"Front door"}})";

TEST(HaAnswers, StateAnswersOfRealisticEntities) {
  struct Case {
    const char* body;
    HaEntity want;
  };
  const Case cases[] = {
      {kSensor,
       {"sensor.living_room_temperature", "21.4", "Living room temperature",
        "\xC2\xB0"
        "C",
        "temperature", true}},
      {kLight, {"light.kitchen", "on", "Kitchen", "", "", true}},
      {kDoor, {"binary_sensor.front_door", "off", "Front door", "", "door", true}},
      {R"({"entity_id":"sensor.x","state":"1","attributes":"text"})",
       {"sensor.x", "1", "", "", "", true}},
      {R"({"entity_id":"sensor.x","state":"1",)"
       R"("attributes":{"friendly_name":5,"device_class":null}})",
       {"sensor.x", "1", "", "", "", true}},
  };
  for (const Case& c : cases) {
    HaEntity got;
    // The record starts with values that a fresh answer must overwrite: missing goes back to false
    // and updated_ms to 0. The parser therefore does not stamp a time; a caller that wants one
    // sets it after the parse.
    got.missing = true;
    got.updated_ms = 77;
    std::string error;
    ASSERT_TRUE(parse_state_answer(c.body, got, &error)) << error;
    EXPECT_EQ(got.entity_id, c.want.entity_id);
    EXPECT_EQ(got.state, c.want.state);
    EXPECT_EQ(got.name, c.want.name);
    EXPECT_EQ(got.unit, c.want.unit);
    EXPECT_EQ(got.device_class, c.want.device_class);
    EXPECT_TRUE(got.valid);
    EXPECT_FALSE(got.missing);
    EXPECT_EQ(got.updated_ms, 0u);
  }
}

TEST(HaAnswers, StateFieldsAreCutAtCharacterBoundaries) {
  const std::string name = std::string(47, 'a') + "\xC3\xA9" + "b";  // 50 bytes, byte 48 continues
  const std::string body = R"({"entity_id":"sensor.x","state":")" + std::string(70, 's') +
                           R"(","attributes":{"friendly_name":")" + name +
                           R"(","unit_of_measurement":"0123456789abcdef","device_class":")" +
                           std::string(30, 'd') + "\"}}";
  HaEntity got;
  // Overlong fields are shortened, not refused. The name may take 48 bytes, but the two-byte
  // character fills bytes 47 and 48 counted from 0, so a cut at 48 would split it and only the 47
  // letters stay. The 16-byte unit fits whole.
  ASSERT_TRUE(parse_state_answer(body, got, nullptr));
  EXPECT_EQ(got.state, std::string(64, 's'));
  EXPECT_EQ(got.name, std::string(47, 'a'));
  EXPECT_EQ(got.unit, "0123456789abcdef");
  EXPECT_EQ(got.device_class, std::string(24, 'd'));
}

TEST(HaAnswers, RefusedStateAnswersGiveTheirWordAndLeaveTheRecord) {
  // The outer object and "attributes" add two levels to the 31 arrays, so this body nests 33 deep,
  // the same depth the service call test refuses.
  const std::string deep = R"({"entity_id":"sensor.x","state":"1","attributes":{"a":)" +
                           std::string(31, '[') + std::string(31, ']') + "}}";
  struct Case {
    std::string body;
    const char* word;
  };
  // "no_state" stands for JSON that reads well but lacks a usable id or a text state: a numeric
  // state is not converted, and an id with a capital letter is refused. The other words tell why
  // the text itself could not be read, so a body cut off midway differs from one with a brace too
  // many.
  const Case cases[] = {
      {R"({"entity_id":"sensor.x","state":21})", "no_state"},
      {R"({"entity_id":"sensor.x"})", "no_state"},
      {R"({"entity_id":"Sensor.x","state":"1"})", "no_state"},
      {R"({"entity_id":5,"state":"1"})", "no_state"},
      {R"(["sensor.x"])", "no_state"},
      {"", "EmptyInput"},
      {R"({"entity_id":"sensor.x","sta)", "IncompleteInput"},
      {R"({"entity_id":"sensor.x"}})", "InvalidInput"},
      {deep, "TooDeep"},
  };
  for (const Case& c : cases) {
    HaEntity got;
    // A marker id, so that a parser writing into the record before it has checked the whole answer
    // would be noticed.
    got.entity_id = "light.keep";
    std::string error;
    EXPECT_FALSE(parse_state_answer(c.body, got, &error)) << c.body;
    EXPECT_EQ(error, c.word) << c.body;
    EXPECT_EQ(got.entity_id, "light.keep");
  }
  HaEntity got;
  EXPECT_FALSE(parse_state_answer("[]", got, nullptr));  // no word slot is fine
}

TEST(HaAnswers, ConfigurationDocument) {
  const char* config = R"({"allowlist_external_dirs":["/media"],"components":["http","light"],
    "config_dir":"/config","elevation":120,"latitude":52.5,
    "location_name":"Zuhause am Stadtpark mit einem sehr langen Namen",
    "time_zone":"Europe/Berlin","unit_system":{"length":"km"},
    "version":"2026.12.0.dev20261201 with a tail",
    "state":"RUNNING"})";
  HaServerInfo info;
  ASSERT_TRUE(parse_ha_config(config, info, nullptr));
  // The version is cut to 24 bytes, while the 48-byte location name is kept whole.
  EXPECT_EQ(info.version, "2026.12.0.dev20261201 wi");
  EXPECT_EQ(info.location_name, "Zuhause am Stadtpark mit einem sehr langen Namen");

  // Uses the filled info again: a document without location_name must clear the old name, not
  // leave it standing.
  ASSERT_TRUE(parse_ha_config(R"({"version":"2025.1"})", info, nullptr));
  EXPECT_EQ(info.version, "2025.1");
  EXPECT_EQ(info.location_name, "");

  std::string error;
  // The version is required and must be text. One record goes through all three refusals and is
  // compared at the end, so none of them may change it.
  HaServerInfo kept{"v", "home"};
  EXPECT_FALSE(parse_ha_config(R"({"location_name":"x"})", kept, &error));
  EXPECT_EQ(error, "no_config");
  EXPECT_FALSE(parse_ha_config(R"({"version":2025})", kept, &error));
  EXPECT_EQ(error, "no_config");
  EXPECT_FALSE(parse_ha_config("{\"version\":", kept, &error));
  EXPECT_EQ(error, "IncompleteInput");
  EXPECT_EQ(kept.version, "v");
  EXPECT_EQ(kept.location_name, "home");
}

TEST(HaAnswers, ServiceCallAnswers) {
  struct Case {
    std::string body;
    bool ok;
    std::vector<std::string> ids;
    const char* word;
  };
  const std::string list = std::string("[") + kLight + "," + kDoor + "]";
  // Two shapes are accepted, a bare array or an object with a changed_states array. Elements that
  // are no complete entity, such as 5, "x" or an object without a state, are skipped without
  // failing the rest, and an empty list is a success.
  const Case cases[] = {
      {list, true, {"light.kitchen", "binary_sensor.front_door"}, ""},
      {"[]", true, {}, ""},
      {R"({"changed_states":[)" + std::string(kLight) + R"(],"service_response":{"x":1}})",
       true,
       {"light.kitchen"},
       ""},
      {R"({"changed_states":[]})", true, {}, ""},
      {std::string("[") + kLight + R"(,5,{"entity_id":"light.b"},"x",)" + kDoor + "]",
       true,
       {"light.kitchen", "binary_sensor.front_door"},
       ""},
      {R"({"service_response":{}})", false, {}, "no_list"},
      {R"({"changed_states":{}})", false, {}, "no_list"},
      {R"("done")", false, {}, "no_list"},
      {"", false, {}, "EmptyInput"},
      {"[{", false, {}, "IncompleteInput"},
      {std::string(33, '[') + std::string(33, ']'), false, {}, "TooDeep"},
  };
  for (const Case& c : cases) {
    std::vector<HaEntity> got(1);  // results are appended
    std::string error;
    EXPECT_EQ(parse_changed_states(c.body, got, &error), c.ok) << c.body;
    EXPECT_EQ(error, c.word) << c.body;
    std::vector<std::string> ids;
    // Index 0 is the element the vector began with, so the ids are collected from 1. For refused
    // bodies this also shows that nothing was appended.
    for (size_t i = 1; i < got.size(); ++i) ids.push_back(got[i].entity_id);
    EXPECT_EQ(ids, c.ids) << c.body;
  }
}

}  // namespace
}  // namespace vormelind

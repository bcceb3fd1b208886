/*
 * Tests what a Home Assistant tile says before anything is drawn. Options are read into an HaTile,
 * and build_ha_tile() combines that with the link to give either a message or a value, state word,
 * caption, name and icon; ha_switch_face() does the same for switches. The fake link is changed
 * between calls and each result is computed afresh, so the tests need no display and no update
 * step.
 */
#include "widgets/ha_tile_content.h"

#include <gtest/gtest.h>

#include "fake_home_assistant.h"
#include "home_assistant/ha_display.h"

namespace {

using vormelind::HaLinkState;
using vormelind::HaTile;

// The label, icon and decimals keep their defaults, so numbers are formatted with automatic
// decimals and names come from the entity.
HaTile tile_for(const std::string& entity, bool german = false, bool full = false) {
  HaTile tile;
  tile.entity = entity;
  tile.german = german;
  tile.full = full;
  return tile;
}

TEST(FormatHaNumber, Decimals) {
  struct Case {
    double value;
    int32_t decimals;
    const char* text;
  };
  // With -1 the decimals are automatic: one place, dropped when it is zero (21.004 gives 21) and
  // dropped for large values (1234.56 gives 1235, 999.4 keeps its place). A fixed count keeps its
  // zeros and even the minus sign of -0.04. The exact half -3.25 goes to the even digit, -3.2.
  const Case cases[] = {
      {21.456, -1, "21.5"}, {21.004, -1, "21"},   {1234.56, -1, "1235"}, {999.4, -1, "999.4"},
      {7, 2, "7.00"},       {-0.001, -1, "0"},    {-0.04, 1, "-0.0"},    {-3.25, -1, "-3.2"},
      {0.996, -1, "1"},     {21.456, 0, "21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(vormelind::format_ha_number(c.value, c.decimals), c.text);
  }
}

TEST(HaTileOptions, StringsOnlyAndDecimalsByLeadingDigits) {
  struct Case {
    const char* json;
    const char* entity;
    const char* icon;
    int32_t decimals;
  };
  // Decimals are read from the leading digits of a text: "1x" gives 1, and "one" has none and
  // gives 0. "auto", a missing field or a JSON number leaves -1.
  const Case cases[] = {
      {nullptr, "", "auto", -1},
      {"not json", "", "auto", -1},
      {R"({"entity":"sensor.a","icon":"bolt","decimals":"2"})", "sensor.a", "bolt", 2},
      {R"({"entity":5,"decimals":2})", "", "auto", -1},  // numbers are no texts
      {R"({"decimals":"auto"})", "", "auto", -1},
      {R"({"decimals":"one"})", "", "auto", 0},
      {R"({"decimals":"1x"})", "", "auto", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json != nullptr ? c.json : "(null)");
    // A fresh tile for each case keeps values of the case before from passing as results.
    HaTile tile;
    vormelind::read_ha_tile_options(c.json, tile);
    EXPECT_EQ(tile.entity, c.entity);
    EXPECT_EQ(tile.icon, c.icon);
    EXPECT_EQ(tile.decimals, c.decimals);
  }
}

TEST(BuildHaTile, MessagesBeforeData) {
  FakeHomeAssistant ha;
  // The call needs no namespace because HaTile belongs to vormelind and the compiler looks there
  // too. The message is a C string, so the text has to be compared, not the pointer.
  EXPECT_STREQ(build_ha_tile(tile_for("sensor.t"), nullptr).message, "No Home Assistant");
  ha.link = HaLinkState::Off;
  EXPECT_STREQ(build_ha_tile(tile_for("sensor.t", true), &ha).message, "HA ist aus");
  EXPECT_STREQ(build_ha_tile(tile_for("sensor.t", false, true), &ha).message,
               "Home Assistant is off.\nSwitch it on under\nModules in the web UI.");
  ha.link = HaLinkState::NotConfigured;
  EXPECT_STREQ(build_ha_tile(tile_for("sensor.t"), &ha).message, "Set up HA");
  ha.link = HaLinkState::Connecting;
  // Without an entity there is nothing to load, so the prompt to choose one comes before the
  // loading message.
  EXPECT_STREQ(build_ha_tile(tile_for(""), &ha).message, "Choose entity");
  EXPECT_STREQ(build_ha_tile(tile_for("sensor.t"), &ha).message, "Loading …");
  ha.link = HaLinkState::Unauthorized;
  EXPECT_STREQ(build_ha_tile(tile_for("sensor.t", true), &ha).message, "Token abgelehnt");
  ha.link = HaLinkState::Unreachable;
  EXPECT_STREQ(build_ha_tile(tile_for("sensor.t"), &ha).message, "HA unreachable");
  ha.entities.push_back({"sensor.t", "", "", "", "", false, true, 0});
  // The link is still Unreachable here: a record that marks the entity as missing outranks the
  // message about the link.
  const vormelind::HaTileContent missing = build_ha_tile(tile_for("sensor.t"), &ha);
  EXPECT_STREQ(missing.message, "Entity missing");
  EXPECT_FALSE(missing.active);
  EXPECT_EQ(missing.icon, 0);  // chart: nothing known
}

TEST(BuildHaTile, NumbersWordsAndCaptions) {
  FakeHomeAssistant ha;
  ha.set("sensor.t", "21.456", "Living room", "°C", "temperature");
  vormelind::HaTileContent c = build_ha_tile(tile_for("sensor.t"), &ha);
  // A null message is the sign that the other fields hold data to show.
  EXPECT_EQ(c.message, nullptr);
  EXPECT_EQ(c.value, "21.5");
  EXPECT_EQ(c.unit, "°C");
  EXPECT_EQ(c.caption, "Temperature");
  EXPECT_EQ(c.name, "Living room");
  EXPECT_TRUE(c.active);
  EXPECT_EQ(c.icon, static_cast<uint8_t>(vormelind::HaIcon::Thermometer));

  // The link failed: the last state shows, marked as not current.
  ha.set_link(HaLinkState::Unreachable);
  // Unlike in the test above, a state was read before the link failed, so it is kept and the
  // caption gives way to the warning.
  c = build_ha_tile(tile_for("sensor.t", true), &ha);
  EXPECT_EQ(c.value, "21.5");
  EXPECT_EQ(c.caption, "nicht aktuell");

  ha.set_link(HaLinkState::Simulated);
  ha.set("light.desk", "off", "Desk");
  c = build_ha_tile(tile_for("light.desk", true), &ha);
  EXPECT_EQ(c.state_text, "Aus");
  // A word fills state_text and leaves value empty; a number does it the other way round.
  EXPECT_TRUE(c.value.empty());
  EXPECT_FALSE(c.active);
  ha.set("light.desk", "on", "Desk");
  EXPECT_TRUE(build_ha_tile(tile_for("light.desk"), &ha).active);

  // An event that looks like a number stays a word; an unknown class has
  // no caption.
  ha.set("event.doorbell", "42", "", "", "doorbell");
  c = build_ha_tile(tile_for("event.doorbell"), &ha);
  EXPECT_EQ(c.state_text, "42");
  EXPECT_EQ(c.caption, "");
}

TEST(BuildHaTile, NameAndKey) {
  FakeHomeAssistant ha;
  ha.set("sensor.t", "5", "Friendly");
  HaTile tile = tile_for("sensor.t");
  EXPECT_EQ(build_ha_tile(tile, &ha).name, "Friendly");
  tile.label = "Mine";
  EXPECT_EQ(build_ha_tile(tile, &ha).name, "Mine");
  // This replaces the record with one that has no name. With the label cleared as well, the entity
  // id is the last choice.
  ha.set("sensor.t", "5");
  tile.label.clear();
  const vormelind::HaTileContent before = build_ha_tile(tile, &ha);
  EXPECT_EQ(before.name, "sensor.t");
  // Same look, same key; any change of what shows changes it.
  EXPECT_EQ(build_ha_tile(tile, &ha).key, before.key);
  ha.set("sensor.t", "6");
  EXPECT_NE(build_ha_tile(tile, &ha).key, before.key);
}

TEST(HaSwitchFace, StateLineByPriority) {
  FakeHomeAssistant ha;
  ha.set("light.desk", "on", "Desk");
  const HaTile tile = tile_for("light.desk");
  // The third argument says that the tile's own call was refused. The time of 0 has no effect,
  // since the fake reports no failed call.
  vormelind::HaSwitchFace face = ha_switch_face(tile, &ha, false, 0);
  EXPECT_EQ(face.state_line, "On");
  EXPECT_TRUE(face.on);
  EXPECT_TRUE(face.lit);
  ha.pending = true;
  EXPECT_EQ(ha_switch_face(tile, &ha, false, 0).state_line, "…");
  // The call is still pending here, so a refusal outranks the waiting sign.
  EXPECT_EQ(ha_switch_face(tile, &ha, true, 0).state_line, "Did not work");
  ha.set_link(HaLinkState::Unauthorized);
  // With the record gone no state is left to show, and the link message wins although the pending
  // and refused flags still hold.
  ha.entities.clear();
  EXPECT_EQ(ha_switch_face(tile, &ha, true, 0).state_line, "Token refused");

  // A scene has no state word; it is lit once its state is known.
  FakeHomeAssistant scenes;
  // No record exists yet, so the entity id alone has to tell that this is a scene and not
  // something to toggle.
  face = ha_switch_face(tile_for("scene.evening"), &scenes, false, 0);
  EXPECT_FALSE(face.toggle);
  EXPECT_FALSE(face.lit);
  scenes.set("scene.evening", "2026-12-14T18:00:00");
  face = ha_switch_face(tile_for("scene.evening"), &scenes, false, 0);
  // The state is a time stamp; it makes the scene lit but is not shown as a word.
  EXPECT_EQ(face.state_line, "");
  EXPECT_TRUE(face.lit);
  EXPECT_EQ(face.icon, static_cast<uint8_t>(vormelind::HaIcon::Star));
}

}  // namespace

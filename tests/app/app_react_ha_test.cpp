/*
 * Feeds entity states into the running app and checks what its Home Assistant rules do on the next
 * tick: the log line, the bubble and the focus. A test starts the app with its rules, injects a
 * first state, ticks, then injects the state that should fire. Two further tests cover the log of
 * an entity list read over a fake transport, and how widget options and rules turn into the list
 * of watched entities.
 */
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "app_fixture.h"
#include "core/widget_size_words.h"
#include "core/widget_types.h"
#include "tests/home_assistant/fake_ha_transport.h"

namespace vormelind {
namespace {

class AppHaRulesTest : public AppTest {
 protected:
  // The settings go in after the start and are followed by ticks on both sides of a 10 s step, so
  // the tests begin with the rules already in place. The greeting is off so that a bubble seen
  // later is not the greeting.
  void start_with_rules(std::vector<HaRule> rules) {
    start(false);
    Settings settings = app_->settings();
    settings.language = "en";
    settings.memory.greeting = false;
    settings.modules.home_assistant = true;
    settings.home_assistant.rules = std::move(rules);
    app_->apply_settings(settings, false);
    app_->tick();
    advance(10000);
    app_->tick();
  }

  // Only stores the state, stamped with the simulated time. The rules' reaction is seen after the
  // next tick, so each call is followed by tick_log().
  void set_state(const char* id, const char* state, const char* name = "") {
    HaEntity entity;
    entity.entity_id = id;
    entity.state = state;
    entity.name = name;
    entity.valid = true;
    app_->home_assistant().inject_state(entity, sim::millis());
  }

  // The tick's log lines.
  std::string tick_log() {
    // The clock moves before the capture starts, so the text holds just what the tick writes.
    // GoogleTest allows one stderr capture at a time, so a caller must not have its own open.
    advance(100);
    ::testing::internal::CaptureStderr();
    app_->tick();
    return ::testing::internal::GetCapturedStderr();
  }

  static HaRule rule(const char* entity, const char* match, Reaction reaction,
                     const char* text = "") {
    HaRule r;
    r.entity = entity;
    r.match = match;
    r.reaction = reaction;
    r.text = text;
    return r;
  }
};

TEST_F(AppHaRulesTest, AlertWithoutTextShowsTheEntityNameAsFocus) {
  start_with_rules({rule("binary_sensor.front_door", "on", Reaction::Alert)});
  // The off state goes in first so that the on below is a change of state and not the first one
  // seen.
  set_state("binary_sensor.front_door", "off", "Front door");
  tick_log();
  set_state("binary_sensor.front_door", "on", "Front door");
  // The whole text is compared, so any other line logged in this tick fails the test too.
  EXPECT_EQ(tick_log(), "ha: rule 0 fired (alert)\n");
  EXPECT_TRUE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "Front door");
  EXPECT_EQ(app_->bubble_text(), "Front door");
  EXPECT_EQ(app_->alert_focus_text(), "Front door");

  // An alert lasts as long as its state: when the door goes back to off, the focus goes with it
  // and no touch is needed.
  set_state("binary_sensor.front_door", "off", "Front door");
  tick_log();
  EXPECT_FALSE(app_->focus_on());
  EXPECT_TRUE(app_->alert_focus_text().empty());
}

TEST_F(AppHaRulesTest, AlertForAnEntityWithoutNameShowsItsId) {
  start_with_rules({rule("binary_sensor.window", "on", Reaction::Alert)});
  // No name is passed, so the entity has an empty one and the id has to stand in as the focus
  // text.
  set_state("binary_sensor.window", "off");
  tick_log();
  set_state("binary_sensor.window", "on");
  tick_log();
  EXPECT_EQ(app_->focus_owner(), "binary_sensor.window");
}

TEST_F(AppHaRulesTest, EndedAlertLeavesAnotherOwnersFocus) {
  start_with_rules({rule("binary_sensor.front_door", "on", Reaction::Alert, "Door open")});
  set_state("binary_sensor.front_door", "off");
  tick_log();
  set_state("binary_sensor.front_door", "on");
  tick_log();
  // Takes the focus over while the door is still on. When the alert ends it must notice that the
  // owner has changed and leave this focus alone.
  App::Steps::set_focus(*app_, true, "Something else");
  set_state("binary_sensor.front_door", "off");
  tick_log();
  EXPECT_TRUE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "Something else");
}

TEST_F(AppHaRulesTest, ReactionsLogTheirWordAndSayTheText) {
  start_with_rules({rule("switch.kettle", "on", Reaction::Happy, "Tea!"),
                    rule("switch.kettle", "on", Reaction::Say, "The kettle is on.")});
  set_state("switch.kettle", "off");
  tick_log();
  set_state("switch.kettle", "on");
  // Both rules match the same change and fire in one tick, in list order. The later one has the
  // last word, so the bubble holds its text and not "Tea!".
  EXPECT_EQ(tick_log(), "ha: rule 0 fired (happy)\nha: rule 1 fired (say)\n");
  EXPECT_EQ(app_->bubble_text(), "The kettle is on.");
  EXPECT_FALSE(app_->focus_on());
}

TEST_F(AppHaRulesTest, ModuleOffEmptiesTheRulesAndEndsTheAlertFocus) {
  start_with_rules({rule("binary_sensor.front_door", "on", Reaction::Alert)});
  set_state("binary_sensor.front_door", "off");
  tick_log();
  set_state("binary_sensor.front_door", "on");
  tick_log();
  ASSERT_TRUE(app_->focus_on());

  Settings settings = app_->settings();
  settings.modules.home_assistant = false;
  app_->apply_settings(settings, false);
  // Checked before any tick: applying the settings ends the alert focus by itself.
  EXPECT_FALSE(app_->focus_on());
  set_state("binary_sensor.front_door", "off");
  tick_log();
  set_state("binary_sensor.front_door", "on");
  // The same off and on sequence fired the rule above; now it must leave the log empty.
  EXPECT_EQ(tick_log(), "");
}

TEST_F(AppHaRulesTest, EntityListReadIsLoggedOnceWhenItEnds) {
  testing::FakeHaTransport transport;
  AppPorts ports;
  ports.seed = 7;
  ports.home_assistant = &transport;
  app_->start(ports);
  HaService& ha = app_->home_assistant();

  ha.start_entity_list("http://ha.local:8123", "token", true, sim::millis());
  EXPECT_EQ(tick_log(), "");  // sent, not answered
  ASSERT_TRUE(transport.running());
  transport.answer(200, testing::states_list(3));
  const std::string line = tick_log();
  // Only the fixed parts of the line are compared, because the byte count between them depends on
  // the size of the answer.
  EXPECT_EQ(line.rfind("ha: list ok, 3 of 3 entities, ", 0), 0u) << line;
  EXPECT_NE(line.find(" B read, "), std::string::npos) << line;
  EXPECT_NE(line.find(", internal free now 0 B\n"), std::string::npos) << line;
  // A further tick stays silent, so the end of the read is reported once and not on every tick
  // after it.
  EXPECT_EQ(tick_log(), "");

  ha.start_entity_list("http://ha.local:8123", "token", true, sim::millis());
  tick_log();
  transport.answer(401);
  const std::string failed = tick_log();
  const std::string& word = ha.entity_list().error;
  EXPECT_FALSE(word.empty());
  // The error word itself is not pinned down. It must be non-empty, and the log must show the same
  // word that the service reports.
  EXPECT_EQ(failed.rfind("ha: list failed " + word + ", 0 of 0 entities", 0), 0u) << failed;
}

// The descriptor takes a factory function. No widget is built in this test, so it can return null.
Widget* no_tile() { return nullptr; }

TEST_F(AppHaRulesTest, WatchListTakesWidgetEntitiesAndRuleEntities) {
  // The label option holds text that looks like an entity id, which shows that the option's type
  // decides and not its value. The arrays are static so that they outlive the calls that get their
  // addresses.
  static const WidgetOptionSpec kOptions[] = {
      {"entity", WidgetOptionType::Entity, "", "Entität", "Entity", 0, 0, nullptr, 0},
      {"label", WidgetOptionType::Text, "", "Text", "Text", 0, 0, nullptr, 0},
      {"second", WidgetOptionType::Entity, "", "Zweite", "Second", 0, 0, nullptr, 0},
  };
  static const WidgetTypeDescriptor kType{"test_entities", "Test", "Test",
                                          static_cast<uint8_t>(WidgetSize::Full), kOptions, 3,
                                          &no_tile};
  ASSERT_EQ(register_widget_type(&kType), 1);

  std::vector<HaWatchItem> list;
  // The four slots give 2 + 1 + 0 + 0 items. The first yields sensor.temp and light.desk but not
  // the label, and the second loses "Bad Id" and keeps weather.home. Broken JSON and an
  // unregistered type add nothing and do no harm to the items already collected.
  collect_widget_entities(
      list, WidgetSlot{"test_entities", WidgetSize::Full,
                       R"({"entity":"sensor.temp","label":"light.x","second":"light.desk"})"});
  collect_widget_entities(list, WidgetSlot{"test_entities", WidgetSize::Full,
                                           R"({"entity":"Bad Id","second":"weather.home"})"});
  collect_widget_entities(list, WidgetSlot{"test_entities", WidgetSize::Full, "{not json"});
  collect_widget_entities(list, WidgetSlot{"unknown", WidgetSize::Full, R"({"entity":"light.a"})"});
  // The registered types are shared by the whole program. They are cleared before the checks, so a
  // failed ASSERT below cannot leave the test type behind for other tests.
  clear_widget_types();

  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].entity_id, "sensor.temp");
  EXPECT_FALSE(list[0].fast);
  EXPECT_EQ(list[1].entity_id, "light.desk");
  // Among these widget entities the light is marked fast, while the sensor and the weather are
  // not.
  EXPECT_TRUE(list[1].fast);
  EXPECT_EQ(list[2].entity_id, "weather.home");
  EXPECT_FALSE(list[2].fast);

  // A rule with a second condition needs both entities watched, since either one can decide
  // whether it holds.
  HaRule both = rule("binary_sensor.motion", "on", Reaction::Say, "Someone's there");
  both.and_entity = "sun.sun";
  both.and_match = "below_horizon";
  start_with_rules({both});
  std::vector<std::string> fast_ids;
  for (const HaWatchItem& item : app_->home_assistant().watch()) {
    if (item.fast) fast_ids.push_back(item.entity_id);
  }
  // Only fast items are compared, so slow ones from elsewhere do not matter. The order counts: the
  // rule's main entity, then its second one.
  EXPECT_EQ(fast_ids, (std::vector<std::string>{"binary_sensor.motion", "sun.sun"}));
}

}  // namespace
}  // namespace vormelind

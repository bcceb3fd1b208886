/*
 * Feeds state changes to HaRuleSet and checks which rules fire, which alerts end and when a
 * cooldown holds a fire back; the pattern matching below it is tested on its own. The Rules helper
 * joins a rule set to a map of tracked entities, passes on one change at a time and turns the
 * resulting events into short text. A change does not update the map, so a test sets the state of
 * other entities with track() first. Cooldowns live on in the set between changes, so the order of
 * calls within a test matters.
 */
#include "home_assistant/ha_rule_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vormelind {
namespace {

// Without a cooldown argument a rule may fire on every rise, even several times at the same clock
// value, which the tests that leave now_ms at its default rely on. A second condition is added by
// setting and_entity and and_match on the result.
HaRule rule(const std::string& entity, const std::string& match, Reaction reaction = Reaction::Say,
            uint16_t cooldown_s = 0) {
  HaRule r;
  r.entity = entity;
  r.match = match;
  r.reaction = reaction;
  r.text = "text of " + entity;
  r.cooldown_s = cooldown_s;
  return r;
}

// A rule set with tracked entities and a clock; each change gives the
// events as "fire:<index>" / "end:<index>".
class Rules {
 public:
  explicit Rules(std::vector<HaRule> rules) { set.assign(rules); }

  void track(const std::string& id, const std::string& state) {
    HaEntity& e = tracked[id];
    e.entity_id = id;
    e.state = state;
    e.valid = true;
  }

  std::string change(const std::string& id, const std::string& from, const std::string& to,
                     uint32_t now_ms = 1000) {
    std::vector<HaRuleEvent> events;
    set.apply_change({id, from, to}, lookup(), now_ms, events);
    std::string out;
    for (const HaRuleEvent& e : events) {
      if (!out.empty()) out += ",";
      out += (e.kind == HaRuleEvent::Kind::Fire ? "fire:" : "end:") + std::to_string(e.rule_index);
    }
    return out;
  }

  // The returned function holds a pointer to this object and must not outlive it. An untracked id
  // gives null, which rules have to treat as a condition that is not met.
  HaEntityLookup lookup() {
    return [this](const std::string& id) -> const HaEntity* {
      auto it = tracked.find(id);
      return it == tracked.end() ? nullptr : &it->second;
    };
  }

  HaRuleSet set;
  std::map<std::string, HaEntity> tracked;
};

TEST(HaRuleMatch, PatternLanguage) {
  struct Case {
    const char* pattern;
    const char* state;
    bool match;
  };
  // Alternatives are split at "|", trimmed and compared without regard to ASCII case: "ÄN" matches
  // "Än" because only the N differs, while "Ä" and "ä" stay different. Empty alternatives match
  // nothing, not even an empty state. Comparisons are strict and need numbers on both sides, so
  // ">5" refuses 5 and "abc", and ">=5" matches nothing here. "*" leaves out unavailable and
  // unknown.
  const Case cases[] = {
      {"on", "on", true},
      {" On | Open ", " OPEN ", true},
      {"On | Open", "opened", false},
      {"on", "", false},
      {"*", "unavailable", false},
      {"*", "unknown", false},
      {"*", "anything", true},
      {"", "on", false},
      {"   ", "on", false},
      {">5", "7", true},
      {">5", "5", false},
      {"<5", "4.5", true},
      {"> 5", " 6 ", true},
      {">=5", "7", false},
      {">", "7", false},
      {">5", "abc", false},
      {"on||off", "on", true},
      {"on||off", "off", true},
      {"on||off", "", false},
      {"||", "on", false},
      {"ÄN", "Än", true},
      {"Ä", "ä", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_state(c.pattern, c.state), c.match) << c.pattern << " / " << c.state;
  }
}

TEST(HaRuleSet, DoorRuleFiresOnARealRisingEdgeOnly) {
  Rules r({rule("binary_sensor.door", "on", Reaction::Startle)});
  struct Step {
    const char* from;
    const char* to;
    const char* events;
  };
  // A rise needs an old state that is known and does not match, and a new one that does. A door
  // that comes back from unavailable, unknown or an empty state as "on" may have been open all
  // along, so it does not fire.
  const Step steps[] = {{"off", "on", "fire:0"}, {"on", "on", ""},          {"on", "off", ""},
                        {"off", "off", ""},      {"unavailable", "on", ""}, {"unknown", "on", ""},
                        {"", "on", ""}};
  for (const Step& s : steps) {
    EXPECT_EQ(r.change("binary_sensor.door", s.from, s.to), s.events) << s.from << s.to;
  }
  EXPECT_EQ(r.change("binary_sensor.window", "off", "on"), "");
}

TEST(HaRuleSet, NumericSequence) {
  Rules r({rule("sensor.power", ">5")});
  EXPECT_EQ(r.change("sensor.power", "3", "7"), "fire:0");
  EXPECT_EQ(r.change("sensor.power", "7", "9"), "");
  EXPECT_EQ(r.change("sensor.power", "7", "abc"), "");
  // "abc" is an ordinary state that fails ">5", unlike unavailable, so going from it to 8 counts
  // as a rise.
  EXPECT_EQ(r.change("sensor.power", "abc", "8"), "fire:0");
}

TEST(HaRuleSet, CooldownHoldsBackARiseAndFiresWhenOver) {
  // The pause is 60 s, or 60000 ms from the last fire. A fire at 1000 holds back rises until 60999
  // and lets the one at 61000 through; rises held back do not restart the pause.
  Rules r({rule("binary_sensor.door", "on", Reaction::Happy, 60)});
  EXPECT_EQ(r.change("binary_sensor.door", "off", "on", 1000), "fire:0");
  EXPECT_EQ(r.change("binary_sensor.door", "off", "on", 50000), "");
  EXPECT_EQ(r.change("binary_sensor.door", "off", "on", 60999), "");  // still measured from 1000
  EXPECT_EQ(r.change("binary_sensor.door", "off", "on", 61000), "fire:0");
  // Wrap-around of the clock does not extend the pause.
  EXPECT_EQ(r.change("binary_sensor.door", "off", "on", 61000u + 60000u), "fire:0");
  r.set.assign(r.set.rules());  // forgets the cooldown
  // This is only 1 ms after the fire at 121000, so it would be held if assign had kept the old
  // start time.
  EXPECT_EQ(r.change("binary_sensor.door", "off", "on", 121001), "fire:0");

  Rules wrap({rule("binary_sensor.door", "on", Reaction::Happy, 60)});
  // This clock value lies 4096 ms before the 32-bit wrap. At 1000 only 5096 ms have passed, so the
  // rise is held; adding 60000 wraps to 55904, where the pause is over.
  EXPECT_EQ(wrap.change("binary_sensor.door", "off", "on", 0xFFFFF000u), "fire:0");
  EXPECT_EQ(wrap.change("binary_sensor.door", "off", "on", 1000), "");
  EXPECT_EQ(wrap.change("binary_sensor.door", "off", "on", 0xFFFFF000u + 60000u), "fire:0");
}

TEST(HaRuleSet, AlertEndsWhenItsConditionFallsAndOtherReactionsDoNot) {
  Rules r({rule("binary_sensor.smoke", "on", Reaction::Alert, 600),
           rule("binary_sensor.smoke", "on", Reaction::Say)});
  EXPECT_EQ(r.change("binary_sensor.smoke", "off", "on", 1000), "fire:0,fire:1");
  EXPECT_EQ(r.change("binary_sensor.smoke", "on", "off", 2000),
            "end:0");  // cooldown does not hold it
  // The alert rises again just 2 s into its 600 s pause, so only the second rule, which has no
  // cooldown, fires.
  EXPECT_EQ(r.change("binary_sensor.smoke", "off", "on", 3000), "fire:1");
}

TEST(HaRuleSet, StarRuleReactsToAnyChangeOfItsOwnEntity) {
  // A star rule has no falling side: it fires on a change between two different real states while
  // the second condition holds, and gives no end event even as an Alert.
  HaRule star = rule("light.lamp", " * ", Reaction::Alert);
  star.and_entity = "person.me";
  star.and_match = "home";
  Rules r({star});
  r.track("person.me", "home");
  EXPECT_EQ(r.change("light.lamp", "on", "off"), "fire:0");
  EXPECT_EQ(r.change("light.lamp", "off", "unavailable"), "");
  EXPECT_EQ(r.change("light.lamp", "unavailable", "on"), "");
  EXPECT_EQ(r.change("light.lamp", "on", "on"), "");
  EXPECT_EQ(r.change("person.me", "not_home", "home"),
            "");  // its second entity alone never fires it
  r.track("person.me", "away");
  EXPECT_EQ(r.change("light.lamp", "on", "off"), "");  // and never an end_alert
}

TEST(HaRuleSet, SecondEntityConditions) {
  HaRule both = rule("sensor.power", "<5", Reaction::Happy);
  both.and_entity = "person.me";
  both.and_match = "home";
  Rules r({both});
  r.track("sensor.power", "3");
  // A change of the second entity can complete the rule too. Its own new state comes from the
  // change, and sensor.power is looked up and found at 3, which is below 5.
  EXPECT_EQ(r.change("person.me", "not_home", "home"), "fire:0");
  EXPECT_EQ(r.change("person.me", "home", "home"), "");
  EXPECT_EQ(r.change("sensor.power", "7", "3"), "");  // person.me is not tracked yet

  r.track("person.me", "home");
  EXPECT_EQ(r.change("sensor.power", "7", "3"), "fire:0");
  // A record that is tracked but not valid counts like a missing one.
  r.tracked["person.me"].valid = false;
  EXPECT_EQ(r.change("sensor.power", "7", "3"), "");

  Rules untracked({both});
  untracked.track("person.me", "home");
  EXPECT_EQ(untracked.change("person.me", "not_home", "home"), "");  // sensor.power unknown

  std::vector<HaRuleEvent> events;
  r.set.apply_change({"person.me", "not_home", "home"}, HaEntityLookup(), 1000, events);
  EXPECT_TRUE(events.empty());  // an empty lookup finds nothing
}

TEST(HaRuleSet, EventsCarryTheRuleAndSameEntityCountsForBothSides) {
  HaRule same = rule("light.a", "on", Reaction::Alert);
  same.and_entity = "light.a";
  same.and_match = "on|off";
  // The light.b rule comes first so that the expected index 1 is the rule's place in the list and
  // not a count of events.
  Rules r({rule("light.b", "on"), same});
  std::vector<HaRuleEvent> events;
  r.set.apply_change({"light.a", "off", "on"}, r.lookup(), 5, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, HaRuleEvent::Kind::Fire);
  EXPECT_EQ(events[0].rule_index, 1u);
  EXPECT_EQ(events[0].reaction, Reaction::Alert);
  EXPECT_EQ(events[0].text, "text of light.a");
  EXPECT_EQ(events[0].entity, "light.a");
  // "unavailable" matches neither side, so the alert ends when the light drops out, although
  // coming back from there would not count as a rise.
  EXPECT_EQ(r.change("light.a", "on", "unavailable"), "end:1");
}

}  // namespace
}  // namespace vormelind

/*
 * Checks how a clip is chosen. Rules are filtered by a SelectionContext, then weighted, and a
 * number passed in by the caller picks one in proportion to the weights, with recently played
 * rules held back. Because that number is an argument and not drawn inside, every result is
 * repeatable. Mood transitions, hourly activity and the clip of the day are separate lookups with
 * their own fallbacks.
 */
#include "character/motion/clip_choice.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_character.h"

namespace vormelind {
namespace {

constexpr uint16_t kFrame[] = {0};
// Only clip 1 carries kBareOnly, so it is the one a dressed character must not get.
constexpr ClipDef kTwoClips[] = {{kFrame, 1, 0}, {kFrame, 1, 0, nullptr, 0, kBareOnly}};

CharacterDef two_clip_def() {
  CharacterDef d;
  d.clips = kTwoClips;
  return d;
}

SelectionContext at_hour(int hour) {
  SelectionContext ctx;
  ctx.hour = hour;
  return ctx;
}

TEST(PickRule, HourWindowsNeedAKnownHour) {
  const CharacterDef def = two_clip_def();
  struct Case {
    int from, to, hour;
    bool chosen;
  };
  // The start hour is included and the end hour is not: 10 to 12 takes 10 and 11. A start above
  // the end runs over midnight, so 20 to 0 takes 23 but not 0. With -1 on either side there is no
  // window, and even an unknown hour passes.
  const Case cases[] = {{10, 12, -1, false}, {10, 12, 10, true}, {10, 12, 11, true},
                        {10, 12, 12, false}, {20, 0, 20, true},  {20, 0, 23, true},
                        {20, 0, 0, false},   {20, 0, 19, false}, {-1, 5, -1, true},
                        {5, -1, 3, true}};
  for (const Case& c : cases) {
    const ClipRule rule{.clip = 0, .weight = 5, .hour_from = static_cast<int8_t>(c.from),
                        .hour_to = static_cast<int8_t>(c.to)};
    // With a single rule any roll lands on it once it is eligible, so 0 or -1 tells only whether
    // the filter let it through.
    EXPECT_EQ(pick_rule({&rule, 1}, &def, at_hour(c.hour), nullptr, 0, 3), c.chosen ? 0 : -1)
        << c.from << "-" << c.to << " at " << c.hour;
  }
}

TEST(PickRule, ConditionsFilterAsTabled) {
  const CharacterDef def = two_clip_def();
  struct Case {
    const char* what;
    ClipRule rule;
    SelectionContext ctx;
    bool eligible;
  };
  auto ctx = [](auto change) {
    SelectionContext c = at_hour(9);
    change(c);
    return c;
  };
  // A need mask wants every bit (0x7 covers 0x5, 0x1 does not), a deny mask fails on one shared
  // bit (0x8C and 0x81 share 0x80), and an any mask wants at least one. Months and adult scenes
  // count from 1: month 3 is bit 2, 0x4, and scene 17 would be bit 16, outside 0xFFFF.
  const Case cases[] = {
      {"march only, in march", {.clip = 0, .weight = 1, .months = 0x4}, ctx([](auto& c) { c.month = 3; }), true},
      {"march only, in april", {.clip = 0, .weight = 1, .months = 0x4}, ctx([](auto& c) { c.month = 4; }), false},
      {"march only, month unknown", {.clip = 0, .weight = 1, .months = 0x4}, ctx([](auto&) {}), false},
      {"level 2 at level 1", {.clip = 0, .weight = 1, .min_level = 2}, ctx([](auto& c) { c.bond_level = 1; }), false},
      {"level 2 at level 2", {.clip = 0, .weight = 1, .min_level = 2}, ctx([](auto& c) { c.bond_level = 2; }), true},
      {"idle 10..20 at 9", {.clip = 0, .weight = 1, .idle_min = 10, .idle_max = 20}, ctx([](auto& c) { c.idle_minutes = 9; }), false},
      {"idle 10..20 at 10", {.clip = 0, .weight = 1, .idle_min = 10, .idle_max = 20}, ctx([](auto& c) { c.idle_minutes = 10; }), true},
      {"idle 10..20 at 20", {.clip = 0, .weight = 1, .idle_min = 10, .idle_max = 20}, ctx([](auto& c) { c.idle_minutes = 20; }), false},
      {"needs B 0x5, has 0x1", {.clip = 0, .weight = 1, .need_b = 0x5}, ctx([](auto& c) { c.set_b = 0x1; }), false},
      {"needs B 0x5, has 0x7", {.clip = 0, .weight = 1, .need_b = 0x5}, ctx([](auto& c) { c.set_b = 0x7; }), true},
      {"denies B 0x8c, has 0x81", {.clip = 0, .weight = 1, .deny_b = 0x8C}, ctx([](auto& c) { c.set_b = 0x81; }), false},
      {"needs A warm, has it", {.clip = 0, .weight = 1, .need_a = 0x2}, ctx([](auto& c) { c.set_a = 0x3; }), true},
      {"denies A umbrella, has it", {.clip = 0, .weight = 1, .deny_a = 0x1}, ctx([](auto& c) { c.set_a = 0x3; }), false},
      {"any C 0x6, has 0x1", {.clip = 0, .weight = 1, .any_c = 0x6}, ctx([](auto& c) { c.set_c = 0x1; }), false},
      {"any C 0x6, has 0x2", {.clip = 0, .weight = 1, .any_c = 0x6}, ctx([](auto& c) { c.set_c = 0x2; }), true},
      {"adult 2 allowed", {.clip = 0, .weight = 1, .adult_scene = 2}, ctx([](auto& c) { c.adult_mask = 0x2; }), true},
      {"adult 2 not allowed", {.clip = 0, .weight = 1, .adult_scene = 2}, ctx([](auto& c) { c.adult_mask = 0x1; }), false},
      {"adult 17 never", {.clip = 0, .weight = 1, .adult_scene = 17}, ctx([](auto& c) { c.adult_mask = 0xFFFF; }), false},
      {"beat without a dance rule", {.clip = 0, .weight = 1}, ctx([](auto& c) { c.beat = true; }), false},
      {"beat with a dance rule", {.clip = 0, .weight = 1, .need_b = 0x1}, ctx([](auto& c) { c.beat = true; c.set_b = 1; }), true},
      {"bare clip while dressed", {.clip = 1, .weight = 1}, ctx([](auto& c) { c.dressed = true; }), false},
      {"bare clip undressed", {.clip = 1, .weight = 1}, ctx([](auto&) {}), true},
      {"cooling down", {.clip = 0, .weight = 1}, ctx([](auto& c) { c.exclusion = 1; }), false},
      {"clip out of range", {.clip = 2, .weight = 1}, ctx([](auto&) {}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pick_rule({&c.rule, 1}, &def, c.ctx, nullptr, 0, 0), c.eligible ? 0 : -1) << c.what;
  }
}

TEST(PickRule, WeightsOfBoostFavouriteAndRuleScale) {
  const CharacterDef def = two_clip_def();
  // The boost triples the weight, 8 to 24, from hour 6 up to but not including 10, and needs a
  // known hour.
  const ClipRule morning{.clip = 0, .weight = 8, .boost_from = 6, .boost_to = 10};
  // An end of -1 keeps the boost on at any hour, even 2, before its start.
  const ClipRule always{.clip = 0, .weight = 8, .boost_from = 6, .boost_to = -1};
  EXPECT_EQ(rule_weight(morning, &def, at_hour(7)), 24u);
  EXPECT_EQ(rule_weight(morning, &def, at_hour(10)), 8u);
  EXPECT_EQ(rule_weight(morning, &def, at_hour(-1)), 8u);
  EXPECT_EQ(rule_weight(always, &def, at_hour(2)), 24u);
  SelectionContext ctx = at_hour(-1);
  ctx.favourite = 0;
  ctx.multiplier = 3;
  EXPECT_EQ(rule_weight({.clip = 0, .weight = 8}, &def, ctx), 24u);
  // With the B bit set, a scale of 50 multiplies a plain rule by 50 and a rule that needs the bit
  // by 100. The second weight below lacks the factor 3 because clip 1 is not the favourite.
  ctx.rule_scale = 50;
  ctx.set_b = 0x1;
  EXPECT_EQ(rule_weight({.clip = 0, .weight = 8}, &def, ctx), 8u * 3 * 50);
  EXPECT_EQ(rule_weight({.clip = 1, .weight = 8, .need_b = 0x1}, &def, ctx), 8u * 100);
}

TEST(PickRule, RecentRulesAreAvoidedUntilAllAre) {
  const CharacterDef def = two_clip_def();
  const ClipRule rules[] = {{.clip = 0, .weight = 10}, {.clip = 0, .weight = 10}};
  // The newest entry comes first and -1 marks an empty slot.
  const int16_t last_was_0[kRecentRules] = {0, -1, -1, -1};
  for (uint32_t r = 0; r < 50; ++r) {
    EXPECT_EQ(pick_rule(rules, &def, at_hour(1), last_was_0, 1, r), 1) << r;
  }
  // Every candidate was played recently: the plain weights decide.
  const int16_t both[kRecentRules] = {1, 0, -1, -1};
  // With plain weights 10 and 10, rolls 0 to 9 belong to rule 0 and 10 starts rule 1. Spread
  // weights of 10 * 20 / 10 = 20 would move that border to 20 and fail the second check.
  EXPECT_EQ(pick_rule(rules, &def, at_hour(1), both, 2, 9), 0);
  EXPECT_EQ(pick_rule(rules, &def, at_hour(1), both, 2, 10), 1);
  // With avoid 1 only the newest entry counts.
  EXPECT_EQ(pick_rule(rules, &def, at_hour(1), both, 1, 0), 0);
}

// 64 rules of weight 255 x3 x100 = 76500: w * T is far beyond 32 bits.
TEST(PickRule, WeightsAndSumsDoNotOverflow) {
  const CharacterDef def = two_clip_def();
  // The boost has no end hour, which gives the factor 3; needing the B bit set below gives the
  // factor 100, not the scale of 50.
  std::vector<ClipRule> rules(64, ClipRule{.clip = 0, .weight = 255, .boost_from = 0,
                                           .boost_to = -1, .need_b = 0x1});
  SelectionContext ctx = at_hour(5);
  ctx.set_b = 0x1;
  ctx.rule_scale = 50;
  const int16_t none[kRecentRules] = {-1, -1, -1, -1};
  // Each spread weight is 76500 * 4896000 / 4819500 = 77714; 64 of them sum to 4973696.
  EXPECT_EQ(pick_rule(rules, &def, ctx, none, 1, 77713), 0);
  EXPECT_EQ(pick_rule(rules, &def, ctx, none, 1, 77714), 1);
  EXPECT_EQ(pick_rule(rules, &def, ctx, none, 1, 4973695), 63);
  // A roll equal to the sum wraps to 0 and so to rule 0.
  EXPECT_EQ(pick_rule(rules, &def, ctx, none, 1, 4973696), 0);
}

TEST(Transitions, BestScoreWinsFirstAmongEquals) {
  // A row holds from, to and clip. For 3 to 2 all six rows match, and 13, the first fully exact
  // one, wins over 14. For 0 to 2 the tie is between 11 and 15, and the earlier row wins again.
  const MoodTransition table[] = {{kAnyMood, kAnyMood, 10}, {kAnyMood, 2, 11}, {3, kAnyMood, 12},
                                  {3, 2, 13},               {3, 2, 14},        {kAnyMood, 2, 15}};
  CharacterTraits t;
  t.transitions = {table, 6};
  EXPECT_EQ(find_transition(&t, 3, 2), 13);
  EXPECT_EQ(find_transition(&t, 3, 1), 12);
  EXPECT_EQ(find_transition(&t, 0, 2), 11);
  EXPECT_EQ(find_transition(&t, 0, 1), 10);
  // Staying in a mood is no transition, even though wildcard rows would match 2 to 2.
  EXPECT_EQ(find_transition(&t, 2, 2), -1);
  t.transitions = {};
  EXPECT_EQ(find_transition(&t, 3, 2), -1);
  EXPECT_EQ(find_transition(nullptr, 3, 2), -1);
}

TEST(HourActivity, TableWithFloorAndFallbacks) {
  uint8_t table[24] = {};
  table[3] = 10;
  table[11] = 110;
  CharacterTraits t;
  EXPECT_EQ(hour_activity_percent(nullptr, 11), 100);
  EXPECT_EQ(hour_activity_percent(&t, 11), 100);
  t.hour_activity = table;
  EXPECT_EQ(hour_activity_percent(&t, 11), 110);
  // The table says 10 here and the floor raises it to 20, while 110 passes unchanged.
  EXPECT_EQ(hour_activity_percent(&t, 3), 20);
  EXPECT_EQ(hour_activity_percent(&t, -1), 100);
  EXPECT_EQ(hour_activity_percent(&t, 24), 100);
}

TEST(ClipOfTheDay, PlainAwakeRulesByDay) {
  // The test character's awake rules are both plain: clips 2 and 3.
  const CharacterDef def = testdef::make_def();
  EXPECT_EQ(favourite_clip(&def, -1), -1);
  EXPECT_EQ(favourite_clip(&def, 0), 2);
  EXPECT_EQ(favourite_clip(&def, 1), 3);
  // The day wraps over the two clips: 4 modulo 2 is 0, the first again.
  EXPECT_EQ(favourite_clip(&def, 4), 2);
  EXPECT_EQ(favourite_clip(&def, 5), 3);
  // Windowed, adult and conditional rules do not take part; a clip counts once.
  const ClipRule rules[] = {{.clip = 1, .weight = 1, .hour_from = 1, .hour_to = 2},
                            {.clip = 1, .weight = 1, .adult_scene = 1},
                            {.clip = 1, .weight = 1, .need_b = 0x1},
                            {.clip = 7, .weight = 1, .cooldown = 60},
                            {.clip = 7, .weight = 2}};
  MoodRow rows[kMoodCount] = {{.rules = {rules, 5}}};
  CharacterDef d = def;
  d.moods = rows;
  // Each of the five days must give 7; had a rule of clip 1 been let in, some of them would land
  // on it.
  for (int day = 0; day < 5; ++day) EXPECT_EQ(favourite_clip(&d, day), 7) << day;
}

}  // namespace
}  // namespace vormelind

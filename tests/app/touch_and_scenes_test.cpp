/*
 * Checks the small state holders behind taps, sleep and the character's scenes, plus the lookup of
 * a touch zone and the filling of a phrase. The holders take the current time in milliseconds as
 * an argument, so a test moves time by passing a larger number. Several checks sit right at a
 * limit, one millisecond before it and on it. Zones and the night phrase come from the default
 * character, so changing its data can break these tests.
 */
#include <gtest/gtest.h>

#include "app/life/adult_scene_state.h"
#include "app/life/sleep_controller.h"
#include "app/life/touch_zones.h"
#include "character/character_registry.h"

namespace vormelind {
namespace {

TEST(CountTaps, QuickTapsEscalateAndTimeDrainsThem) {
  TapCounter counter;
  const uint8_t quick[] = {0, 0, 1, 2, 2, 2, 2};
  uint32_t now = 1000;
  for (uint8_t expected : quick) {
    now += 2400;
    // The level follows the running count: 1 and 2 give 0, 3 gives 1, and from 4 on it is 2. At
    // 2400 ms between taps nothing drains yet.
    EXPECT_EQ(count_taps(counter, now), expected) << now;
  }
  EXPECT_EQ(counter.count, TapCounter::kMaxCount);
  // Every 2500 ms without a tap takes one off.
  now += 3 * 2500;
  // The full count of 6 loses 3 and the new tap makes 4. Later 4 - 2 + 1 = 3 gives level 1. The
  // long pause stops at 0, so the next tap makes 1.
  EXPECT_EQ(count_taps(counter, now), 2);
  EXPECT_EQ(counter.count, 4);
  now += 2 * 2500;
  EXPECT_EQ(count_taps(counter, now), 1);
  now += 20 * 2500;
  EXPECT_EQ(count_taps(counter, now), 0);
  EXPECT_EQ(counter.count, 1);
}

TEST(TouchZoneAt, FirstZoneHoldingThePointWithOpenRightAndBottomEdges) {
  const auto zones = default_character().traits->touch_zones;
  struct Case {
    int32_t x, y;
    int expected;
  };
  // The result is an index into the zone list, or -1 outside. Where boxes overlap the lower index
  // wins, so the order in the character's data matters.
  const Case cases[] = {
      {20, 40, 3},   // head
      {30, 58, 4},   // tummy
      {30, 72, 2},   // hem
      {10, 56, 0},   // left hand, over the tummy box
      {50, 60, 1},   // right hand
      {14, 30, 3},   // the head's top left corner
      {50, 40, -1},  // x = head x + width
      {20, 80, -1},  // y = hem y + height
      {0, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(touch_zone_at(zones, c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(touch_zone_at({}, 20, 40), -1);
}

TEST(SleepController, FallsAsleepAfterTheIdleMinutesUnlessBusy) {
  SleepController sleep;
  EXPECT_FALSE(sleep.step(30 * 60000 - 1, false));
  // 30 minutes by default and 5 with the second argument set; reaching the limit is enough.
  // take_fell_asleep() reports the change once.
  EXPECT_TRUE(sleep.step(30 * 60000, false));
  EXPECT_TRUE(sleep.take_fell_asleep());
  EXPECT_FALSE(sleep.take_fell_asleep());

  SleepController night;
  EXPECT_TRUE(night.step(5 * 60000, true));

  SleepController busy;
  // Being busy keeps it awake and holds the idle time back, so the hour before does not count
  // afterwards.
  busy.busy = 1;
  EXPECT_FALSE(busy.step(3600000, false));
  busy.busy = 0;
  EXPECT_FALSE(busy.step(3600000 + 30 * 60000 - 1, false));  // idle counts from the end of busy
}

TEST(SleepController, WakesBySoundsAndBySwitchingOff) {
  SleepController sleep;
  sleep.step(30 * 60000, false);
  // A startle leaves it asleep, a knock wakes it. In these calls on_event hands back the time it
  // was given.
  EXPECT_EQ(sleep.on_event(SoundEvent::Startle, 1), 1);
  EXPECT_TRUE(sleep.asleep);
  EXPECT_EQ(sleep.on_event(SoundEvent::Knock, 2), 2);
  EXPECT_EQ(sleep.take_end_reason(), EventSource::Sound);
  EXPECT_EQ(sleep.on_event(SoundEvent::Knock, 3), 3);

  // Idle time runs from the last knock at 3, so sleep comes 30 minutes after that.
  sleep.step(3 + 30 * 60000, false);
  ASSERT_TRUE(sleep.asleep);
  sleep.enabled = false;
  EXPECT_FALSE(sleep.step(4 + 30 * 60000, false));
  EXPECT_EQ(sleep.take_end_reason(), EventSource::Off);
}

TEST(AdultSceneState, ReadinessFollowsTheSwitchMaskAndCoolDowns) {
  AdultSceneState state;
  EXPECT_EQ(state.ready_mask(0), 0);
  state.enabled = true;
  EXPECT_EQ(state.ready_mask(0), 0xff);
  state.scenes = 0xff & ~(1u << 3);
  EXPECT_FALSE(state.allowed(3, 0));
  // The scene is free again from 1000 + 120,000 = 121,000 on. The lock below still blocks it after
  // that time.
  state.set_deadline(2, 1000, 120000);
  EXPECT_FALSE(state.allowed(2, 120999));
  EXPECT_TRUE(state.allowed(2, 121000));
  state.locked = true;
  EXPECT_EQ(state.ready_mask(200000), 0);
}

TEST(AdultSceneState, TapRunsLastTwentySeconds) {
  AdultSceneState state;
  // The 20 s count from the first tap of a run, not from the latest. quick depends on the gap
  // between taps: 4 s is quick, 19 s is not.
  EXPECT_EQ(state.note_tap(1000), 1);
  EXPECT_FALSE(state.quick);
  EXPECT_EQ(state.note_tap(5000), 2);
  EXPECT_TRUE(state.quick);
  EXPECT_EQ(state.note_tap(20999), 3);
  EXPECT_EQ(state.note_tap(21000), 1);  // 20 s after the run began
  EXPECT_EQ(state.note_tap(40000), 2);
  EXPECT_FALSE(state.quick);
}

TEST(RepeatTracker, ThirdPlayWithinAnHourIsARepeat) {
  RepeatTracker tracker;
  EXPECT_FALSE(tracker.note("", 0));
  EXPECT_FALSE(tracker.note("a|b", 0));
  EXPECT_FALSE(tracker.note("a|b", 1000000));
  EXPECT_TRUE(tracker.note("a|b", 2000000));
  EXPECT_FALSE(tracker.note("a|b", 2100000));  // counting starts again
  // Plays older than an hour are forgotten.
  EXPECT_FALSE(tracker.note("c|d", 0));
  // At 3,700,000 the play at 0 is over an hour old, so two count. At 3,800,000 the plays at
  // 3,000,000 and 3,700,000 are still recent and make three.
  EXPECT_FALSE(tracker.note("c|d", 3000000));
  EXPECT_FALSE(tracker.note("c|d", 3700000));
  EXPECT_TRUE(tracker.note("c|d", 3800000));
}

TEST(FormatHourPhrase, FillsTheHourOrAQuestionMark) {
  const AdultSceneDef& night = default_character().adult_scenes[7];
  EXPECT_EQ(format_hour_phrase(night, false, 0, 2), "It's 2 a.m. We're both wrecked. Carry on.");
  EXPECT_EQ(format_hour_phrase(night, true, 1, -1),
            "? Uhr. Selbst Geister schlafen um die Zeit. Ich nicht. Wegen dir.");
  // A scene without phrases gives an empty text.
  EXPECT_EQ(format_hour_phrase(AdultSceneDef{}, false, 0, 2), "");
}

}  // namespace
}  // namespace vormelind

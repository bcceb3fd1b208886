/*
 * Checks how the mood engine turns time, hour and interactions into a mood on display, and when
 * the level timer lets a remark out. The engine holds inner states such as sulky or happy, and
 * step() returns the mood that shows, which may follow with a delay; tests therefore ask for state
 * and mood separately. Jittered times are checked as ranges, partly over many seeds. The timer
 * needs a first due() call to set its schedule before its due time can be read.
 */
#include "app/life/mood_engine.h"

#include <gtest/gtest.h>

#include "core/settings.h"

namespace vormelind {
namespace {

constexpr uint32_t kMinuteMs = 60000;
constexpr int kDayHour = 14;

// The sulk clock starts at 0, so times passed to step() count directly against the sulk interval.
MoodEngine engine_with(const MoodParams& params, uint32_t seed = 7) {
  MoodEngine engine;
  engine.init(params, seed);
  engine.restart_sulk_clock(0);
  return engine;
}

TEST(MoodEngine, QuietHoursWrapPastMidnight) {
  const MoodEngine engine = engine_with(MoodParams{});
  for (int hour = -1; hour < 24; ++hour) {
    // The end hour is excluded. -1 is below 7 too, hence the check for hour >= 0: an hour of -1
    // must not count as quiet.
    const bool quiet = hour == 23 || (hour >= 0 && hour < 7);
    EXPECT_EQ(engine.in_quiet_hours(hour), quiet) << hour;
  }
  MoodParams none;
  // Equal start and end mean an empty span, not the whole day.
  none.quiet_start_hour = none.quiet_end_hour = 5;
  const MoodEngine never = engine_with(none);
  for (int hour = -1; hour < 24; ++hour) EXPECT_FALSE(never.in_quiet_hours(hour)) << hour;
}

TEST(MoodEngine, StrokeStartsAHappySpellOfEighteenToThirtySeconds) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    MoodEngine engine = engine_with(MoodEngine::apply_bond(340, MoodParams{}), seed);
    engine.step(1000, kDayHour);
    ASSERT_TRUE(engine.note_activity(1, 1000));
    const uint32_t spell = engine.happy_until() - 1000;
    EXPECT_GE(spell, 18000u) << seed;
    EXPECT_LE(spell, 30000u) << seed;
    EXPECT_EQ(engine.step(1001, kDayHour), Mood::Happy);
    // The end is exclusive: at 1000 + spell the happiness is over. happy() takes no time, so a
    // step has to bring the engine to that moment first.
    engine.step(1000 + spell, kDayHour);
    EXPECT_FALSE(engine.happy());
  }
  // At bond 0 the happy spells are 85 % as long.
  MoodEngine shy = engine_with(MoodEngine::apply_bond(0, MoodParams{}), 3);
  shy.note_activity(1, 0);
  // The spell starts at 0, so happy_until() is its length: 15,300 to 25,500 ms. Dividing first is
  // exact, as both limits are multiples of 100.
  EXPECT_GE(shy.happy_until(), 18000u / 100 * 85);
  EXPECT_LE(shy.happy_until(), 30000u / 100 * 85);
}

// Ignored for the sulk interval (120 min, 20 % jitter), the character sulks;
// the change shows within the longest change delay.
TEST(MoodEngine, SulksAfterTheMinutesAlone) {
  Settings settings;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    MoodEngine engine = engine_with(mood_params_from_settings(settings), seed);
    engine.restart_sulk_clock(0);
    const uint32_t interval = engine.sulk_interval();
    EXPECT_GE(interval, 96 * kMinuteMs);
    EXPECT_LE(interval, 144 * kMinuteMs);
    // One millisecond before the interval nothing has changed. At the interval sulky() turns true
    // at once, while the mood on display may take up to 4 s more.
    EXPECT_EQ(engine.step(interval - 1, kDayHour), Mood::Awake);
    EXPECT_FALSE(engine.sulky());
    engine.step(interval, kDayHour);
    EXPECT_TRUE(engine.sulky());
    EXPECT_EQ(engine.step(interval + 4000, kDayHour), Mood::Sulky) << seed;
  }
}

TEST(MoodEngine, NoSulkingInTheQuietHoursAndNeverSulkyWhileAsleepShows) {
  MoodParams params;
  // With an interval of 0 and no jitter the sulk is due at once, so whatever holds it back or
  // hides it can be tested alone.
  params.sulk_interval_ms = 0;
  params.jitter_percent = 0;
  MoodEngine night = engine_with(params);
  night.step(5000, 2);
  EXPECT_FALSE(night.sulky());
  EXPECT_EQ(night.step(10000, 2), Mood::Tired);

  MoodEngine asleep = engine_with(params);
  asleep.set_asleep(true);
  // Sleep covers the sulk: the state is set underneath, but the mood on display stays Asleep.
  EXPECT_EQ(asleep.step(5000, kDayHour), Mood::Asleep);
  EXPECT_TRUE(asleep.sulky());
}

TEST(MoodEngine, CheerUpsCountDownBeforeTheSulkEnds) {
  MoodParams params;
  params.sulk_interval_ms = 0;
  params.jitter_percent = 0;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    MoodEngine engine = engine_with(params, seed);
    engine.step(0, kDayHour);
    ASSERT_TRUE(engine.sulky());
    const int needed = engine.cheer_needed();
    ASSERT_GE(needed, 1);
    ASSERT_LE(needed, 3);
    // With needed = 3, two calls return false, and the third returns true and ends the sulk. The
    // calls share the time 10, so they count without a pause between them.
    for (int i = 1; i < needed; ++i) EXPECT_FALSE(engine.note_activity(0, 10)) << seed;
    EXPECT_TRUE(engine.note_activity(0, 10));
    EXPECT_FALSE(engine.sulky());
  }
}

TEST(MoodEngine, WaitingAndForcedMoodsShowAtOnce) {
  MoodEngine engine = engine_with(MoodParams{});
  // Waiting skips the change delay and shows in the first step after it is set. take_changed()
  // reports a change once and clears it.
  engine.set_waiting(true);
  EXPECT_EQ(engine.step(10, kDayHour), Mood::Waiting);
  EXPECT_TRUE(engine.take_changed());
  EXPECT_FALSE(engine.take_changed());
  engine.note_activity(0, 20);  // an interaction ends the focus
  EXPECT_FALSE(engine.waiting());

  // A duration of 0 sets no end: an hour later the mood still holds.
  engine.force_mood(Mood::Sulky, 100, 0);
  EXPECT_EQ(engine.step(100, kDayHour), Mood::Sulky);
  EXPECT_EQ(engine.step(100 + 3600000, kDayHour), Mood::Sulky);
  // Replaces the mood forced before. It ends at 200 + 500 = 700, so 699 is its last millisecond.
  engine.force_mood(Mood::Tired, 200, 500);
  EXPECT_EQ(engine.step(699, kDayHour), Mood::Tired);
  engine.step(700, kDayHour);
  EXPECT_FALSE(engine.forced());
}

TEST(MoodEngine, WokenAtNightItCheersUpOnlyBriefly) {
  MoodEngine engine = engine_with(MoodParams{});
  MoodParams params;
  params.change_delay_max_ms = 0;
  engine.set_params(params);
  // The hour reaches the engine through step(), so this call has to come before the interaction.
  // With no change delay, Tired shows straight away.
  EXPECT_EQ(engine.step(0, 1), Mood::Tired);
  ASSERT_TRUE(engine.note_activity(0, 0));
  EXPECT_EQ(engine.happy_until(), 5000u);
}

TEST(MoodEngine, BondStretchesTheSulkAndTheHappySpells) {
  const MoodParams close = MoodEngine::apply_bond(1000, MoodParams{});
  EXPECT_EQ(close.sulk_interval_ms, 2 * 120 * kMinuteMs);
  EXPECT_EQ(close.happy_scale_percent, 130);
  // One cheer-up is enough at full bond, and the lower limit has to stay at or below the upper
  // one.
  EXPECT_EQ(close.cheer_max, 1);
  EXPECT_EQ(close.cheer_min, 1);
  MoodParams rainy;
  rainy.happy_scale_percent = 70;
  // The bond multiplies the scale already set instead of replacing it: 70 x 130 / 100 = 91.
  EXPECT_EQ(MoodEngine::apply_bond(1000, rainy).happy_scale_percent, 91);
  EXPECT_EQ(MoodEngine::apply_bond(500, MoodParams{}).cheer_max, 2);
}

// Due while nobody is around, it stays due however long that lasts: the
// first moment someone is back after a half turn of the clock remarks.
TEST(LevelTimer, StaysDueHalfAClockTurnLater) {
  LevelTimer timer(99);
  LevelTimer::Inputs inputs;
  EXPECT_FALSE(timer.due(inputs, 0));
  const uint32_t due = timer.due_ms();
  // A signed 32-bit difference turns negative from 1u << 31 on, so a plain comparison with the
  // clock would call the remark not due again. The sums may wrap, which is well defined for
  // uint32_t.
  for (uint32_t later : {0u, 1u << 30, 1u << 31, (1u << 31) + 1000}) {
    EXPECT_FALSE(timer.due(inputs, due + later)) << later;  // nobody there
  }
  inputs.present = true;
  inputs.since_presence_ms = 60000;
  EXPECT_TRUE(timer.due(inputs, due + (1u << 31) + 2000));
}

TEST(LevelTimer, RemarksOnlyWhileSomeoneWasAroundRecently) {
  LevelTimer timer(99);
  LevelTimer::Inputs inputs;
  inputs.present = true;
  inputs.since_presence_ms = 60000;
  EXPECT_FALSE(timer.due(inputs, 0));  // schedules first
  const uint32_t due = timer.due_ms();
  // From 20 to 48 minutes after time 0: 120 x 24,000 = 2,880,000 ms.
  EXPECT_GE(due, 1200000u);
  EXPECT_LE(due, 120u * 24000);

  struct Case {
    const char* what;
    uint32_t since_ms;
    bool busy;
    bool expected;
  };
  // A presence 19,999 ms ago is too fresh, and one just over 30 minutes ago is too old. The ready
  // row comes last, because a remark moves the due time and rows after it would be refused for
  // that reason alone.
  const Case cases[] = {
      {"just there", 19999, false, false},
      {"long gone", 1800001, false, false},
      {"busy", 60000, true, false},
      {"ready", 60000, false, true},
  };
  for (const Case& c : cases) {
    inputs.since_presence_ms = c.since_ms;
    inputs.busy = c.busy;
    EXPECT_EQ(timer.due(inputs, due), c.expected) << c.what;
  }
  EXPECT_GT(timer.due_ms(), due);  // rescheduled after a remark

  // Asked at its own due time, the timer is refused by the kind and not by the clock.
  timer.set_kind(chatty_kind("off"), 0);
  EXPECT_FALSE(timer.due(inputs, timer.due_ms()));
  EXPECT_EQ(chatty_kind("rare"), 1);
  EXPECT_EQ(chatty_kind("chatterbox"), 2);
}

}  // namespace
}  // namespace vormelind

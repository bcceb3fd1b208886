/*
 * Drives CharacterAnimator with a simulated millisecond clock and reads the result from pose(). An
 * animator is bound to a CharacterDef, receives events such as set_mood, play_clip, hop or look_at
 * with a time, and moves on when step is called on the same clock. A one-shot, a rule clip or an
 * idle slot such as the blink can take the place of the base clip, while offsets, fades and gaze
 * are reported beside the frame. Seeds are set before bind, which already fixes the first due
 * times.
 */
#include "character/motion/character_animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "test_character.h"

namespace vormelind {
namespace {

using namespace testdef;

constexpr uint32_t kStart = 1000;

CharacterDef with_traits() {
  CharacterDef d = make_def();
  d.traits = &kTraits;
  return d;
}

// Frame ids at 50 ms steps, run-length written as "id*count".
std::string frame_trace(CharacterAnimator& a, uint32_t from, uint32_t until) {
  std::string out;
  // -1 matches no frame, so the first sample opens a run and flush skips the empty one before it.
  // The end time is not sampled: 10 seconds give 200 samples, the sum of the counts in the
  // recorded trace.
  int last = -1;
  int run = 0;
  auto flush = [&] {
    if (run > 0) out += std::to_string(last) + "*" + std::to_string(run) + " ";
  };
  for (uint32_t now = from; now < until; now += 50) {
    a.step(now);
    const int frame = a.pose().frame;
    if (frame != last) {
      flush();
      last = frame;
      run = 0;
    }
    ++run;
  }
  flush();
  return out;
}

// Base clip at 4 fps, rule clips B (30, 31) and A (20..23) taking turns
// because the last rule is avoided, and blinks (10, 11) between them.
TEST(CharacterAnimator, RecordedTraceOfTenSeconds) {
  const CharacterDef def = with_traits();
  CharacterAnimator a;
  a.situation.hour = 11;
  a.bind(&def, kStart);
  // At 4 fps a base frame lasts 250 ms, or 5 samples. The base clock runs on beneath the other
  // clips: the first blink ends after 55 samples, at 2750 ms, and 2750 / 250 = 11 leaves frame 3
  // of the four, where the trace goes on. A change in the number or order of random draws can
  // alter this string.
  const std::string recorded =
      "0*5 1*5 2*5 3*5 0*5 1*5 2*1 30*10 31*10 10*2 11*2 3*5 0*5 1*5 2*5 3*5 0*1 20*5 "
      "21*5 22*5 23*5 10*2 11*2 1*5 2*5 3*5 0*5 1*5 2*5 3*1 30*10 31*10 10*2 11*2 0*5 "
      "1*5 2*5 3*5 0*5 1*2 20*5 21*5 22*3 ";
  EXPECT_EQ(frame_trace(a, kStart, kStart + 10000), recorded);

  CharacterAnimator again;
  again.situation.hour = 11;
  again.bind(&def, kStart);
  EXPECT_EQ(frame_trace(again, kStart, kStart + 10000), recorded);
  CharacterAnimator other;
  other.seed(12345);
  other.situation.hour = 11;
  other.bind(&def, kStart);
  EXPECT_NE(frame_trace(other, kStart, kStart + 10000), recorded);
}

TEST(CharacterAnimator, WithoutADefinitionOnlyTheMoodIsKept) {
  CharacterAnimator a;
  EXPECT_FALSE(a.step(kStart));
  a.set_mood(Mood::Tired, kStart, true);
  EXPECT_EQ(a.mood(), Mood::Tired);
  a.play_clip(0, kStart);
  EXPECT_EQ(a.one_shot(), -1);
  EXPECT_FALSE(a.step(kStart + 50));
}

TEST(CharacterAnimator, TransitionPlaysItsClipThenTheNewBase) {
  const CharacterDef def = with_traits();
  CharacterAnimator a;
  a.bind(&def, kStart);
  EXPECT_TRUE(a.step(kStart));  // the first step after bind always reports
  // The mood change starts the clip and queues its sound at once, before a step. Three frames at
  // 10 fps last 300 ms from kStart + 100: at 350 the clip is 250 ms in, on its third frame, and
  // 400 is the first moment past its end.
  a.set_mood(Mood::Happy, kStart + 100, true);
  EXPECT_EQ(a.one_shot(), kToHappy);
  EXPECT_EQ(a.transition(), kToHappy);
  EXPECT_EQ(a.take_pending_sound(), 7);
  a.step(kStart + 100);
  EXPECT_EQ(a.pose().frame, 40);
  a.step(kStart + 350);
  EXPECT_EQ(a.pose().frame, 42);
  a.step(kStart + 400);  // three frames at 10 fps are over
  EXPECT_EQ(a.one_shot(), -1);
  EXPECT_EQ(a.pose().frame, 50);
  EXPECT_EQ(a.pose().fade_level, 0);
}

TEST(CharacterAnimator, SameMoodPlaysNothingAndAMissingTransitionFades) {
  const CharacterDef def = with_traits();
  CharacterAnimator a;
  a.bind(&def, kStart);
  // Setting the mood it already has plays no clip but restarts the base. At 600 the base has run
  // 300 ms and shows frame 1; counted from bind it would be 600 / 250, frame 2.
  a.set_mood(Mood::Awake, kStart + 300, true);
  EXPECT_EQ(a.one_shot(), -1);
  a.step(kStart + 600);  // base frame 1 of the restarted row
  EXPECT_EQ(a.pose().fade_level, 0);
  EXPECT_EQ(a.pose().frame, 1);

  a.set_mood(Mood::Sulky, kStart + 700, true);  // no (awake, sulky) entry
  EXPECT_EQ(a.one_shot(), -1);
  struct Case {
    uint32_t at;
    int level;
    int squash;
  };
  // The old frame, 1 because the base had run 400 ms, is held and faded in three steps of 80 ms,
  // with a squash during the first. The new row's offset of -4 applies from the start, not after
  // the fade.
  const Case cases[] = {{0, 3, 1}, {79, 3, 1}, {80, 2, 0}, {160, 1, 0}, {239, 1, 0}, {240, 0, 0}};
  for (const Case& c : cases) {
    a.step(kStart + 700 + c.at);
    EXPECT_EQ(a.pose().fade_level, c.level) << c.at;
    if (c.level > 0) {
      EXPECT_EQ(a.pose().fade_frame, 1) << c.at;
    }
    EXPECT_EQ(a.pose().squash, c.squash) << c.at;
    EXPECT_EQ(a.pose().x, -4) << c.at;
  }
}

// A one-shot already running is kept, and no transition is started over it.
TEST(CharacterAnimator, TransitionWaitsForNoOtherOneShot) {
  const CharacterDef def = with_traits();
  CharacterAnimator a;
  a.bind(&def, kStart);
  a.play_clip(kLooping, kStart);
  a.set_mood(Mood::Happy, kStart + 10, true);
  EXPECT_EQ(a.one_shot(), kLooping);
  EXPECT_EQ(a.transition(), -1);
}

TEST(CharacterAnimator, LoopingOneShotStaysUntilReplaced) {
  const CharacterDef def = make_def();
  CharacterAnimator a;
  a.bind(&def, kStart);
  a.play_clip(kLooping, kStart);
  a.step(kStart + 5000);
  EXPECT_EQ(a.one_shot(), kLooping);
  a.play_clip(kAttention, kStart + 5000);
  a.step(kStart + 5050);
  EXPECT_EQ(a.pose().frame, 60);
  a.play_clip(kClipCount, kStart + 5100);  // out of range: ignored
  EXPECT_EQ(a.one_shot(), kAttention);
}

TEST(CharacterAnimator, LookAtStopsABlinkAndReschedulesIt) {
  const CharacterDef def = with_traits();
  CharacterAnimator a;
  a.situation.busy = true;  // idle slots only
  a.bind(&def, kStart);
  uint32_t now = kStart;
  while (a.slot() < 0 && now < kStart + 3000) a.step(now += 10);
  ASSERT_EQ(a.slot(), 0);
  a.look_at(50, 49, now);
  EXPECT_EQ(a.slot(), -1);
  EXPECT_EQ(a.gaze().target_x, 2);  // 50 - 32 = 18 px right: 3, clamped to the range
  EXPECT_EQ(a.gaze().target_y, 0);
  // The stopped blink was already due, so without a new due time it would start again on this very
  // step.
  a.step(now + 1);
  EXPECT_EQ(a.slot(), -1);  // due again only after 1000..2000 ms
  EXPECT_NE(a.pose().frame, 10);
}

// Runs until rule 0 of a row holding only `rule` starts; returns that time.
uint32_t start_only_rule(CharacterAnimator& a, const CharacterDef& base, MoodRow* rows,
                         const ClipRule* rule) {
  // A copy is changed because other tests use the same table. The array belongs to the caller and
  // has to outlive the stepping. Row 0 is in use after bind; without idle slots no blink gets in
  // the rule's way.
  std::copy(kMoods, kMoods + kMoodCount, rows);
  rows[0].rules = {rule, 1};
  rows[0].idle_slots = {};
  // Static because callers go on stepping the animator after this returns. Each call overwrites
  // it, so be done with one animator before setting up the next.
  static CharacterDef def;
  def = base;
  def.moods = rows;
  a.bind(&def, kStart);
  // The result is exact to 10 ms, the step used here. If no rule starts it is kStart + 5000, and
  // rule() is still -1.
  uint32_t now = kStart;
  while (a.rule() < 0 && now < kStart + 5000) a.step(now += 10);
  return now;
}

TEST(CharacterAnimator, CueOffsetsAndSkippedCueSounds) {
  static constexpr ClipRule kOnlyA[] = {{.clip = kRuleA, .weight = 1}};
  MoodRow rows[kMoodCount];
  CharacterAnimator a;
  const uint32_t begin = start_only_rule(a, make_def(), rows, kOnlyA);
  ASSERT_EQ(a.rule(), 0);
  a.step(begin + 250);  // frame 1: dx 2 and the dot
  EXPECT_EQ(a.pose().frame, 21);
  EXPECT_EQ(a.pose().x, 2);
  EXPECT_EQ(a.pose().anchor_x, 10);
  EXPECT_EQ(a.pose().anchor_y, 20);
  EXPECT_EQ(a.take_pending_sound(), 0);
  // At 4 fps frame 2 covers 500 to 749 ms, and no step falls into that span. Its sound is kept
  // until taken and is then gone, as the next read shows.
  a.step(begin + 800);  // frame 3: the sound of frame 2, passed between steps, is taken
  EXPECT_EQ(a.pose().frame, 23);
  EXPECT_EQ(a.take_pending_sound(), 5);
  a.step(begin + 900);
  EXPECT_EQ(a.take_pending_sound(), 0);
}

TEST(CharacterAnimator, MirroredRuleClipMirrorsCuesButNotWhileDressed) {
  static constexpr ClipRule kMirrorA[] = {{.clip = kRuleA, .weight = 1, .mirror = 1}};
  MoodRow rows[kMoodCount];
  int mirrored = 0;
  // Whether a permitted mirroring happens depends on the seed, so twenty are tried, and the count
  // keeps the loop from passing without a single check. Mirrored, dx 2 becomes -2 and anchor 10
  // becomes 52.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    CharacterAnimator a;
    a.seed(seed);
    const uint32_t begin = start_only_rule(a, make_def(), rows, kMirrorA);
    a.step(begin + 250);
    if (!a.pose().mirrored) continue;
    ++mirrored;
    EXPECT_EQ(a.pose().x, -2);
    EXPECT_EQ(a.pose().anchor_x, 64 - 2 - 10);
  }
  EXPECT_GT(mirrored, 0);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    CharacterAnimator a;
    a.seed(seed);
    a.situation.dressed = true;
    const uint32_t begin = start_only_rule(a, make_def(), rows, kMirrorA);
    a.step(begin + 250);
    EXPECT_EQ(a.pose().mirrored, 0);
  }
}

}  // namespace
}  // namespace vormelind

namespace vormelind {
namespace {

TEST(CharacterAnimatorEffects, HopNodAndShakeFollowTheirTables) {
  CharacterDef def = with_traits();
  def.startle_clip = kStartle + 1;
  CharacterAnimator a;
  a.bind(&def, kStart);
  // The hop loop compares y and squash; x and frame count in the shake rows. The shake shows
  // startle frames 70 to 72 for 40 ms each, then the base again: frame 0 at 120 ms, frame 1 at 280
  // ms.
  struct Case {
    uint32_t at;
    int x, y, squash, frame;
  };
  a.hop(kStart);
  a.nod(kStart);  // ignored while hopping
  for (const Case& c : {Case{0, 0, 0, 1, 0}, Case{63, 0, -2, -1, 0}, Case{188, 0, -3, 0, 0},
                        Case{437, 0, 0, 1, 1}, Case{499, 0, 0, 0, 1}}) {
    a.step(kStart + c.at);
    EXPECT_EQ(a.pose().y, c.y) << "hop " << c.at;
    EXPECT_EQ(a.pose().squash, c.squash) << "hop " << c.at;
  }
  CharacterAnimator b;
  b.bind(&def, kStart);
  b.shake(kStart);
  for (const Case& c : {Case{0, 0, -2, -1, 70}, Case{40, 2, -3, -1, 71}, Case{80, -2, -2, 0, 72},
                        Case{120, 2, -1, 0, 0}, Case{280, 0, 0, 0, 1}}) {
    b.step(kStart + c.at);
    EXPECT_EQ(b.pose().x, c.x) << "shake " << c.at;
    EXPECT_EQ(b.pose().y, c.y) << "shake " << c.at;
    EXPECT_EQ(b.pose().squash, c.squash) << "shake " << c.at;
    EXPECT_EQ(b.pose().frame, c.frame) << "shake " << c.at;
    if (c.at == 40) {
      EXPECT_EQ(b.pose().motion_x, -1);  // moved right: the hem trails left
      EXPECT_EQ(b.pose().motion_y, 1);
    }
  }
  // Without a startle clip the shake moves the base frame only.
  const CharacterDef plain = with_traits();
  CharacterAnimator s;
  s.bind(&plain, kStart);
  s.shake(kStart);
  s.step(kStart + 40);
  EXPECT_EQ(s.pose().frame, 0);
  EXPECT_EQ(s.pose().x, 2);

  CharacterAnimator n;
  n.bind(&def, kStart);
  n.nod(kStart);
  for (const Case& c : {Case{0, 0, 1, 0, 0}, Case{50, 0, 1, 0, 0}, Case{100, 0, 0, 0, 0},
                        Case{150, 0, 0, 0, 0}}) {
    n.step(kStart + c.at);
    EXPECT_EQ(n.pose().y, c.y) << "nod " << c.at;
  }
}

TEST(CharacterAnimatorEffects, HopWithoutTraits) {
  const CharacterDef def = make_def();
  CharacterAnimator a;
  a.bind(&def, kStart);
  a.hop(kStart);
  // Without traits the hop is a plain offset that starts at -2 at once, with no squash before or
  // after.
  for (const auto& [at, y] : {std::pair{0u, -2}, {72u, -3}, {286u, -1}, {358u, 0}}) {
    a.step(kStart + at);
    EXPECT_EQ(a.pose().y, y) << at;
    EXPECT_EQ(a.pose().squash, 0) << at;
  }
}

TEST(CharacterAnimatorRules, CooldownQuirkAndPlayedTable) {
  static constexpr ClipRule kQuirk[] = {
      {.clip = kRuleB, .weight = 1, .adult_scene = 3, .cooldown = 1}};
  MoodRow rows[kMoodCount];
  CharacterAnimator a;
  // Scene 3 belongs to bit 2, since 1 << (3 - 1) is 0x4.
  a.situation.adult_mask = 0x4;
  const uint32_t begin = start_only_rule(a, make_def(), rows, kQuirk);
  ASSERT_EQ(a.rule(), 0);
  EXPECT_EQ(a.take_pending_quirk(), 3);
  EXPECT_EQ(a.take_pending_quirk(), 0);
  // A cooldown of 1 is one minute. At 59999 ms the clip still counts as played and bit 0 of
  // exclusion bars rule 0; at 60000 both are clear.
  EXPECT_TRUE(a.played_within(kRuleB, 1, begin + 59999));
  EXPECT_EQ(a.selection_context(begin + 59999).exclusion, 1u);
  EXPECT_FALSE(a.played_within(kRuleB, 1, begin + 60000));
  EXPECT_EQ(a.selection_context(begin + 60000).exclusion, 0u);
}

TEST(CharacterAnimatorRules, AdultRuleWaitsForItsMaskBit) {
  static constexpr ClipRule kQuirk[] = {{.clip = kRuleB, .weight = 1, .adult_scene = 3}};
  MoodRow rows[kMoodCount];
  CharacterAnimator a;
  // Bits 0 and 1 are set but scene 3 needs bit 2, so the rule stays out for the whole 5 seconds
  // and no quirk is queued.
  a.situation.adult_mask = 0x3;
  start_only_rule(a, make_def(), rows, kQuirk);
  EXPECT_EQ(a.rule(), -1);
  EXPECT_EQ(a.pending_quirk(), 0);
}

TEST(CharacterAnimatorRules, QuietHoursStretchThePause) {
  static constexpr uint8_t kHalf[24] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50,
                                        50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
  CharacterTraits traits = kTraits;
  traits.hour_activity = kHalf;
  CharacterDef def = make_def();
  def.traits = &traits;
  MoodRow rows[kMoodCount];
  std::copy(kMoods, kMoods + kMoodCount, rows);
  // Equal bounds take the randomness out: 2 seconds at 50 percent activity become 2000 x 100 / 50
  // = 4000 ms. Setting the mood again further down works the pause out afresh.
  rows[0].short_pause = {2, 2};
  def.moods = rows;
  CharacterAnimator a;
  a.situation.hour = 4;
  a.bind(&def, kStart);
  EXPECT_EQ(a.rule_due(), kStart + 4000);
  a.situation.hour = -1;  // unknown hour: full activity
  a.set_mood(Mood::Awake, kStart, false);
  EXPECT_EQ(a.rule_due(), kStart + 2000);
}

TEST(CharacterAnimatorRules, BusyAllowsOnlyIdleSlots) {
  const CharacterDef def = with_traits();
  CharacterAnimator a;
  a.situation.busy = true;
  a.bind(&def, kStart);
  bool blinked = false;
  for (uint32_t now = kStart; now < kStart + 8000; now += 20) {
    a.step(now);
    EXPECT_EQ(a.rule(), -1);
    blinked |= a.pose().frame == 10;
  }
  EXPECT_TRUE(blinked);
}

TEST(CharacterAnimatorGaze, PerkUpAndGlances) {
  const CharacterDef def = with_traits();
  CharacterAnimator a;
  a.situation.busy = true;
  a.bind(&def, kStart);
  bool glanced = false;
  for (uint32_t now = kStart; now < kStart + 6000; now += 20) {
    a.step(now);
    EXPECT_LE(std::abs(a.pose().gaze_x), 2);
    EXPECT_LE(std::abs(a.pose().gaze_y), 1);
    glanced |= a.pose().gaze_x != 0 || a.pose().gaze_y != 0;
  }
  EXPECT_TRUE(glanced);
  a.perk_up(kStart + 6000);
  EXPECT_EQ(a.one_shot(), kAttention);
  a.set_mood(Mood::Asleep, kStart + 6100, false);
  a.play_clip(kLooping, kStart + 6100);
  a.perk_up(kStart + 6200);
  EXPECT_EQ(a.one_shot(), kLooping);
  // Awake, a point this far to the left would pull the eyes that way; asleep they stay at 0.
  a.look_at(0, 0, kStart + 6200);
  a.step(kStart + 6300);
  EXPECT_EQ(a.pose().gaze_x, 0);
}

// A character not stepped for half a turn of the millisecond clock (hidden
// that long) goes on as before: what was due then is long reached.
TEST(CharacterAnimator, DuesFromBeforeHalfAClockTurnWithoutStepsAreReached) {
  CharacterTraits traits = kTraits;
  // Pauses of 1 to 2 seconds bring a pulse and a lean into the 10 seconds watched after the jump.
  traits.pulse_pause = {1, 2};
  traits.lean_pause = {1, 2};
  traits.pulse_moods = 0x01;  // awake
  CharacterDef def = make_def();
  def.traits = &traits;
  using Check = bool (*)(const CharacterAnimator&);
  using Setup = void (*)(CharacterAnimator&, uint32_t);
  // busy keeps rule clips out of the cases that look for something else. before runs right ahead
  // of the jump and may be null. An ASSERT inside one of the lambdas leaves just that lambda, not
  // the test.
  struct Case {
    const char* name;
    bool busy;
    Setup before;
    Check seen;
  };
  const Case cases[] = {
      {"a rule", false, nullptr, [](const CharacterAnimator& a) { return a.rule() >= 0; }},
      {"a blink", true, nullptr, [](const CharacterAnimator& a) { return a.slot() == 0; }},
      {"a glance", true, nullptr, [](const CharacterAnimator& a) { return a.gaze().glance_on; }},
      {"a pulse", true, nullptr, [](const CharacterAnimator& a) { return a.pose().squash != 0; }},
      {"a lean", true, nullptr, [](const CharacterAnimator& a) { return a.pose().x != 0; }},
      {"the eyes back from a look, stopped on their way",
       true,
       [](CharacterAnimator& a, uint32_t now) {
         a.look_at(50, 49, now);
         a.step(now);
         ASSERT_EQ(a.gaze().x, 1);
       },
       [](const CharacterAnimator& a) { return a.gaze().x == 0 && !a.gaze().target_set; }},
      {"the trail of a move ended",
       true,
       [](CharacterAnimator& a, uint32_t now) {
         a.set_mood(Mood::Sulky, now, false);  // 4 px to the left, still after that
         a.step(now);
         ASSERT_NE(a.pose().motion_x, 0);
       },
       [](const CharacterAnimator& a) { return a.pose().motion_x == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterAnimator a;
    a.situation.busy = c.busy;
    a.bind(&def, kStart);
    uint32_t now = kStart;
    for (; now < kStart + 100; now += 20) a.step(now);
    if (c.before != nullptr) c.before(a, now);
    ASSERT_FALSE(c.seen(a));
    // Read as a signed 32-bit distance, a due time more than 2^31 ms back seems to lie ahead, and
    // a plain wrap-around comparison would wait another half turn for it. The extra 60000 ms
    // carries the earlier dues past that point.
    now += (uint32_t{1} << 31) + 60000;
    bool seen = false;
    // Comparing with != works even where the clock wraps, but it needs a step that divides the
    // span: 10000 / 20 gives at most 500 steps.
    for (const uint32_t end = now + 10000; now != end && !seen; now += 20) {
      a.step(now);
      seen = c.seen(a);
    }
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace vormelind

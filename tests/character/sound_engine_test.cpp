/*
 * Drives the sound engine without audio hardware by pulling samples from it and checking values,
 * lengths and return codes. At 16 samples a millisecond a clip's length turns into an exact sample
 * count, which shows what was played, dropped or cut short. Tests set the configuration and the
 * night and focus context first, then queue sounds, then render. Queueing does not advance time;
 * rendering does, so a sound counts as waiting until a render call has started it.
 */
#include "character/sound/sound_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vormelind {
namespace {

// Always high, full volume: after the smoothing settles every sample is
// exactly 1.0 times the gain.
SoundClip flat_clip(uint16_t ms) {
  Note note;
  note.duty = 100;
  note.duration_ms = ms;
  // Without ramps the level holds to the last sample, and the clip lasts ms * 16 samples.
  note.attack_ms = 0;
  note.release_ms = 0;
  note.volume = 255;
  SoundClip clip;
  clip.push(note);
  return clip;
}

std::vector<int16_t> render(SoundEngine& engine, uint32_t count) {
  std::vector<int16_t> out(count);
  engine.render(out.data(), count);
  return out;
}

// Renders until the engine is idle; returns the samples that took.
uint32_t run_out(SoundEngine& engine) {
  uint32_t samples = 0;
  int16_t frame[256];
  // The limit of 30 seconds ends the loop even if the engine stays busy. Rendering goes in blocks
  // of 256, so the result is rounded up to a whole block; callers therefore accept a range of 256
  // samples above the exact length.
  while (engine.busy() && samples < 16000 * 30) {
    engine.render(frame, 256);
    samples += 256;
  }
  return samples;
}

TEST(SoundEngine, GainIsSquaredVolume) {
  // Volume 60 gives 0.6 * 0.6 = 0.36. Values above 100 are capped, so 250 yields the same gain as
  // 100.
  EXPECT_FLOAT_EQ(AudioSettings::gain(AudioConfig{true, 60, true, true, true}), 0.36f);
  EXPECT_FLOAT_EQ(AudioSettings::gain(AudioConfig{true, 100, true, true, true}), 1.0f);
  EXPECT_FLOAT_EQ(AudioSettings::gain(AudioConfig{true, 250, true, true, true}), 1.0f);
  EXPECT_FLOAT_EQ(AudioSettings::gain(AudioConfig{true, 0, true, true, true}), 0.0f);
}

TEST(SoundEngine, PriorityOfSounds) {
  EXPECT_EQ(sound_priority(SoundId::TimerDone), 3);
  for (SoundId id : {SoundId::Alert, SoundId::ClaudeWaiting, SoundId::ListenStart,
                     SoundId::ListenEnd}) {
    EXPECT_EQ(sound_priority(id), 2) << sound_name(id);
  }
  // Class and priority are separate scales: TimerDone is 2 on this one and 3 on the other.
  EXPECT_EQ(sound_class(SoundId::TimerDone), 2);
  for (SoundId id : {SoundId::Chirp, SoundId::Happy, SoundId::Hum, SoundId::Brr}) {
    EXPECT_EQ(sound_priority(id), 1) << sound_name(id);
  }
}

TEST(SoundEngine, FullScaleRendersAs27851) {
  SoundEngine engine;
  ASSERT_TRUE(engine.play_clip_at(flat_clip(20), 100));
  const std::vector<int16_t> out = render(engine, 200);
  // Full scale stops short of the 16-bit limit: 0.85 * 32767 = 27851.95, cut to 27851. Sample 150
  // lies after the smoothing has settled and well inside the 320 samples of the clip.
  EXPECT_EQ(out[150], 27851);
  EXPECT_EQ(engine.clipped(), 0u);
}

// One row of switches and the verdict for each priority. Babble has priority 0, so turning it off
// affects the first entry alone; focus quiet blocks 0 and 1, and night mute leaves just 3.
struct QuietCase {
  bool night, focus, night_mute, focus_quiet, babble;
  bool expected[4];  // priorities 0..3
};

TEST(SoundEngine, QuietRules) {
  const QuietCase cases[] = {
      {false, false, true, true, true, {true, true, true, true}},
      {true, false, true, true, true, {false, false, false, true}},    // night mute
      {true, false, false, true, true, {true, true, true, true}},      // night, no mute
      {false, true, true, true, true, {false, false, true, true}},     // focus quiet
      {false, true, true, false, true, {true, true, true, true}},      // focus, not quiet
      {true, true, true, true, true, {false, false, false, true}},
      {false, false, true, true, false, {false, true, true, true}},    // babble off
  };
  for (const QuietCase& c : cases) {
    SoundEngine engine;
    engine.configure({true, 60, c.babble, c.night_mute, c.focus_quiet});
    engine.set_context(c.night, c.focus);
    for (uint8_t p = 0; p < 4; ++p) {
      EXPECT_EQ(engine.may_play(p), c.expected[p])
          << "night " << c.night << " focus " << c.focus << " priority " << int{p};
    }
    // play_clip carries no priority argument and follows the babble entry. A fresh engine for each
    // row keeps a full queue from causing a refusal.
    EXPECT_EQ(engine.play_clip(flat_clip(10)), c.expected[0]);
    EXPECT_EQ(engine.play(SoundId::Chirp, 1), c.expected[1]);
  }
  // Switched off or at volume 0 the engine refuses even priority 3, which gets through the quiet
  // rules above.
  for (AudioConfig off : {AudioConfig{false, 60, true, true, true},
                          AudioConfig{true, 0, true, true, true}}) {
    SoundEngine engine;
    engine.configure(off);
    for (uint8_t p = 0; p < 4; ++p) EXPECT_FALSE(engine.may_play(p));
    EXPECT_FALSE(engine.play(SoundId::TimerDone, 3));
    EXPECT_FALSE(engine.busy());
  }
}

TEST(SoundEngine, AtMostThreeWaitAndHigherPriorityEvicts) {
  SoundEngine queue_only;
  queue_only.configure({true, 100, true, true, true});
  // Nothing is rendered in between, so all three knocks are waiting and none is playing; the
  // fourth finds the queue full.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue_only.play(SoundId::Knock, 1));
  EXPECT_FALSE(queue_only.play(SoundId::Knock, 1));
  EXPECT_TRUE(queue_only.play(SoundId::Bleep, 2));  // evicts the last knock, goes first
  EXPECT_FALSE(queue_only.play(SoundId::Knock, 1));

  // bleep 520 ms, then two knocks of 108 ms; the bleep plays first.
  const std::vector<int16_t> start = render(queue_only, 520 * 16);
  EXPECT_TRUE(queue_only.busy());
  const uint32_t rest = run_out(queue_only);
  EXPECT_GE(rest, 2u * 108 * 16);
  EXPECT_LT(rest, 2u * 108 * 16 + 256);
  int bleep_crossings = 0;
  for (size_t i = 1; i < start.size(); ++i) bleep_crossings += (start[i - 1] < 0) != (start[i] < 0);
  // A sine crosses zero twice in each cycle, and 1000 Hz for 520 ms makes 520 cycles, so 1040
  // crossings. A knock played first would spoil the count.
  EXPECT_NEAR(bleep_crossings, 2 * 520, 10);  // a steady 1000 Hz sine
}

TEST(SoundEngine, HigherPriorityFadesThePlayingClipOver80Samples) {
  SoundEngine engine;
  engine.configure({true, 100, true, true, true});
  ASSERT_TRUE(engine.play(SoundId::Bleep, 1));
  render(engine, 1600);
  // A priority-2 arrival while three timer sounds wait: the fade starts,
  // the newcomer is dropped.
  SoundEngine crowded;
  crowded.configure({true, 100, true, true, true});
  ASSERT_TRUE(crowded.play(SoundId::Bleep, 1));
  render(crowded, 1600);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(crowded.play(SoundId::Knock, 3));
  EXPECT_FALSE(crowded.play(SoundId::Alert, 2));
  const std::vector<int16_t> fade = render(crowded, 80);
  // 170 of 255 is two thirds of full scale, about 18567.
  const double bleep_peak = 27851.0 * 170 / 255;  // V170 at volume 100
  for (int j = 0; j < 80; ++j) {
    // The bound falls in a straight line from 80/81 of the peak at the first sample to 1/81 at the
    // last. The extra 2 leaves room for rounding.
    ASSERT_LE(std::abs(fade[j]), bleep_peak * (80 - j) / 81 + 2) << j;
  }
  const uint32_t rest = run_out(crowded);
  // Three knocks and nothing else: the rest of the bleep, about 420 ms, or an Alert that had been
  // queued would exceed the upper bound.
  EXPECT_GE(rest, 3u * 108 * 16);
  EXPECT_LT(rest, 3u * 108 * 16 + 256);

  // The timer sound cuts the bleep after 80 samples and then plays whole.
  ASSERT_TRUE(engine.play(SoundId::Chirp, 3));
  render(engine, 80);
  const uint32_t chirp = run_out(engine);
  EXPECT_GE(chirp, 135u * 16);
  EXPECT_LT(chirp, 135u * 16 + 256);
}

TEST(SoundEngine, NewBabbleReplacesOldBabble) {
  SoundEngine engine;
  engine.configure({true, 100, true, true, true});
  ASSERT_TRUE(engine.play_clip(flat_clip(1000)));
  render(engine, 160);
  ASSERT_TRUE(engine.play_clip(flat_clip(500)));  // queued behind the fading one
  ASSERT_TRUE(engine.play_clip(flat_clip(50)));   // replaces the queued one
  const uint32_t samples = run_out(engine);
  // 80 samples of fade and the 50 ms clip make 880. Had the 500 ms clip stayed in the queue, 8000
  // more would follow.
  EXPECT_GE(samples, 80u + 50 * 16);
  EXPECT_LT(samples, 80u + 50 * 16 + 256);
}

TEST(SoundEngine, VolumeZeroEmptiesTheQueueAndFades) {
  SoundEngine engine;
  engine.configure({true, 100, true, true, true});
  ASSERT_TRUE(engine.play(SoundId::Hum, 1));
  ASSERT_TRUE(engine.play(SoundId::Yawn, 1));
  render(engine, 160);
  engine.configure({true, 0, true, true, true});
  // The playing hum still needs its 80 samples of fade, so the engine stays busy right after the
  // change. The waiting yawn is gone, which is why a single block ends it.
  EXPECT_TRUE(engine.busy());
  const std::vector<int16_t> out = render(engine, 256);
  EXPECT_FALSE(engine.busy());
  for (size_t i = 80; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST(SoundEngine, BabbleOffDropsWaitingBabbleButLetsPlayingBabbleEnd) {
  SoundEngine waiting;
  waiting.configure({true, 100, true, true, true});
  ASSERT_TRUE(waiting.play(SoundId::Knock, 1));
  // A single millisecond is enough to start the knock, so the clip queued next has to wait. The
  // same step below makes the babble itself the playing sound.
  render(waiting, 16);
  ASSERT_TRUE(waiting.play_clip(flat_clip(500)));
  waiting.configure({true, 100, false, true, true});
  const uint32_t knock_rest = run_out(waiting);
  EXPECT_GE(knock_rest, 108u * 16 - 16);
  EXPECT_LT(knock_rest, 108u * 16 - 16 + 256);

  SoundEngine playing;
  playing.configure({true, 100, true, true, true});
  ASSERT_TRUE(playing.play_clip(flat_clip(100)));
  render(playing, 16);
  playing.configure({true, 100, false, true, true});
  const uint32_t babble_rest = run_out(playing);
  EXPECT_GE(babble_rest, 100u * 16 - 16);
  EXPECT_LT(babble_rest, 100u * 16 - 16 + 256);
}

TEST(SoundEngine, PlayClipAtIgnoresSettingsButNeedsAVolume) {
  SoundEngine engine;
  // Output off, volume 0, babble off, night and focus: each setting that could silence a clip is
  // set, so the clip heard below owes nothing to the configuration.
  engine.configure({false, 0, false, true, true});
  engine.set_context(true, true);
  EXPECT_FALSE(engine.play_clip_at(flat_clip(10), 0));
  EXPECT_FALSE(engine.play_clip_at(SoundClip{}, 80));
  EXPECT_TRUE(engine.play_clip_at(flat_clip(10), 80));
  const std::vector<int16_t> out = render(engine, 100);
  // The volume passed in is squared as well: 0.8 * 0.8 = 0.64, which gives 17825 after the cut.
  EXPECT_EQ(out[90], static_cast<int16_t>(0.64f * 0.85f * 32767.0f));
}

TEST(SoundEngine, RenderReportsActivity) {
  SoundEngine engine;
  int16_t frame[256];
  EXPECT_FALSE(engine.render(frame, 256));
  ASSERT_TRUE(engine.play_clip_at(flat_clip(10), 100));
  // The clip's 160 samples end inside this block. The block still reports activity although the
  // engine is idle afterwards.
  EXPECT_TRUE(engine.render(frame, 256));
  EXPECT_FALSE(engine.busy());
  // Filled with 7 beforehand to show that an idle engine overwrites the buffer with silence rather
  // than leaving it as it was.
  std::fill(std::begin(frame), std::end(frame), int16_t{7});
  EXPECT_FALSE(engine.render(frame, 256));
  EXPECT_TRUE(std::all_of(std::begin(frame), std::end(frame), [](int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace vormelind

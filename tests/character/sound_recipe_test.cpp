/*
 * The built-in sounds are compared with values written down independently here. Each id from 1 to
 * 34 is expanded into a clip whose note durations must add up to the table above the first test,
 * and the clip is then played through a SynthVoice. Further tests pin ids outside that range, the
 * outline of a few sounds and one note field by field.
 */
#include "character/sound/sound_recipe.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/sound/synth_voice.h"

namespace vormelind {
namespace {

// Total ms of every sound, ids 1..34, as the sound table fixes them.
constexpr int kTotalsMs[] = {135, 512, 470, 1180, 470, 592, 470, 970, 530, 1240, 280, 372,
                             330, 235, 545, 380, 120, 125, 620, 1750, 215, 280, 205, 720,
                             1020, 654, 1340, 810, 730, 520, 560, 680, 108, 550};

TEST(SoundRecipe, EveryRecipeLastsItsTotalAndRendersNoLonger) {
  for (int id = 1; id <= 34; ++id) {
    SoundClip clip;
    ASSERT_TRUE(sound_recipe(static_cast<SoundId>(id), clip)) << id;
    int total_ms = 0;
    for (int i = 0; i < clip.count; ++i) total_ms += clip.notes[i].duration_ms;
    EXPECT_EQ(total_ms, kTotalsMs[id - 1]) << sound_name(static_cast<SoundId>(id));

    SynthVoice voice;
    voice.load(clip);
    // 40000 samples are 2.5 s at 16 per millisecond. The longest total, 1750 ms, needs 28000, so
    // one render call can finish any of these clips and playing() must then be false.
    std::vector<float> out(40000, 0.0f);
    const uint32_t samples = voice.render(out.data(), static_cast<uint32_t>(out.size()), 1.0f);
    EXPECT_LE(samples, static_cast<uint32_t>(total_ms) * 16) << id;
    EXPECT_FALSE(voice.playing()) << id;
  }
}

TEST(SoundRecipe, IdsOutsideTheTableGiveNothing) {
  for (int id : {0, 35, 200}) {
    SoundClip clip;
    // The clip starts with a note in it, so a count of 0 afterwards proves that a failed lookup
    // empties the clip and not merely that it was left alone.
    clip.push(Note{});
    EXPECT_FALSE(sound_recipe(static_cast<SoundId>(id), clip)) << id;
    EXPECT_EQ(clip.count, 0) << id;
  }
}

TEST(SoundRecipe, ShapesOfNamedSounds) {
  SoundClip hum, bleep, timer, alert, waiting;
  ASSERT_TRUE(sound_recipe(SoundId::Hum, hum));
  ASSERT_TRUE(sound_recipe(SoundId::Bleep, bleep));
  ASSERT_TRUE(sound_recipe(SoundId::TimerDone, timer));
  ASSERT_TRUE(sound_recipe(SoundId::Alert, alert));
  ASSERT_TRUE(sound_recipe(SoundId::ClaudeWaiting, waiting));

  EXPECT_EQ(hum.count, 14);
  // The hum has the most notes of all the sounds, so its 14 bounds each other clip.
  for (int id = 1; id <= 34; ++id) {
    SoundClip clip;
    sound_recipe(static_cast<SoundId>(id), clip);
    EXPECT_LE(clip.count, hum.count) << id;
  }

  ASSERT_EQ(bleep.count, 1);
  EXPECT_EQ(bleep.notes[0].waveform, Waveform::Sine);
  EXPECT_EQ(bleep.notes[0].duration_ms, 520);

  // Two rising four-note arpeggios, each with a 60 ms rest, then a long
  // note with vibrato.
  ASSERT_EQ(timer.count, 11);
  // Notes 0..3 and 5..8 are the arpeggios and 4 and 9 the rests, which leaves index 10 for the
  // long note.
  for (int run : {0, 5}) {
    for (int i = 1; i < 4; ++i) {
      EXPECT_GT(timer.notes[run + i].start_hz, timer.notes[run + i - 1].start_hz);
    }
    EXPECT_EQ(timer.notes[run + 4], Note::rest(60));
  }
  EXPECT_EQ(timer.notes[10].duration_ms, 380);
  EXPECT_EQ(timer.notes[10].vibrato_rate, 60);

  // Two different ids must give the same notes. The counts are asserted first so that the loop
  // covers both clips in full.
  ASSERT_EQ(alert.count, waiting.count);
  for (int i = 0; i < alert.count; ++i) EXPECT_EQ(alert.notes[i], waiting.notes[i]);
}

TEST(SoundRecipe, FieldsOfOneNoteAsWritten) {
  // "claude_tests_failed": pulse 30% 170 ms 240→190 A6 D0 R50 S255 V170 vib 90/4 crush 1
  SoundClip clip;
  ASSERT_TRUE(sound_recipe(SoundId::ClaudeTestsFailed, clip));
  // Fields that are not assigned below keep their Note defaults and still take part in the
  // comparison.
  Note expected;
  expected.waveform = Waveform::Pulse;
  expected.duty = 30;
  expected.duration_ms = 170;
  expected.start_hz = 240;
  expected.end_hz = 190;
  expected.attack_ms = 6;
  expected.decay_ms = 0;
  expected.release_ms = 50;
  expected.sustain = 255;
  expected.volume = 170;
  expected.vibrato_rate = 90;
  expected.vibrato_depth = 4;
  expected.crush = 1;
  expected.exp_glide = 1;
  EXPECT_EQ(clip.notes[0], expected);
  EXPECT_EQ(clip.notes[1], Note::rest(40));
}

}  // namespace
}  // namespace vormelind

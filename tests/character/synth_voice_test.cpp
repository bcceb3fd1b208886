/*
 * Short clips are played through SynthVoice and the float samples examined for length, envelope,
 * pitch and noise rate. Most tests go through render_all, which loads a clip into a fresh voice
 * and trims the buffer to what render reports. Flat notes expose the envelope, and counted sign
 * changes stand in for frequency.
 */
#include "character/sound/synth_voice.h"

#include <gtest/gtest.h>

#include <vector>

namespace vormelind {
namespace {

// A square wave that is always high, so the output is the envelope itself
// (behind the smoothing filter).
Note flat_note(uint16_t ms) {
  Note note;
  note.duty = 100;
  note.duration_ms = ms;
  note.volume = 255;
  return note;
}

std::vector<float> render_all(const SoundClip& clip, uint32_t max_samples = 200000) {
  SynthVoice voice;
  voice.load(clip);
  std::vector<float> out(max_samples, 0.0f);
  // render returns the number of samples produced, and resizing to it removes the unused zeros.
  // The default limit is 12.5 s at 16 samples per millisecond.
  out.resize(voice.render(out.data(), max_samples, 1.0f));
  return out;
}

TEST(SoundClip, RefusesThe57thNote) {
  SoundClip clip;
  for (int i = 0; i < 56; ++i) EXPECT_TRUE(clip.push(Note{}));
  EXPECT_FALSE(clip.push(Note::rest(10)));
  EXPECT_EQ(clip.count, 56);
  // The refused rest must not have overwritten the last note.
  EXPECT_EQ(clip.notes[55], Note{});
}

TEST(SoundClip, RestIsSilentSquare) {
  const Note rest = Note::rest(35);
  EXPECT_EQ(rest.duration_ms, 35);
  EXPECT_EQ(rest.start_hz, 0);
  EXPECT_EQ(rest.end_hz, 0);
  EXPECT_EQ(rest.volume, 0);
  EXPECT_EQ(rest.waveform, Waveform::Square);
  EXPECT_EQ(rest.attack_ms, 5);
  EXPECT_EQ(rest.release_ms, 20);
}

TEST(SynthVoice, EmptyClipDoesNotStart) {
  SynthVoice voice;
  voice.load(SoundClip{});
  EXPECT_FALSE(voice.playing());
  float out[16] = {};
  EXPECT_EQ(voice.render(out, 16, 1.0f), 0u);
}

TEST(SynthVoice, ZeroLengthNoteIsSkippedAndClipEndsOnTime) {
  SoundClip clip;
  clip.push(flat_note(0));
  clip.push(flat_note(10));
  clip.push(Note::rest(5));
  const std::vector<float> out = render_all(clip);
  // The empty first note adds no samples, while the closing rest still counts: 10 + 5 ms.
  EXPECT_EQ(out.size(), 15u * 16u);
}

TEST(SynthVoice, ShortNoteSharesItsLengthBetweenAttackAndRelease) {
  // 12 ms = 192 samples cannot hold 80 + 320; both become 64.
  Note note = flat_note(12);
  note.attack_ms = 5;
  note.release_ms = 20;
  SoundClip clip;
  clip.push(note);
  const std::vector<float> out = render_all(clip);
  ASSERT_EQ(out.size(), 192u);
  // A third of 192 samples goes to each ramp, so the level is full from 64 to 127. Sample 40 is
  // 40/64 of the way up, and sample 160 has 32 samples left of the fall.
  EXPECT_NEAR(out[40], 40.0f / 64.0f, 0.03f);
  EXPECT_NEAR(out[100], 1.0f, 1e-4f);  // a longer attack would still be rising here
  EXPECT_NEAR(out[160], 32.0f / 65.0f, 0.03f);
}

TEST(SynthVoice, ZeroEndFrequencyKeepsTheStartFrequency) {
  Note steady;
  steady.waveform = Waveform::Triangle;
  steady.start_hz = steady.end_hz = 700;
  Note no_end = steady;
  no_end.end_hz = 0;
  SoundClip a, b;
  a.push(steady);
  b.push(no_end);
  // An end of 0 means no glide, not a slide down to silence. Both clips must take identical steps,
  // so exact equality is fair.
  EXPECT_EQ(render_all(a), render_all(b));
}

TEST(SynthVoice, GlideReachesItsEndFrequency) {
  for (uint8_t exp_glide : {0, 1}) {
    Note glide;
    glide.waveform = Waveform::Sine;
    glide.duration_ms = 1000;
    glide.start_hz = 200;
    glide.end_hz = 2000;
    glide.exp_glide = exp_glide;
    SoundClip clip;
    clip.push(glide);
    const std::vector<float> out = render_all(clip);
    // Count zero crossings in the first and the last 100 ms.
    auto crossings = [&](size_t from) {
      int n = 0;
      for (size_t i = from + 1; i < from + 1600; ++i) n += (out[i - 1] < 0) != (out[i] < 0);
      return n;
    };
    // A sine crosses zero twice per cycle, and 200 Hz makes 20 cycles in 100 ms. The factor is the
    // mean pitch in that window: a linear glide averages 290 Hz (1.45), an exponential one about
    // 224 Hz (1.12). At the far end the same reasoning starts from 2000 Hz.
    EXPECT_NEAR(crossings(0), 2 * 20 * (exp_glide ? 1.12 : 1.45), 8) << int{exp_glide};
    EXPECT_NEAR(crossings(out.size() - 1601), 2 * 200 * (exp_glide ? 0.89 : 0.95), 12)
        << int{exp_glide};
  }
}

int sign_changes(uint16_t noise_hz) {
  // The note lasts one second, so the number of changes can be compared directly with a frequency
  // in Hz.
  Note noise = flat_note(1000);
  noise.waveform = Waveform::Noise;
  noise.start_hz = noise.end_hz = noise_hz;
  SoundClip clip;
  clip.push(noise);
  const std::vector<float> out = render_all(clip);
  int changes = 0;
  for (size_t i = 1; i < out.size(); ++i) changes += (out[i - 1] < 0) != (out[i] < 0);
  return changes;
}

TEST(SynthVoice, NoiseChangesAtMostOncePerOscillatorPeriod) {
  const int fast = sign_changes(9000);
  // Successive random values often share a sign, so the lower bounds sit near a third of the rate
  // instead of close to it.
  const int slow = sign_changes(1000);
  EXPECT_LE(fast, 9000);
  EXPECT_GT(fast, 3000);
  EXPECT_LE(slow, 1000);
  EXPECT_GT(slow, 300);
}

TEST(SynthVoice, RenderAddsIntoTheBufferWithGain) {
  SoundClip clip;
  clip.push(flat_note(10));
  SynthVoice voice;
  voice.load(clip);
  // The buffer starts at 0.5 so that adding can be told from overwriting: full level times gain
  // 0.25 must come on top.
  std::vector<float> out(160, 0.5f);
  ASSERT_EQ(voice.render(out.data(), 160, 0.25f), 160u);
  EXPECT_NEAR(out[100], 0.5f + 0.25f, 1e-4f);
  EXPECT_EQ(voice.render(out.data(), 1, 1.0f), 0u);
  EXPECT_FALSE(voice.playing());
}

}  // namespace
}  // namespace vormelind

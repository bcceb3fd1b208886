/*
 * Clips are rendered to 16-bit samples at 16 per millisecond and then judged by length, by their
 * last sample and by how many samples clipped. The peak level in dBFS is checked on small
 * hand-made buffers.
 */
#include "character/sound/sound_export.h"

#include <gtest/gtest.h>

#include "character/sound/sound_recipe.h"

namespace vormelind {
namespace {

Note flat_note(uint16_t ms) {
  Note note;
  note.duty = 100;
  note.duration_ms = ms;
  note.volume = 255;
  note.release_ms = 0;
  return note;
}

TEST(RenderClip, SoundEndsWhereItsNotesEnd) {
  SoundClip chirp;
  ASSERT_TRUE(sound_recipe(SoundId::Chirp, chirp));
  const RenderedSound out = render_clip(chirp, 60);
  EXPECT_GT(out.samples.size(), 130u * 16);
  EXPECT_LE(out.samples.size(), 135u * 16);
  EXPECT_NE(out.samples.back(), 0);
  EXPECT_EQ(out.clipped, 0u);
}

TEST(RenderClip, SilenceIsCutAway) {
  SoundClip quiet;
  quiet.push(Note::rest(500));
  const RenderedSound out = render_clip(quiet, 100);
  EXPECT_TRUE(out.samples.empty());
  // With no sample to measure, the level is the floor of -120 dB instead of the logarithm of zero.
  EXPECT_DOUBLE_EQ(peak_dbfs(out.samples), -120.0);
}

TEST(RenderClip, StopsAfterTenSeconds) {
  SoundClip long_clip;
  // The loop ends when the clip is full and push refuses another note.
  while (long_clip.push(flat_note(1000))) {
  }
  const RenderedSound out = render_clip(long_clip, 100);
  EXPECT_EQ(out.samples.size(), kMaxRenderedSamples);
}

TEST(PeakDbfs, FullScaleBothWays) {
  EXPECT_DOUBLE_EQ(peak_dbfs({-32768}), 0.0);
  EXPECT_NEAR(peak_dbfs({0, 32767, -5}), -0.000265, 1e-6);
  EXPECT_NEAR(peak_dbfs({16384}), -6.0206, 1e-4);
}

}  // namespace
}  // namespace vormelind

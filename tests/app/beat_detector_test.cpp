#include "app/hearing/beat_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/xorshift32.h"

namespace vormelind {
namespace {

constexpr uint32_t kRate = 16000;
constexpr uint32_t kKickEvery = 8000;  // 120 beats per minute

// Steady noise with a decaying low kick every 8000 samples.
std::vector<int16_t> kick_track(uint32_t seconds) {
  std::vector<int16_t> samples(seconds * kRate);
  uint32_t rng = 12345;
  for (size_t i = 0; i < samples.size(); ++i) {
    xorshift32(rng);
    const double noise = (static_cast<double>(rng % 2001) - 1000.0) * 1.5;
    const double t = static_cast<double>(i % kKickEvery) / kRate;
    const double kick = 20000.0 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 60.0 * t);
    samples[i] = static_cast<int16_t>(std::clamp(noise + kick, -32767.0, 32767.0));
  }
  return samples;
}

// Feeds in 10 ms packets; gives the seconds of audio until the first lock.
double seconds_to_lock(BeatDetector& detector, const std::vector<int16_t>& samples, bool own) {
  for (size_t at = 0; at < samples.size(); at += BeatDetector::kStepSamples) {
    detector.feed(samples.data() + at, BeatDetector::kStepSamples, own);
    if (detector.locked()) return static_cast<double>(at) / kRate;
  }
  return -1.0;
}

TEST(BeatDetector, LocksOnA120BpmTrackWithinEightSeconds) {
  BeatDetector detector;
  const std::vector<int16_t> track = kick_track(12);
  const double locked_at = seconds_to_lock(detector, track, false);
  ASSERT_GE(locked_at, 5.4);  // five agreeing estimates after 3.5 s of history
  EXPECT_LE(locked_at, 8.5);
  const double bpm = 60000.0 / (detector.period() * BeatDetector::kStepMs);
  EXPECT_GE(bpm, 117.0);
  EXPECT_LE(bpm, 123.0);

  // The beat phase sits on the kicks: right after a kick little time has passed.
  const size_t steps_to_kick = kKickEvery / BeatDetector::kStepSamples;
  BeatDetector fresh;
  std::vector<int16_t> whole = kick_track(10);
  fresh.feed(whole.data(), static_cast<uint32_t>(whole.size()), false);
  ASSERT_TRUE(fresh.locked());
  const double since = fresh.ms_since_beat();
  const double period_ms = fresh.period() * BeatDetector::kStepMs;
  const double off = std::min(since, period_ms - since);
  EXPECT_LT(off, 60.0) << "steps per kick " << steps_to_kick;
}

// Noise with a kick every beat_ms (a fraction of samples allowed), each
// kick as loud as loudness(n) says for the n-th.
template <typename Loudness>
std::vector<int16_t> kicks_every(double beat_ms, uint32_t seconds, Loudness loudness) {
  std::vector<int16_t> samples(seconds * kRate);
  uint32_t rng = 4321;
  const double beat = beat_ms / 1000.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    xorshift32(rng);
    const double noise = (static_cast<double>(rng % 2001) - 1000.0) * 1.5;
    const double at = static_cast<double>(i) / kRate;
    const auto n = static_cast<uint32_t>(at / beat);
    const double t = at - n * beat;
    const double kick = 20000.0 * loudness(n) * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 60.0 * t);
    samples[i] = static_cast<int16_t>(std::clamp(noise + kick, -32767.0, 32767.0));
  }
  return samples;
}

// Where the latest beat lies on a grid of grid_ms, after every 40-ms packet
// while locked: -grid/2 .. grid/2 ms.
std::vector<double> beat_offsets(const std::vector<int16_t>& samples, double grid_ms) {
  BeatDetector detector;
  std::vector<double> offsets;
  constexpr uint32_t kPacket = 640;
  for (size_t at = 0; at + kPacket <= samples.size(); at += kPacket) {
    detector.feed(samples.data() + at, kPacket, false);
    if (!detector.locked()) continue;
    const double now_ms = (at + kPacket) * 1000.0 / kRate;
    offsets.push_back(std::remainder(now_ms - detector.ms_since_beat(), grid_ms));
  }
  return offsets;
}

// Switches between two places on the grid more than 0.3 of it apart.
int jumps(const std::vector<double>& offsets, double grid_ms) {
  int count = 0;
  for (size_t i = 1; i < offsets.size(); ++i) {
    if (std::fabs(std::remainder(offsets[i] - offsets[i - 1], grid_ms)) > 0.3 * grid_ms) ++count;
  }
  return count;
}

// At 170 bpm the tempo locks at half of it (706 ms) and the kicks form two
// trains, every other kick each, as strong as each other give or take the
// kicks' own loudness: the beat stays on one train. Music whose beat really
// moves by half a beat is still followed.
TEST(BeatDetector, TheBeatStaysOnOneOfTwoEqualTrains) {
  uint32_t rng = 99;
  std::vector<double> loudness(200);
  for (double& l : loudness) {
    xorshift32(rng);
    l = 0.7 + 0.3 * static_cast<double>(rng % 1001) / 1000.0;
  }
  const double fast_ms = 60000.0 / 170.0;
  const std::vector<int16_t> fast = kicks_every(fast_ms, 40, [&](uint32_t n) { return loudness[n]; });
  const std::vector<double> offsets = beat_offsets(fast, 2 * fast_ms);
  ASSERT_GT(offsets.size(), 500u);
  EXPECT_EQ(jumps(offsets, 2 * fast_ms), 0);

  // 85 bpm, then the same a half beat later.
  const double slow_ms = 2 * fast_ms;
  std::vector<int16_t> moved = kicks_every(slow_ms, 20, [](uint32_t) { return 1.0; });
  const std::vector<int16_t> later = kicks_every(slow_ms, 20, [](uint32_t) { return 1.0; });
  // A pause up to half a beat after the next kick would have come.
  const double next_kick_ms = std::ceil(20000.0 / slow_ms) * slow_ms;
  const auto pause = static_cast<size_t>((next_kick_ms + slow_ms / 2 - 20000.0) * kRate / 1000);
  moved.insert(moved.end(), pause, 0);
  moved.insert(moved.end(), later.begin(), later.end());
  const std::vector<double> followed = beat_offsets(moved, slow_ms);
  ASSERT_FALSE(followed.empty());
  const double shift = std::remainder(followed.back() - followed.front(), slow_ms);
  EXPECT_NEAR(std::fabs(shift), slow_ms / 2, 0.1 * slow_ms);
}

TEST(BeatDetector, OwnSoundNeverLocks) {
  BeatDetector detector;
  EXPECT_LT(seconds_to_lock(detector, kick_track(20), true), 0.0);
  EXPECT_EQ(detector.steps(), 20u * 100u);
}

TEST(BeatDetector, SilenceDropsTheLockAfterNineSeconds) {
  BeatDetector detector;
  const std::vector<int16_t> track = kick_track(10);
  detector.feed(track.data(), static_cast<uint32_t>(track.size()), false);
  ASSERT_TRUE(detector.locked());
  detector.feed_silence(8500);
  EXPECT_TRUE(detector.locked());
  detector.feed_silence(700);
  EXPECT_FALSE(detector.locked());
}

TEST(BeatDetector, SparseClicksGiveNoEstimate) {
  // Short clicks in digital silence: fewer than 60 % of the steps carry sound.
  std::vector<int16_t> clicks(10 * kRate, 0);
  for (size_t i = 0; i < clicks.size(); i += kKickEvery) {
    for (size_t k = 0; k < 320; ++k) clicks[i + k] = (k % 2) ? 20000 : -20000;
  }
  BeatDetector detector;
  detector.feed(clicks.data(), static_cast<uint32_t>(clicks.size()), false);
  EXPECT_FALSE(detector.locked());
  EXPECT_EQ(detector.period(), BeatDetector::kResetPeriod);
}

TEST(BeatDetector, ResetForgetsTheLock) {
  BeatDetector detector;
  const std::vector<int16_t> track = kick_track(10);
  detector.feed(track.data(), static_cast<uint32_t>(track.size()), false);
  ASSERT_TRUE(detector.locked());
  detector.reset();
  EXPECT_FALSE(detector.locked());
  EXPECT_EQ(detector.steps(), 0u);
  EXPECT_EQ(detector.period(), BeatDetector::kResetPeriod);
}

TEST(MonoResampler, Stereo44100GivesSixteenKilohertzMono) {
  MonoResampler resampler(44100);
  EXPECT_DOUBLE_EQ(resampler.ratio(), 2.75625);

  // Left 0.5, right 0.1: every output is their mean, 0.3 of full scale.
  // One frame past a second: the last output of the second falls due exactly
  // on its last frame, where the summed ratio may come out a hair short.
  std::vector<float> frames(2 * 44101);
  for (size_t f = 0; f < 44101; ++f) {
    frames[2 * f] = 0.5f;
    frames[2 * f + 1] = 0.1f;
  }
  std::vector<int16_t> out(16001);
  uint32_t count = 0;
  EXPECT_TRUE(resampler.feed(frames.data(), 44101, 2, false, out.data(), count));
  EXPECT_EQ(count, 16000u);
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(out[i], static_cast<int16_t>(0.3 * 32767.0)) << i;
}

TEST(MonoResampler, OutputsTakeTwoOrThreeFrames) {
  // Fed one frame at a time, the gaps between outputs are the frames each took.
  MonoResampler resampler(44100);
  const float frame[2] = {0.25f, 0.25f};
  int16_t out[2];
  std::vector<int> gaps;
  int since = 0;
  for (int f = 0; f < 4411; ++f) {
    uint32_t count = 0;
    resampler.feed(frame, 1, 2, false, out, count);
    ++since;
    if (count == 0) continue;
    gaps.push_back(since);
    since = 0;
  }
  ASSERT_EQ(gaps.size(), 1600u);
  int twos = 0;
  for (int gap : gaps) {
    ASSERT_TRUE(gap == 2 || gap == 3) << gap;
    twos += gap == 2 ? 1 : 0;
  }
  // 2.75625 frames each: a quarter take two, so every fourth or fifth.
  EXPECT_NEAR(twos, 390, 2);
  EXPECT_EQ(out[0], static_cast<int16_t>(0.25 * 32767.0));
}

TEST(MonoResampler, SilentPacketsAndQuietSamplesAreNotLoud) {
  MonoResampler resampler(48000);
  std::vector<float> frames(2 * 480, 0.9f);
  std::vector<int16_t> out(200);
  uint32_t count = 0;
  EXPECT_FALSE(resampler.feed(frames.data(), 480, 2, true, out.data(), count));
  EXPECT_EQ(count, 160u);
  EXPECT_EQ(out[7], 0);
  std::fill(frames.begin(), frames.end(), 20.0f / 32767.0f);
  count = 0;
  EXPECT_FALSE(resampler.feed(frames.data(), 480, 2, false, out.data(), count));
  std::fill(frames.begin(), frames.end(), 21.5f / 32767.0f);
  count = 0;
  EXPECT_TRUE(resampler.feed(frames.data(), 480, 2, false, out.data(), count));
}

}  // namespace
}  // namespace vormelind

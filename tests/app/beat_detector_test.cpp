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

// The same track with its first samples silent instead: it starts that much
// later against the steps and the estimates.
std::vector<int16_t> starting_after(std::vector<int16_t> track, size_t silent) {
  track.insert(track.begin(), silent, 0);
  track.resize(track.size() - silent);
  return track;
}

// Where the latest beat lies on a grid of grid_ms (-grid/2 .. grid/2 ms),
// after every 40-ms packet while locked.
struct BeatSeen {
  double at_ms;
  double offset_ms;
};

std::vector<BeatSeen> beats_seen(const std::vector<int16_t>& samples, double grid_ms) {
  BeatDetector detector;
  std::vector<BeatSeen> seen;
  constexpr uint32_t kPacket = 640;
  for (size_t at = 0; at + kPacket <= samples.size(); at += kPacket) {
    detector.feed(samples.data() + at, kPacket, false);
    if (!detector.locked()) continue;
    const double now_ms = (at + kPacket) * 1000.0 / kRate;
    seen.push_back({now_ms, std::remainder(now_ms - detector.ms_since_beat(), grid_ms)});
  }
  return seen;
}

// Moves between two places on the grid more than 0.3 of it apart.
int jumps(const std::vector<BeatSeen>& seen, double grid_ms) {
  int count = 0;
  for (size_t i = 1; i < seen.size(); ++i) {
    if (std::fabs(std::remainder(seen[i].offset_ms - seen[i - 1].offset_ms, grid_ms)) > 0.3 * grid_ms) {
      ++count;
    }
  }
  return count;
}

// 85 bpm for 20 s, then a pause up to half a beat after the next kick would
// have come, and the same again: the beat moves by half a beat.
struct HalfBeatLater {
  std::vector<int16_t> track;
  double resumed_ms;
};

HalfBeatLater half_beat_later(double beat_ms) {
  HalfBeatLater moved{kicks_every(beat_ms, 20, [](uint32_t) { return 1.0; }), 0.0};
  const std::vector<int16_t> later = kicks_every(beat_ms, 20, [](uint32_t) { return 1.0; });
  moved.resumed_ms = std::ceil(20000.0 / beat_ms) * beat_ms + beat_ms / 2;
  const auto pause = static_cast<size_t>((moved.resumed_ms - 20000.0) * kRate / 1000);
  moved.track.insert(moved.track.end(), pause, 0);
  moved.track.insert(moved.track.end(), later.begin(), later.end());
  return moved;
}

// Two trains of kicks half a locked beat apart. Where they are as strong as
// each other (music at twice the locked tempo, the kicks' own loudness
// varying), the lead swaps between them from estimate to estimate and the
// beat stays on one. Where one is stronger each time, the beat goes to it
// and stays: a louder train after a weaker one, music whose beat really
// moves by half a beat.
TEST(BeatDetector, TheBeatFollowsTheStrongerOfTwoTrains) {
  struct Case {
    const char* name;
    std::vector<int16_t> track;
    double grid_ms;      // the locked beat
    double train_ms;     // where the stronger train lies on that grid; NaN for neither
    double from_ms;      // every locked beat from here on lies on it
    int most_moves;      // between places on the grid, over the whole track
  };
  const double fast_ms = 60000.0 / 170.0;  // locked at half of it
  uint32_t rng = 99;
  std::vector<double> varying(200);
  for (double& l : varying) {
    xorshift32(rng);
    l = 0.7 + 0.3 * static_cast<double>(rng % 1001) / 1000.0;
  }
  // 120 bpm with a kick between each two beats: for 15 s the off-beat
  // kicks are louder, then the beat's, the off-beat's at 0.8 of them.
  const double change_ms = 15000.0;
  auto beat_louder_after_change = [&](uint32_t n) {
    const bool on_beat = n % 2 == 0;
    const bool changed = n * 250.0 >= change_ms;
    return on_beat == changed ? 1.0 : 0.8;
  };
  const HalfBeatLater moved = half_beat_later(2 * fast_ms);
  auto steady = [](uint32_t) { return 1.0; };
  const Case cases[] = {
      {"two equal trains at 170 bpm", kicks_every(fast_ms, 40, [&](uint32_t n) { return varying[n]; }),
       2 * fast_ms, std::nan(""), 0.0, 0},
      // Every kick as loud: which train leads is left to where the history
      // ends, how each onset falls across the steps and the noise; starts
      // where that once made the beat hop.
      {"steady kicks at 170 bpm", starting_after(kicks_every(fast_ms, 40, steady), 328), 2 * fast_ms,
       std::nan(""), 0.0, 0},
      {"steady kicks at 175 bpm", starting_after(kicks_every(60000.0 / 175.0, 40, steady), 164),
       2 * 60000.0 / 175.0, std::nan(""), 0.0, 0},
      {"steady kicks at 180 bpm", starting_after(kicks_every(60000.0 / 180.0, 40, steady), 820),
       2 * 60000.0 / 180.0, std::nan(""), 0.0, 0},
      {"the beat louder after 15 s of a louder off-beat", kicks_every(250.0, 45, beat_louder_after_change),
       500.0, 0.0, change_ms + 5000.0, 1},
      {"85 bpm, then a half beat later", moved.track, 2 * fast_ms, std::fmod(moved.resumed_ms, 2 * fast_ms),
       moved.resumed_ms + 4000.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BeatSeen> seen = beats_seen(c.track, c.grid_ms);
    ASSERT_GT(seen.size(), 500u);
    EXPECT_LE(jumps(seen, c.grid_ms), c.most_moves);
    if (std::isnan(c.train_ms)) continue;
    int checked = 0;
    int off_train = 0;
    double first_off_ms = 0.0;
    for (const BeatSeen& b : seen) {
      if (b.at_ms < c.from_ms) continue;
      ++checked;
      if (std::fabs(std::remainder(b.offset_ms - c.train_ms, c.grid_ms)) <= 0.1 * c.grid_ms) continue;
      if (off_train++ == 0) first_off_ms = b.at_ms;
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(off_train, 0) << "of " << checked << ", the first at " << first_off_ms << " ms";
  }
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

#include "desktop/pc_music/music_listen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "core/platform_services.h"
#include "shell_fixture.h"

namespace tavik {
namespace {

// Ten seconds of 16 kHz noise with a decaying kick every half second.
std::vector<int16_t> kicks_at_120_bpm() {
  std::vector<int16_t> samples(10 * 16000);
  uint32_t rng = 777;
  for (size_t i = 0; i < samples.size(); ++i) {
    rng = rng * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(rng >> 16) / 65536.0 - 0.5) * 3000.0;
    const double t = static_cast<double>(i % 8000) / 16000.0;
    const double kick = 20000.0 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 60.0 * t);
    samples[i] = static_cast<int16_t>(noise + kick);
  }
  return samples;
}

// No sound server is reachable here: the listener runs on without one.
class MusicListenTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    set_env("PULSE_SERVER", "unix:" + path("no-server"));
  }
};

TEST_F(MusicListenTest, WithoutASoundServerNothingIsHeard) {
  MusicListen listen;
  listen.set_active(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(listen.active());
  EXPECT_FALSE(listen.has_device());
  EXPECT_FALSE(listen.capturing());
  EXPECT_FALSE(listen.snapshot().music);
}

TEST_F(MusicListenTest, FedMusicLocksAndOffClearsIt) {
  MusicListen listen;
  listen.set_active(true);
  const std::vector<int16_t> track = kicks_at_120_bpm();
  listen.feed_pcm(track.data(), static_cast<uint32_t>(track.size()), false);
  EXPECT_TRUE(listen.test_feeding());
  MusicSnapshot s = listen.snapshot();
  EXPECT_TRUE(s.music);
  EXPECT_TRUE(s.beat);
  EXPECT_NEAR(60000.0 / s.period_ms, 120.0, 3.0);
  EXPECT_LE(s.last_beat_ms, sim::millis());

  listen.set_active(false);
  s = listen.snapshot();
  EXPECT_FALSE(s.music);
  EXPECT_EQ(s.period_ms, 0.0f);
  listen.set_active(true);
  listen.feed_pcm(track.data(), 16000, false);  // a reset detector starts again
  EXPECT_FALSE(listen.snapshot().music);
}

TEST_F(MusicListenTest, OwnSoundNeverCountsAsMusic) {
  MusicListen listen;
  listen.set_active(true);
  const std::vector<int16_t> track = kicks_at_120_bpm();
  listen.feed_pcm(track.data(), static_cast<uint32_t>(track.size()), true);
  EXPECT_FALSE(listen.snapshot().music);
}

TEST(DanceStep, FollowsTheBeatAhead) {
  MusicSnapshot s;
  s.music = s.beat = true;
  s.period_ms = 500.0f;
  s.last_beat_ms = 10000.0;
  struct Case {
    float period_ms;
    uint32_t now_ms;
    int64_t last_beat;
    uint32_t last_dance_ms;
    bool due;
    int64_t beat;
    uint32_t interval_ms;
    uint32_t wait_ms;
  };
  const Case cases[] = {
      {500.0f, 10955, 0, 0, true, 2, 500, 501},     // 45 ms ahead: beat 2 starts
      {500.0f, 10955, 2, 0, false, 2, 500, 501},    // already danced
      {500.0f, 11205, 0, 0, false, 2, 500, 251},    // too late in the beat
      {500.0f, 10955, 0, 10700, false, 2, 500, 501},  // 255 ms after the last step
      {353.0f, 10661, 0, 0, true, 1, 706, 707},     // 170 bpm: every second beat
      {199.0f, 10955, 0, 0, false, 0, 0, 0},        // too fast to dance
  };
  for (const Case& c : cases) {
    s.period_ms = c.period_ms;
    const DanceStep step = next_dance_step(s, c.now_ms, c.last_beat, c.last_dance_ms);
    EXPECT_EQ(step.due, c.due) << c.period_ms << " at " << c.now_ms;
    EXPECT_EQ(step.beat, c.beat) << c.period_ms << " at " << c.now_ms;
    EXPECT_EQ(step.interval_ms, c.interval_ms) << c.period_ms;
    EXPECT_EQ(step.wait_ms, c.wait_ms) << c.period_ms << " at " << c.now_ms;
  }
  s.beat = false;
  EXPECT_FALSE(next_dance_step(s, 10955, 0, 0).due);
}

}  // namespace
}  // namespace tavik

#include "desktop/pc_music/music_listen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <algorithm>
#include <vector>

#include "core/platform_services.h"
#include "desktop/tavik.h"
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

// The tray's status line says so while the computer plays music.
TEST_F(MusicListenTest, TheStatusLineSaysTheCharacterListens) {
  Tavik shell;
  EXPECT_EQ(shell.status_text().find("listens to music"), std::string::npos) << shell.status_text();
  shell.music.set_active(true);
  const std::vector<int16_t> track = kicks_at_120_bpm();
  shell.music.feed_pcm(track.data(), static_cast<uint32_t>(track.size()), false);
  ASSERT_TRUE(shell.music.snapshot().music);
  EXPECT_NE(shell.status_text().find("listens to music"), std::string::npos) << shell.status_text();
  shell.away_flags = kAwayUser;  // hiding says more than the music
  EXPECT_EQ(shell.status_text().find("listens to music"), std::string::npos) << shell.status_text();
}

TEST_F(MusicListenTest, OwnSoundNeverCountsAsMusic) {
  MusicListen listen;
  listen.set_active(true);
  const std::vector<int16_t> track = kicks_at_120_bpm();
  listen.feed_pcm(track.data(), static_cast<uint32_t>(track.size()), true);
  EXPECT_FALSE(listen.snapshot().music);
}

// The listener drains the capture 20 to 100 ms late, several 10-ms packets
// at a time. Timed from their end (the drain's time less each packet's age,
// as the sound server reports it), the beats it names stay where the kicks
// are; timed from the drain they would wander by as much as the drain is late.
TEST(PacketEnd, BeatsTimedFromThePacketsStayOnTheKicksHoweverLateTheDrain) {
  const std::vector<int16_t> track = kicks_at_120_bpm();
  constexpr uint32_t kRate = 16000;
  constexpr uint32_t kPacket = 160;  // 10 ms
  vormelind::BeatDetector detector;
  uint32_t rng = 5;
  std::vector<double> named;  // the latest beat, as an offset on the 500-ms grid
  uint32_t next_packet = 0;
  for (uint32_t drain_ms = 0; next_packet + kPacket <= track.size();) {
    rng = rng * 1664525u + 1013904223u;
    drain_ms += 20 + (rng >> 16) % 81;
    const uint32_t captured_ms = std::max<uint32_t>(drain_ms, 20) - 20;  // the server's own delay
    while (next_packet + kPacket <= track.size() && (next_packet + kPacket) / 16 <= captured_ms) {
      detector.feed(track.data() + next_packet, kPacket, false);
      const double age_ms = drain_ms - next_packet / 16.0;
      const double end_ms = packet_end_ms(drain_ms, kPacket, kRate, age_ms);
      EXPECT_DOUBLE_EQ(end_ms, (next_packet + kPacket) / 16.0);
      if (detector.locked()) named.push_back(std::remainder(end_ms - detector.ms_since_beat(), 500.0));
      next_packet += kPacket;
    }
  }
  ASSERT_GT(named.size(), 100u);
  const auto [least, most] = std::minmax_element(named.begin(), named.end());
  EXPECT_LT(*most - *least, 20.0);
  EXPECT_EQ(packet_end_ms(1234, kPacket, kRate, std::nullopt), 1234.0) << "no age: the drain's time";
}

MusicSnapshot beating(float period_ms, double last_beat_ms) {
  MusicSnapshot s;
  s.music = s.beat = true;
  s.period_ms = period_ms;
  s.last_beat_ms = last_beat_ms;
  return s;
}

// Single decisions, with the beat published at 10000 and 500 ms beats.
TEST(DanceStep, DecidesOnTheNamedBeat) {
  struct Case {
    const char* what;
    float period_ms;
    uint32_t now_ms;
    uint32_t last_beat_ms;  // the beat danced last
    uint32_t last_dance_ms;
    bool due;
    uint32_t beat_ms;  // when due
    uint32_t wait_ms;
  };
  const Case cases[] = {
      {"45 ms ahead of the next beat", 500.0f, 10456, 10000, 9956, true, 10500, 500},
      {"just before that", 500.0f, 10450, 10000, 9956, false, 0, 6},
      {"late, inside the window", 500.0f, 10100, 9500, 9456, true, 10000, 356},
      {"past the window: wait for the next beat", 500.0f, 10140, 9500, 9456, false, 0, 316},
      {"the beat danced already", 500.0f, 10010, 10000, 9956, false, 0, 446},
      {"too soon after the last step", 500.0f, 10010, 9500, 9750, false, 0, 41},
      {"first step ever", 500.0f, 10050, 0, 0, true, 10000, 406},
      {"170 bpm: every second beat", 353.0f, 10661, 10000, 9956, true, 10706, 707},
      {"170 bpm: not the beat between", 353.0f, 10310, 10000, 9956, false, 0, 352},
  };
  for (const Case& c : cases) {
    const DanceStep step =
        next_dance_step(beating(c.period_ms, 10000.0), c.now_ms, c.last_beat_ms, c.last_dance_ms);
    EXPECT_EQ(step.due, c.due) << c.what;
    if (c.due) {
      EXPECT_EQ(step.beat_ms, c.beat_ms) << c.what;
    }
    EXPECT_EQ(step.wait_ms, c.wait_ms) << c.what;
  }
  EXPECT_EQ(next_dance_step(beating(353.0f, 10000.0), 10661, 10000, 9956).interval_ms, 706u);
  EXPECT_FALSE(next_dance_step(beating(199.0f, 10000.0), 10455, 0, 0).due);
  EXPECT_EQ(next_dance_step(beating(199.0f, 10000.0), 10455, 0, 0).wait_ms, 0u);
  MusicSnapshot stale = beating(500.0f, 10000.0);
  stale.beat = false;
  EXPECT_FALSE(next_dance_step(stale, 10455, 0, 0).due);
}

// The follower over many beats: the listener publishes each beat a moment
// after it sounds, the loop wakes when the follower asks and, as it does
// for other work, every `other_ticks_ms`, each wake late by up to
// `late_ms`; the detector's estimate of the beat moves by up to `jitter_ms`
// from one publication to the next. Every beat to dance gets exactly one
// step, early in it.
TEST(DanceStep, DancesEveryBeatOnceWhicheverSideOfAPublicationATickFalls) {
  struct Case {
    const char* what;
    float period_ms;
    uint32_t published_after_ms;  // from a beat to its publication
    uint32_t other_ticks_ms;      // 0: none
    uint32_t late_ms;             // each wake late by up to this
    uint32_t interval_ms;         // between steps
    uint32_t jitter_ms;
  };
  const Case cases[] = {
      {"on time, published at once", 500.0f, 0, 0, 0, 500, 0},
      {"on time, published after the wake", 500.0f, 60, 0, 0, 500, 0},
      {"with other ticks between", 500.0f, 30, 45, 0, 500, 0},
      {"late wakes", 500.0f, 30, 0, 170, 500, 0},
      {"late wakes among other ticks", 500.0f, 60, 45, 170, 500, 0},
      {"a wavering estimate", 500.0f, 30, 45, 100, 500, 20},
      {"doubled, published at once", 300.0f, 0, 0, 0, 600, 0},
      {"doubled, published after the wake", 300.0f, 60, 0, 200, 600, 0},
      {"doubled, among other ticks", 300.0f, 20, 45, 200, 600, 0},
      {"doubled, wavering", 300.0f, 20, 45, 100, 600, 20},
  };
  // Beats from just before the clock wraps.
  constexpr uint32_t kFirstBeatMs = 4294960000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t rng = 12345;
    uint32_t now = kFirstBeatMs - 299;
    uint32_t last_beat = 0;
    uint32_t last_dance = 0;
    uint32_t last_dance_beat = 0;
    int steps = 0;
    for (int ticks = 0; ticks < 5000 && steps < 60; ++ticks) {
      // The latest beat published by now.
      const double heard = static_cast<int32_t>(now - kFirstBeatMs - c.published_after_ms);
      const double published = std::floor(heard / c.period_ms) * c.period_ms;
      rng = rng * 1664525u + 1013904223u;
      const double waver = static_cast<double>((rng >> 8) % (2 * c.jitter_ms + 1)) - c.jitter_ms;
      // On the wrapping clock, as the listener publishes it.
      const MusicSnapshot s =
          beating(c.period_ms, now - (heard + c.published_after_ms - published) + waver);
      const DanceStep step = next_dance_step(s, now, last_beat, last_dance);
      ASSERT_NE(step.wait_ms, 0u);
      if (step.due) {
        // The first step comes at whichever tick first finds its beat.
        if (steps > 0) {
          const int32_t lateness = static_cast<int32_t>(now - (step.beat_ms - 45));
          EXPECT_GE(lateness, 0);
          EXPECT_LE(lateness, static_cast<int32_t>(c.late_ms + c.jitter_ms) + 1);
          EXPECT_NEAR(step.beat_ms - last_dance_beat, c.interval_ms, 2.0 * c.jitter_ms + 1.0);
        }
        const double since_first = static_cast<int32_t>(step.beat_ms - kFirstBeatMs);
        const double off_grid = std::remainder(since_first, c.period_ms);
        EXPECT_LE(std::abs(off_grid), c.jitter_ms + 1.0) << step.beat_ms;
        last_dance_beat = last_beat = step.beat_ms;
        last_dance = now;
        ++steps;
      }
      uint32_t wait = step.wait_ms;
      if (c.other_ticks_ms != 0) wait = std::min(wait, c.other_ticks_ms);
      rng = rng * 1664525u + 1013904223u;
      now += wait + (c.late_ms == 0 ? 0 : (rng >> 8) % (c.late_ms + 1));
    }
    EXPECT_EQ(steps, 60);
  }
}

}  // namespace
}  // namespace tavik

/*
 * Drives a detector with hand-made level frames and checks which sound events come out, after
 * first testing the measurement of a level from samples. Ears plays the microphone: it feeds a
 * frame, moves its own clock on by 16 ms and empties the detector's queue into a list, so a test
 * reads as a timeline of loud and quiet stretches. No real time passes, and the expected results
 * rest on frame counts times 16 ms. Several timelines open with 100 quiet frames, because bursts
 * in the first 30 frames are not heard.
 */
#include "app/hearing/ears_detector.h"

#include <gtest/gtest.h>

#include <vector>

namespace vormelind {
namespace {

constexpr float kQuietDb = -60.0f;
constexpr float kBangDb = -20.0f;

// Feeds 16 ms frames of given levels on the ears clock and collects events.
struct Ears {
  EarsDetector detector;
  uint32_t t_ms = 1000;
  std::vector<SoundEvent> events;

  // The frame carries the time before the step, so afterwards t_ms is the time of the next frame
  // and the last one sits at t_ms - 16.
  void frame(float db, bool speaker = false) {
    MicLevel level;
    level.rms_db = db;
    level.speaker_active = speaker;
    detector.feed(level, t_ms);
    t_ms += EarsDetector::kFrameMs;
    // None marks an empty queue. Draining after each frame keeps the queue from overflowing here,
    // so a test about overflow has to feed the detector directly.
    for (SoundEvent e = detector.next_event(); e != SoundEvent::None; e = detector.next_event()) {
      events.push_back(e);
    }
  }
  void frames(int count, float db, bool speaker = false) {
    for (int i = 0; i < count; ++i) frame(db, speaker);
  }
  // Short bursts of two loud frames, their starts 160 ms apart.
  void bursts(int count, bool speaker = false) {
    for (int i = 0; i < count; ++i) {
      frames(2, kBangDb, speaker);
      frames(8, kQuietDb, speaker);
    }
  }
  int count(SoundEvent e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

TEST(AudioLevel, MeasuresAroundTheMean) {
  std::vector<int16_t> samples(256, 1000);  // pure offset: silence
  // The mean of 1000 is taken off first, which leaves zeros. Silence then rests at a floor of -120
  // dB instead of minus infinity, and an empty buffer gives the same floor.
  EXPECT_EQ(audio_level(samples.data(), 256).rms_db, -120.0f);
  EXPECT_EQ(audio_level(nullptr, 0).peak_db, -120.0f);
  // Half of full scale: 20 x log10(16384 / 32768) = -6.02 dB. The 128 positive and 128 negative
  // samples cancel to a mean of 0, and in a square wave RMS and peak are equal.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 2 ? 16384 : -16384);
  const MicLevel level = audio_level(samples.data(), 256);
  EXPECT_NEAR(level.rms_db, -6.02f, 0.01f);
  EXPECT_NEAR(level.peak_db, -6.02f, 0.01f);

  MicMeter meter;
  meter.feed(samples.data(), 256, true);
  EXPECT_NEAR(meter.average_db, -6.02f, 0.01f);  // the first frame sets the average
  EXPECT_TRUE(meter.speaker_active);
  std::fill(samples.begin(), samples.end(), 0);
  meter.feed(samples.data(), 256, false);
  // Later frames move the average by 5 % of the distance: -6.02 + 0.05 x -113.98 is about -11.72
  // dB.
  EXPECT_NEAR(meter.average_db, -6.02f + 0.05f * (-120.0f + 6.02f), 0.01f);
  EXPECT_EQ(meter.frames, 2u);
}

TEST(EarsDetector, ThresholdFollowsSensitivity) {
  EarsDetector detector;
  // A higher sensitivity means a lower threshold: 26 at 0 and 10 at 200, with the default of 18
  // halfway.
  EXPECT_FLOAT_EQ(detector.threshold_offset(), 18.0f);
  detector.set_sensitivity(0);
  EXPECT_FLOAT_EQ(detector.threshold_offset(), 26.0f);
  detector.set_sensitivity(200);
  EXPECT_FLOAT_EQ(detector.threshold_offset(), 10.0f);
  // The sensitivity is a setting and outlives a reset.
  detector.reset();
  EXPECT_EQ(detector.sensitivity(), 200);
}

TEST(EarsDetector, ShortBurstsMakeAKnock) {
  struct Case {
    int bursts;
    int knocks;
    int startles;
  };
  // Two to four bursts count as a knock, a single one as a startle, and five are too many for
  // either.
  for (const Case& c : {Case{1, 0, 1}, Case{2, 1, 0}, Case{4, 1, 0}, Case{5, 0, 0}}) {
    Ears ears;
    ears.frames(100, kQuietDb);
    ears.bursts(c.bursts);
    ears.frames(30, kQuietDb);  // more than 600 ms without a burst
    EXPECT_EQ(ears.count(SoundEvent::Knock), c.knocks) << c.bursts << " bursts";
    EXPECT_EQ(ears.count(SoundEvent::Startle), c.startles) << c.bursts << " bursts";
    if (c.knocks) {
      EXPECT_EQ(ears.detector.last_knock_count(), c.bursts);
    }
  }
}

TEST(EarsDetector, KnockWaitsForTheGapAndHasACooldown) {
  Ears ears;
  ears.frames(100, kQuietDb);
  ears.bursts(4);
  ears.frames(29, kQuietDb);  // the last burst started 160 + 29 x 16 = 624 ms ago: judged
  EXPECT_EQ(ears.count(SoundEvent::Knock), 1);
  ears.frames(200, kQuietDb);  // 3.2 s later: within the 8 s cool-down
  ears.bursts(4);
  ears.frames(40, kQuietDb);
  EXPECT_EQ(ears.count(SoundEvent::Knock), 1);
  // 500 frames are 8.0 s on their own, so the cool-down is over even if it is counted from the
  // dropped group. Three bursts then make the second knock.
  ears.frames(500, kQuietDb);
  ears.bursts(3);
  ears.frames(40, kQuietDb);
  EXPECT_EQ(ears.count(SoundEvent::Knock), 2);
}

TEST(EarsDetector, StartleCooldownIsThirtySeconds) {
  Ears ears;
  ears.frames(100, kQuietDb);
  ears.bursts(1);
  ears.frames(40, kQuietDb);
  ASSERT_EQ(ears.count(SoundEvent::Startle), 1);
  // Taken 40 frames after the bang, so the startle itself lies a little before first_ms.
  const uint32_t first_ms = ears.t_ms;
  // Bangs every 5 s stay dropped until 30 s have passed since the first.
  while (ears.t_ms - first_ms < EarsDetector::kStartleCooldownMs - 5000) {
    // One round is 312 x 16 + 160 = 5152 ms, so the loop runs five times and ends 25,760 ms after
    // first_ms.
    ears.frames(312, kQuietDb);
    ears.bursts(1);
  }
  EXPECT_EQ(ears.count(SoundEvent::Startle), 1);
  // The sixth bang starts 25,760 + 4992 = 30,752 ms after first_ms and counts. It could not if the
  // dropped bangs had restarted the cool-down.
  ears.frames(312, kQuietDb);
  ears.bursts(1);
  ears.frames(40, kQuietDb);
  EXPECT_EQ(ears.count(SoundEvent::Startle), 2);
}

TEST(EarsDetector, OwnSoundsAndWarmUpAreNotHeard) {
  Ears ears;
  ears.bursts(2);  // within the first 30 frames
  ears.frames(100, kQuietDb);
  // Four bursts make a knock in the tests above; the speaker flag on their frames keeps them out
  // here.
  ears.bursts(4, true);  // the loudspeaker played
  ears.frames(10, kQuietDb);
  ears.frames(40, kQuietDb);
  EXPECT_TRUE(ears.events.empty());
}

TEST(EarsDetector, SilenceStartsAfterTwentyMinutes) {
  Ears ears;
  const uint32_t start_ms = ears.t_ms;
  const int frames = static_cast<int>(EarsDetector::kSilenceMs / EarsDetector::kFrameMs);
  ears.frames(frames, kQuietDb);  // the last frame sits at start + 1,200,000 - 16
  EXPECT_EQ(ears.count(SoundEvent::SilenceStart), 0);
  // 75,000 frames have been fed, the last at start + 74,999 x 16. This one lands on the limit
  // exactly, and reaching it is enough.
  ears.frame(kQuietDb);
  EXPECT_EQ(ears.t_ms - EarsDetector::kFrameMs - start_ms, EarsDetector::kSilenceMs);
  EXPECT_EQ(ears.count(SoundEvent::SilenceStart), 1);
  EXPECT_TRUE(ears.detector.quiet());
  ears.detector.note_activity(ears.t_ms);  // a touch
  // note_activity queues SilenceEnd without a frame, so the event has to be taken from the
  // detector; ears.events does not hold it.
  EXPECT_EQ(ears.detector.next_event(), SoundEvent::SilenceEnd);
  EXPECT_FALSE(ears.detector.quiet());
}

TEST(EarsDetector, MusicStartsOnTheThirdConsistentAnalysisThenBeats) {
  Ears ears;
  ears.frames(31, -70.0f);
  int consistent_before_start = -1;
  std::vector<uint32_t> beat_times;
  for (int frame = 0; frame < 600; ++frame) {
    // Read before the frame goes in, so that at MusicStart it tells how many consistent analyses
    // came earlier: 2, which makes the starting one the third.
    const int32_t consistent = ears.detector.consistent();
    const size_t before = ears.events.size();
    // An accent of 15 dB on each 32nd frame, 32 x 16 = 512 ms apart, or about 117 beats per
    // minute.
    ears.frame(frame % 32 == 0 ? -35.0f : -50.0f);
    for (size_t i = before; i < ears.events.size(); ++i) {
      if (ears.events[i] == SoundEvent::MusicStart) consistent_before_start = consistent;
      // t_ms has already moved on by one frame. The offset is the same for each beat and drops out
      // of the differences.
      if (ears.events[i] == SoundEvent::Beat) beat_times.push_back(ears.t_ms);
    }
  }
  EXPECT_EQ(consistent_before_start, 2);
  EXPECT_EQ(ears.count(SoundEvent::MusicStart), 1);
  EXPECT_TRUE(ears.detector.music());
  EXPECT_EQ(ears.detector.beat_period(), 32u);
  ASSERT_GE(beat_times.size(), 5u);
  for (size_t i = 1; i < beat_times.size(); ++i) EXPECT_EQ(beat_times[i] - beat_times[i - 1], 32u * 16u);
  EXPECT_EQ(ears.count(SoundEvent::Startle) + ears.count(SoundEvent::Knock), 0);

  // The room falls quiet: a failed analysis with few loud frames stops it.
  ears.frames(256, -70.0f);
  EXPECT_EQ(ears.count(SoundEvent::MusicStop), 1);
  EXPECT_EQ(ears.detector.beat_period(), 0u);
}

TEST(EarsDetector, FullQueueDropsTheOldest) {
  EarsDetector detector;
  for (int i = 0; i < 9; ++i) detector.note_activity(0);  // not quiet: nothing queued
  EXPECT_EQ(detector.queued(), 0);
  Ears ears;
  ears.frames(100, kQuietDb);
  // Nine silence start/end pairs without taking events.
  for (int i = 0; i < 5; ++i) {
    // The frame goes straight into the detector because frame() would drain the queue. Five rounds
    // of a SilenceStart and a SilenceEnd queue ten events, and the jump in time replaces 75,000
    // frames per round.
    ears.detector.feed(MicLevel{kQuietDb, kQuietDb, false}, ears.t_ms + EarsDetector::kSilenceMs);
    ears.t_ms += EarsDetector::kSilenceMs;
    ears.detector.note_activity(ears.t_ms);
  }
  EXPECT_EQ(ears.detector.queued(), EarsDetector::kQueueSize);
  // The front is a start again, so the dropped events went in whole pairs.
  EXPECT_EQ(ears.detector.next_event(), SoundEvent::SilenceStart);
}

}  // namespace
}  // namespace vormelind

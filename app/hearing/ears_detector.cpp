/*
 * Turns 16-bit microphone samples into levels in dB, and a stream of those levels into queued
 * sound events. Each frame first passes the speaker hold-off, then updates the noise floor and the
 * rings, and after the warm-up drives the silence, burst and rhythm steps. Bursts and rhythm share
 * the music flag: while it is set, knocks, startles and heard sounds are held back and beats are
 * queued instead. Levels must be fed in time order, because burst lengths, gaps and cool-downs are
 * differences of the passed times. Events wait in a small ring until next_event takes them.
 */
#include "app/hearing/ears_detector.h"

#include <algorithm>
#include <cmath>

namespace vormelind {

namespace {

constexpr float kSilentDb = -120.0f;
constexpr float kAverageRate = 0.05f;
constexpr float kFloorMinDb = -95.0f;
constexpr float kFloorMaxDb = -20.0f;
constexpr float kMaxOnsetDb = 30.0f;
constexpr float kLoudAboveFloorDb = 10.0f;
constexpr float kStartlePeakMinDb = -30.0f;
constexpr float kMinScore = 0.5f;
constexpr float kMinLoudFraction = 0.5f;
constexpr float kStopLoudFraction = 0.3f;
constexpr int kMaxMissed = 3;
constexpr int kMusicAfterConsistent = 3;
constexpr uint32_t kLagTolerance = 2;
constexpr uint32_t kAnalysisEvery = 16;

// Full scale is 0 dB, so an amplitude of 1 gives about -90 dB; the early return keeps zero away
// from the logarithm.
float to_db(double value) {
  if (value < 0.001) return kSilentDb;
  return static_cast<float>(20.0 * std::log10(value / 32768.0));
}

// A deadline compared across a wrap of the 32-bit clock.
bool before(uint32_t t_ms, uint32_t deadline_ms) {
  // The signed difference holds while the two times lie less than 2^31 ms apart: 0xFFFFFFF0
  // against a deadline of 0x10 gives -32, so still before.
  return static_cast<int32_t>(t_ms - deadline_ms) < 0;
}

}  // namespace

MicLevel audio_level(const int16_t* samples, uint32_t count) {
  MicLevel level;
  if (count == 0) return level;
  double mean = 0.0;
  for (uint32_t i = 0; i < count; ++i) mean += samples[i];
  mean /= count;
  double squares = 0.0;
  double peak = 0.0;
  for (uint32_t i = 0; i < count; ++i) {
    // A constant offset of the microphone would otherwise count as sound; samples that are all
    // equal give -120 dB.
    const double d = samples[i] - mean;
    squares += d * d;
    peak = std::max(peak, std::fabs(d));
  }
  level.rms_db = to_db(std::sqrt(squares / count));
  level.peak_db = to_db(peak);
  return level;
}

MicLevel MicMeter::feed(const int16_t* samples, uint32_t count, bool speaker) {
  MicLevel level = audio_level(samples, count);
  level.speaker_active = speaker;
  rms_db = level.rms_db;
  peak_db = level.peak_db;
  speaker_active = speaker;
  ++frames;
  // The first frame sets the average outright, or it would climb slowly from -120 dB.
  average_db = frames == 1 ? level.rms_db : average_db + kAverageRate * (level.rms_db - average_db);
  return level;
}

float EarsDetector::threshold_offset() const {
  // Sensitivity 0 gives 26 dB above the floor, 50 gives 18 and 100 or more gives 10.
  return 26.0f - 0.16f * static_cast<float>(std::min<uint8_t>(sensitivity_, 100));
}

// The member defaults are the reset state; only the sensitivity stays.
void EarsDetector::reset() {
  EarsDetector fresh;
  fresh.sensitivity_ = sensitivity_;
  *this = fresh;
}

void EarsDetector::feed(const MicLevel& level, uint32_t t_ms) {
  const float l = level.rms_db;
  if (frames_seen_ == 0) {
    // Starting all three at the first level avoids a false rise out of the defaults.
    floor_db_ = average_db_ = previous_db_ = l;
    last_loud_ms_ = t_ms;
  }
  ++frames_seen_;

  if (level.speaker_active) {
    hold_off_ = true;
    // Each speaker frame moves the deadline, so the hold-off runs from the last one. Held frames
    // touch neither the floor nor the rings, and frame_counter_ stands still.
    hold_off_until_ms_ = t_ms + kSpeakerHoldOffMs;
    cancel_burst();
    return;
  }
  if (hold_off_) {
    if (before(t_ms, hold_off_until_ms_)) {
      cancel_burst();
      return;
    }
    hold_off_ = false;
    previous_db_ = l;  // the first frame after the speaker shows no rise
  }

  // The rise of a burst is measured against the average before this frame pulls it up: at -30 dB
  // over an average of -60 dB the rise is 30, not 28.5.
  const float average_before = average_db_;
  average_db_ += kAverageRate * (l - average_db_);

  const float d = l - floor_db_;
  // The floor drops fast into quiet, creeps up under slightly louder sound and hardly moves under
  // loud sound, so music or speech does not become the floor. A level 20 dB above it lifts it by
  // only 0.001 dB per frame.
  if (l < floor_db_) {
    floor_db_ += 0.1f * d;
  } else if (l < floor_db_ + 12.0f) {
    floor_db_ += 0.003f * d;
  } else {
    floor_db_ += 0.00005f * std::min(d, kMaxOnsetDb);
  }
  floor_db_ = std::clamp(floor_db_, kFloorMinDb, kFloorMaxDb);

  const uint32_t frame = frame_counter_;
  const size_t slot = frame % kRing;
  onset_ring_[slot] = std::clamp(l - previous_db_, 0.0f, kMaxOnsetDb);
  previous_db_ = l;
  // A frame counts as loud 8 dB below the burst threshold, at sensitivity 50 from 10 dB above the
  // floor.
  loud_ring_[slot] = l > floor_db_ + threshold_offset() - 8.0f ? 1 : 0;
  ++frame_counter_;

  if (frames_seen_ <= kWarmUpFrames) return;

  step_silence(l, t_ms);
  step_bursts(l, average_before, t_ms);
  // The first analysis waits until the ring holds 256 real frames, then one follows every 16
  // frames. It runs before step_beat, which then uses the fresh period and phase.
  if (frame_counter_ > kRing - 1 && frame % kAnalysisEvery == kAnalysisEvery - 1) analyse_rhythm();
  if (music_) step_beat(frame);
}

void EarsDetector::cancel_burst() {
  burst_ = false;
  onset_count_ = 0;
}

void EarsDetector::step_silence(float l, uint32_t t_ms) {
  if (l > floor_db_ + kLoudAboveFloorDb) {
    // Reported once per silence, as quiet_ stays set until a loud frame or note_activity clears
    // it.
    note_activity(t_ms);
  } else if (!quiet_ && !before(t_ms - kSilenceMs, last_loud_ms_)) {
    quiet_ = true;
    queue(SoundEvent::SilenceStart);
  }
}

void EarsDetector::note_activity(uint32_t t_ms) {
  last_loud_ms_ = t_ms;
  if (!quiet_) return;
  quiet_ = false;
  queue(SoundEvent::SilenceEnd);
}

void EarsDetector::step_bursts(float l, float average_before, uint32_t t_ms) {
  const float t_db = threshold_offset();
  if (burst_) {
    burst_peak_db_ = std::max(burst_peak_db_, l);
    // Ending 4 dB below the starting threshold keeps a wavering level from splitting one burst
    // into several.
    if (l < floor_db_ + t_db - 4.0f) {
      end_burst(t_ms);
    } else if (!burst_long_ && t_ms - burst_start_ms_ > kLongBurstMs) {
      // Set once per burst, so a lasting noise is tested for a startle a single time. Such a noise
      // also spoils a knock in progress. At sensitivity 50 a startle here needs a peak 32 dB above
      // the floor and a starting rise of 32 dB.
      burst_long_ = true;
      onset_count_ = 0;
      if (!music_ && burst_peak_db_ >= floor_db_ + t_db + 14.0f && burst_peak_db_ >= kStartlePeakMinDb &&
          burst_rise_db_ >= t_db + 14.0f) {
        emit_startle(t_ms);
      }
    }
  } else if (l > floor_db_ + t_db) {
    burst_ = true;
    burst_start_ms_ = t_ms;
    burst_long_ = false;
    burst_peak_db_ = l;
    burst_rise_db_ = l - average_before;
  }
  if (burst_ || onset_count_ == 0) return;
  // The count is final only when more than 600 ms have passed since the last onset began, so a
  // knock is reported with that delay.
  if (t_ms - onsets_[onset_count_ - 1].start_ms > kKnockGapMs) judge_onsets(t_ms);
}

void EarsDetector::end_burst(uint32_t t_ms) {
  burst_ = false;
  if (t_ms - burst_start_ms_ <= kShortBurstMs) {
    add_onset(t_ms);
    return;
  }
  onset_count_ = 0;
  if (music_ || burst_peak_db_ >= floor_db_ + threshold_offset() + 14.0f) return;
  if (!heard_ || !before(t_ms - kHeardCooldownMs, last_heard_ms_)) queue(SoundEvent::Heard);
  // The time moves on even when nothing is queued: sounds at 0, 15 and 30 s give one event, since
  // each lies within 20 s of the one before.
  heard_ = true;
  last_heard_ms_ = t_ms;
}

void EarsDetector::add_onset(uint32_t /*t_ms*/) {
  const Onset onset{burst_start_ms_, burst_peak_db_, burst_rise_db_};
  // An onset that starts under 80 ms after the last kept one is taken as its echo.
  if (onset_count_ > 0 && burst_start_ms_ - onsets_[onset_count_ - 1].start_ms < kOnsetSpacingMs) return;
  if (onset_count_ == kMaxOnsets) {
    // Overwriting the last slot keeps the gap measured from the newest onset, while the count of 8
    // stays too high for a knock.
    onsets_[kMaxOnsets - 1] = onset;
  } else {
    onsets_[onset_count_++] = onset;
  }
}

void EarsDetector::judge_onsets(uint32_t t_ms) {
  const int32_t k = onset_count_;
  // Cleared before any return, so no group is judged twice. Two to four onsets make a knock, a
  // single one may be a startle, and five or more give nothing.
  onset_count_ = 0;
  if (k == 0 || music_) return;
  if (k >= 2 && k <= 4) {
    last_knock_count_ = static_cast<uint8_t>(k);
    if (!knocked_ || !before(t_ms - kKnockCooldownMs, last_knock_ms_)) queue(SoundEvent::Knock);
    knocked_ = true;
    last_knock_ms_ = t_ms;
    return;
  }
  if (k != 1) return;
  const float t_db = threshold_offset();
  const Onset& onset = onsets_[0];
  if (onset.peak_db >= floor_db_ + t_db + 14.0f && onset.peak_db >= kStartlePeakMinDb &&
      onset.rise_db >= t_db + 10.0f) {
    emit_startle(t_ms);
  }
}

void EarsDetector::emit_startle(uint32_t t_ms) {
  // Unlike knocks and heard sounds, a suppressed startle does not extend the cool-down.
  if (startled_ && before(t_ms - kStartleCooldownMs, last_startle_ms_)) return;
  startled_ = true;
  last_startle_ms_ = t_ms;
  queue(SoundEvent::Startle);
}

// Autocorrelation of the onset strengths over the last 256 frames: a lag
// that keeps winning is the beat period.
void EarsDetector::analyse_rhythm() {
  std::array<float, kRing> x;
  int loud = 0;
  double mean = 0.0;
  for (int j = 0; j < kRing; ++j) {
    // The slot after the newest frame holds the oldest, so x runs from oldest to newest.
    const size_t slot = (frame_counter_ + j) % kRing;
    x[j] = onset_ring_[slot];
    loud += loud_ring_[slot];
    mean += x[j];
  }
  mean /= kRing;
  const float loud_fraction = static_cast<float>(loud) / kRing;
  double energy = 0.0;
  std::array<float, kRing> centred;
  for (int j = 0; j < kRing; ++j) {
    centred[j] = static_cast<float>(x[j] - mean);
    energy += static_cast<double>(centred[j]) * centred[j];
  }

  float best = 0.0f;
  uint32_t best_lag = 0;
  // The energy test also guards the division below when the onsets are nearly flat.
  if (energy > 1.0 && loud_fraction >= kMinLoudFraction) {
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
      double sum = 0.0;
      for (int j = 0; j + lag < kRing; ++j) sum += static_cast<double>(centred[j]) * centred[j + lag];
      // Longer lags have fewer pairs, so the sum is scaled up: lag 62 has 194 pairs and a factor
      // of 256/194. The lags span 304 to 992 ms, roughly 197 to 60 beats a minute.
      const float score = static_cast<float>(sum / energy * kRing / (kRing - lag));
      if (score > best) {
        best = score;
        best_lag = static_cast<uint32_t>(lag);
      }
    }
  }
  last_strength_ = best;

  if (best_lag == 0 || best < kMinScore) {
    last_lag_ = 0;
    consistent_ = 0;
    ++missed_;
    // Music survives three failed analyses in a row, still beating at the old period, and stops at
    // the fourth, or at once when under 30% of the frames are loud.
    if (music_ && (missed_ > kMaxMissed || loud_fraction < kStopLoudFraction)) {
      music_ = false;
      beat_period_ = 0;
      queue(SoundEvent::MusicStop);
    }
    return;
  }

  const uint32_t distance = last_lag_ > best_lag ? last_lag_ - best_lag : best_lag - last_lag_;
  // Comparing with the previous lag lets the tempo drift: 30, 32, 33 counts as three in a row,
  // whereas 30, 40 starts again at 1.
  consistent_ = (last_lag_ == 0 || distance <= kLagTolerance) ? consistent_ + 1 : 1;
  last_lag_ = best_lag;
  missed_ = 0;
  beat_period_ = best_lag;

  // The residue of the frame number that carries the most onset strength.
  std::array<float, kMaxLag> sums{};
  // Real frame numbers are used so that the phase fits the frame step_beat receives.
  const uint32_t first_frame = frame_counter_ - kRing;
  for (int j = 0; j < kRing; ++j) sums[(first_frame + j) % best_lag] += x[j];
  uint32_t phase = 0;
  for (uint32_t r = 1; r < best_lag; ++r) {
    if (sums[r] > sums[phase]) phase = r;
  }
  beat_phase_ = phase;

  if (!music_ && consistent_ >= kMusicAfterConsistent) {
    music_ = true;
    last_beat_frame_ = frame_counter_ - 1;
    onset_count_ = 0;
    queue(SoundEvent::MusicStart);
  }
}

void EarsDetector::step_beat(uint32_t frame) {
  const uint32_t p = beat_period_;
  // The phase may shift between analyses, and the half-period guard stops a double beat: with
  // period 30, a beat at frame 65 blocks one at 68.
  if (p == 0 || frame % p != beat_phase_ || frame - last_beat_frame_ < p / 2) return;
  last_beat_frame_ = frame;
  queue(SoundEvent::Beat);
}

void EarsDetector::queue(SoundEvent event) {
  // When full, the oldest event gives way to the new one.
  if (queue_count_ == kQueueSize) {
    queue_read_ = (queue_read_ + 1) % kQueueSize;
    --queue_count_;
  }
  queue_[(queue_read_ + queue_count_) % kQueueSize] = event;
  ++queue_count_;
}

SoundEvent EarsDetector::next_event() {
  if (queue_count_ == 0) return SoundEvent::None;
  const SoundEvent event = queue_[queue_read_];
  queue_read_ = (queue_read_ + 1) % kQueueSize;
  --queue_count_;
  return event;
}

}  // namespace vormelind

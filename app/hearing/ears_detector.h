#pragma once

#include <array>
#include <cstdint>

#include "core/sound_words.h"

namespace vormelind {

// One microphone frame measured: levels in dB of full scale.
struct MicLevel {
  float rms_db = -120.0f;
  float peak_db = -120.0f;
  bool speaker_active = false;  // the character's own sound played meanwhile
};

// Levels of 16-bit samples after the mean is removed; -120 dB for silence
// or no samples.
MicLevel audio_level(const int16_t* samples, uint32_t count);

// The last frame's levels and a running average of the RMS level.
struct MicMeter {
  float rms_db = -120.0f;
  float peak_db = -120.0f;
  bool speaker_active = false;
  float average_db = -120.0f;
  uint32_t frames = 0;

  MicLevel feed(const int16_t* samples, uint32_t count, bool speaker_active);
};

// Turns a stream of 16 ms frame levels into sound events: a startle at a
// sudden loud noise, a knock from a few short bursts, music from a steady
// onset rhythm with its beats, silence after a long quiet, and a heard
// sound of moderate loudness. Times are the ears clock (ms); pure logic,
// no allocation.
class EarsDetector {
 public:
  static constexpr uint32_t kFrameMs = 16;
  static constexpr uint32_t kWarmUpFrames = 30;
  static constexpr uint32_t kSilenceMs = 1200000;
  static constexpr uint32_t kStartleCooldownMs = 30000;
  static constexpr uint32_t kKnockCooldownMs = 8000;
  static constexpr uint32_t kSpeakerHoldOffMs = 250;
  static constexpr uint32_t kHeardCooldownMs = 20000;
  static constexpr uint32_t kShortBurstMs = 100;
  static constexpr uint32_t kLongBurstMs = 400;
  static constexpr uint32_t kOnsetSpacingMs = 80;
  static constexpr uint32_t kKnockGapMs = 600;
  static constexpr int kRing = 256;
  static constexpr int kMaxOnsets = 8;
  static constexpr int kQueueSize = 8;
  static constexpr int kMinLag = 19;
  static constexpr int kMaxLag = 62;

  void feed(const MicLevel& level, uint32_t t_ms);
  // The oldest queued event, None when the queue is empty.
  SoundEvent next_event();
  void reset();
  // Someone is around: a silence ends.
  void note_activity(uint32_t t_ms);
  float threshold_offset() const;

  void set_sensitivity(uint8_t sensitivity) { sensitivity_ = sensitivity; }
  uint8_t sensitivity() const { return sensitivity_; }
  uint32_t frames_seen() const { return frames_seen_; }
  float noise_floor() const { return floor_db_; }
  bool music() const { return music_; }
  bool quiet() const { return quiet_; }
  uint32_t beat_period() const { return beat_period_; }  // frames, 0 = none
  uint32_t beat_phase() const { return beat_phase_; }
  int32_t consistent() const { return consistent_; }
  uint8_t last_knock_count() const { return last_knock_count_; }
  int queued() const { return queue_count_; }

 private:
  struct Onset {
    uint32_t start_ms = 0;
    float peak_db = -120.0f;
    float rise_db = 0.0f;
  };

  void step_silence(float level, uint32_t t_ms);
  void step_bursts(float level, float average_before, uint32_t t_ms);
  void end_burst(uint32_t t_ms);
  void add_onset(uint32_t t_ms);
  void judge_onsets(uint32_t t_ms);
  void emit_startle(uint32_t t_ms);
  void analyse_rhythm();
  void step_beat(uint32_t frame);
  void cancel_burst();
  void queue(SoundEvent event);

  uint8_t sensitivity_ = 50;
  uint32_t frames_seen_ = 0;
  float floor_db_ = -60.0f;
  float average_db_ = -120.0f;
  float previous_db_ = -120.0f;
  uint32_t hold_off_until_ms_ = 0;
  bool hold_off_ = false;

  bool burst_ = false;
  uint32_t burst_start_ms_ = 0;
  float burst_peak_db_ = -120.0f;
  float burst_rise_db_ = 0.0f;
  bool burst_long_ = false;

  std::array<Onset, kMaxOnsets> onsets_{};
  int32_t onset_count_ = 0;
  uint8_t last_knock_count_ = 0;

  uint32_t last_startle_ms_ = 0;
  bool startled_ = false;
  uint32_t last_knock_ms_ = 0;
  bool knocked_ = false;
  uint32_t last_heard_ms_ = 0;
  bool heard_ = false;

  std::array<float, kRing> onset_ring_{};
  std::array<uint8_t, kRing> loud_ring_{};
  uint32_t frame_counter_ = 0;

  bool music_ = false;
  int32_t consistent_ = 0;
  int32_t missed_ = 0;
  uint32_t last_lag_ = 0;
  float last_strength_ = 0.0f;
  uint32_t beat_period_ = 0;
  uint32_t beat_phase_ = 0;
  uint32_t last_beat_frame_ = 0;

  uint32_t last_loud_ms_ = 0;
  bool quiet_ = false;

  std::array<SoundEvent, kQueueSize> queue_{};
  int queue_read_ = 0;
  int queue_count_ = 0;
};

}  // namespace vormelind

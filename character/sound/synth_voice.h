#pragma once

#include <cstdint>

#include "character/sound/sound_clip.h"

namespace vormelind {

inline constexpr uint32_t kSampleRate = 16000;
inline constexpr uint32_t kSamplesPerMs = 16;

// Plays one clip at a time into a 16 kHz float buffer, computing every
// sample; no locking of its own (the engine that owns it locks).
class SynthVoice {
 public:
  // Oscillator, vibrato and noise state carry over from the previous clip.
  void load(const SoundClip& clip);
  // Adds up to n samples times gain to out; fewer when the clip ends.
  uint32_t render(float* out, uint32_t n, float gain);
  bool playing() const { return playing_; }
  void stop() { playing_ = false; }

 private:
  void start_note();
  float envelope(const Note& note) const;
  float oscillator_value(const Note& note);
  void advance_phase(float hz);

  SoundClip clip_;
  bool playing_ = false;
  uint8_t note_index_ = 0;
  uint32_t position_ = 0;
  uint32_t length_ = 0;
  float frequency_ = 0.0f;
  float glide_multiplier_ = 1.0f;
  float glide_increment_ = 0.0f;
  float phase_ = 0.0f;
  float vibrato_phase_ = 0.0f;
  uint16_t noise_register_ = 0x7ACE;
  float noise_value_ = 1.0f;
  float crush_value_ = 0.0f;
  uint8_t crush_hold_ = 0;
  float smoothed_ = 0.0f;
};

}  // namespace vormelind

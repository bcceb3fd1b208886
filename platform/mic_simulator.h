#pragma once

#include <cstdint>

#include "core/sound_words.h"
#include "core/xorshift32.h"
#include "platform/frame_ring.h"

namespace sim {

using vormelind::xorshift32;

// Simulated room sounds for the microphone. Every event starts one second
// (16000 samples) after the signal was chosen.
class MicSimulator {
 public:
  static constexpr int kTalkSyllables = 24;

  void set_kind(vormelind::MicSignal kind, uint32_t seed);
  // False, leaving the frame alone, while the signal is off.
  bool next_frame(MicFrame& frame);
  vormelind::MicSignal kind() const { return kind_; }

 private:
  struct Syllable {
    uint32_t start = 0;   // sample
    uint32_t length = 0;  // samples
    float level = 0.0f;   // dB
  };

  float sample_at(uint32_t t, float r, float base) const;
  float talk_at(uint32_t t, float r, float base) const;

  vormelind::MicSignal kind_ = vormelind::MicSignal::Off;
  uint32_t frame_count_ = 0;
  uint32_t rng_ = 1;
  Syllable syllables_[kTalkSyllables];
};

}  // namespace sim

#pragma once

#include <cstdint>

namespace vormelind {

// How a character sounds when it babbles; stored in its definition.
struct BabbleVoice {
  uint16_t base_hz = 0;   // 0 selects the default voice
  uint8_t waveform = 0;   // 0..3; larger plays as square
  uint8_t tempo = 0;      // percent; 0 means 100
  uint8_t variation = 0;  // pitch variation between syllables, percent
  uint8_t vibrato = 0;    // depth = vibrato / 8 percent
  uint8_t trill = 0;      // percent chance of a trill, at most 100

  // All six fields in one value after normalising (see babble_voice.cpp).
  uint64_t packed() const;
};

}  // namespace vormelind

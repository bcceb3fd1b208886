#pragma once

#include <cstdint>

namespace sim {

inline constexpr uint32_t kMicFrameSamples = 256;  // 16 ms at 16 kHz

struct MicFrame {
  int16_t samples[kMicFrameSamples] = {};
  bool speaker_active = false;  // the character's own sound played as it completed
};

}  // namespace sim

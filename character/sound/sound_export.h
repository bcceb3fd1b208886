#pragma once

#include <cstdint>
#include <vector>

#include "character/sound/sound_clip.h"

namespace vormelind {

struct RenderedSound {
  std::vector<int16_t> samples;  // 16 kHz mono, trailing silence removed
  uint32_t clipped = 0;          // samples limited to the 16-bit range
};

inline constexpr uint32_t kMaxRenderedSamples = 160000;  // 10 s

// Plays the clip on an engine of its own (not sound_engine()) at the given
// volume, with every setting on, for at most 10 s.
RenderedSound render_clip(const SoundClip& clip, uint8_t volume);

// Loudest sample in dBFS; -120 for silence.
double peak_dbfs(const std::vector<int16_t>& samples);

}  // namespace vormelind

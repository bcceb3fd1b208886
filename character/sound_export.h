#pragma once

#include <cstdint>
#include <vector>

#include "character/sound_clip.h"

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

// Writes a named sound, or else the text as the character (first built-in
// one for none or an unknown id) says it in the mood, as a WAV file.
// 0 written, 1 the file could not be written, 2 nothing to render.
int render_sound_file(const char* sound, const char* text, const char* character,
                      const char* mood, uint8_t volume, const char* path);

}  // namespace vormelind

#pragma once

#include <cstdint>

namespace vormelind {

// Writes a named sound, or else the text as the character (first built-in
// one for none or an unknown id) says it in the mood, as a WAV file.
// 0 written, 1 the file could not be written, 2 nothing to render.
int render_sound_file(const char* sound, const char* text, const char* character,
                      const char* mood, uint8_t volume, const char* path);

}  // namespace vormelind

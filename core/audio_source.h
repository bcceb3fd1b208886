#pragma once

#include <cstdint>

#include "core/sound_words.h"

namespace vormelind {

// What the platform's audio output needs of the sound engine. The engine
// lives above the platform layer, so the platform reaches it only through
// this interface, handed over by the shell at start-up.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // A clip plays or waits.
  virtual bool busy() const = 0;
  // Writes the next count 16 kHz mono samples; true when a clip was active.
  virtual bool render(int16_t* samples, uint32_t count) = 0;
  virtual bool play_id(SoundId id) = 0;
};

}  // namespace vormelind

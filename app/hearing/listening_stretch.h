#pragma once

#include <cstdint>

#include "core/music_words.h"

namespace vormelind {

// One stretch of listening to music: gaps of up to 45 s still belong to it.
// Gives the animator's music bits (situation set B).
struct ListeningStretch {
  static constexpr uint32_t kGapMs = 45000;
  static constexpr uint32_t kLongMs = 180000;

  bool active = false;
  uint32_t start_ms = 0;
  uint32_t last_seen_ms = 0;
  uint8_t bits = 0;

  uint8_t update(bool playing, bool may_react, Genre genre, uint32_t now_ms);
};

}  // namespace vormelind

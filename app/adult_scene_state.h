#pragma once

#include <cstdint>

namespace vormelind {

// The adult scenes' switches. Cool-downs, the tap run and the repeat
// tracker join this record with the scenes themselves.
struct AdultSceneState {
  bool enabled = false;
  bool locked = false;   // never set by this edition; a set flag acts like off
  uint16_t scenes = 255;  // bit n: scene row n may play
};

}  // namespace vormelind

#pragma once

#include <cstdint>

namespace vormelind {

// How the character comes and goes: the renderer's appear level and glints,
// and what the pose gets, at time t after the start.
enum class AppearMode : int32_t { None = 0, Appearing = 1, Vanishing = 2 };

inline constexpr uint32_t kAppearMs = 560;
inline constexpr uint32_t kVanishMs = 380;

struct AppearStep {
  int32_t level = 8;        // renderer appear level: 0 invisible .. 8 fully shown
  int32_t glint_size = 0;
  int32_t glint_count = 3;
  int32_t lift = 0;         // pixels the pose rises (subtracted from y)
  bool sets_squash = false; // false: the pose keeps its squash
  int32_t squash = 0;
  bool ended = false;       // the animation is over at this time
};

// Mode None gives the resting step (fully shown, nothing changed).
AppearStep appear_step(AppearMode mode, uint32_t t_ms);

}  // namespace vormelind

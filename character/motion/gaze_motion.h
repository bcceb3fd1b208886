#pragma once

#include <cstdint>

namespace vormelind {

// Moves the eyes one pixel per 70 ms toward a target: a glance around or a
// look at a point, held for a while and then back to rest.
struct GazeMotion {
  static constexpr uint32_t kStepMs = 70;
  static constexpr uint32_t kLookHoldMs = 3500;

  int32_t range_x = 0;
  int32_t range_y = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t target_x = 0;
  int32_t target_y = 0;
  uint32_t next_step = 0;
  uint32_t hold_until = 0;
  uint32_t hold_length = 0;  // the hold hold_until was planned with
  bool target_set = false;
  bool glance_on = false;

  void reset(uint32_t now);
  void glance(int32_t gx, int32_t gy, uint32_t hold_ms, uint32_t now);
  void look(int32_t px, int32_t py, int32_t cx, int32_t cy, uint32_t now);
  // True when the eyes moved.
  bool step(uint32_t now);

  bool at_rest() const { return x == 0 && y == 0 && target_x == 0 && target_y == 0; }
};

}  // namespace vormelind

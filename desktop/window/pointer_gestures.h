#pragma once

#include <cstdint>

// What the character window reads from plain pointer movement: a stroke
// (the pointer moved back and forth over the character without a button)
// and whether the character should look at the cursor. Times are ms.
namespace tavik {

class ShakeDetector {
 public:
  static constexpr int32_t kTurnInImagePixels = 6;
  static constexpr uint32_t kTurnWindowMs = 1500;
  static constexpr uint32_t kLockMs = 2000;
  static constexpr int32_t kTurnsPerShake = 3;

  // x: the pointer's window x. True once per shake.
  bool feed(int32_t x, int32_t scale, uint32_t now_ms);
  // The pointer left the window.
  void reset();

  bool active = false;
  int32_t last_x = 0;     // the turning point, or the farthest point so far
  int32_t direction = 0;  // -1 left, 0 none yet, +1 right
  int32_t reversals = 0;
  uint32_t first_reversal_ms = 0;
  uint32_t lock_until_ms = 0;
  bool locked = false;
};

// Follows a cursor that moves nearby for a while, then ignores it for a
// while; one that moves right over the character is always looked at.
class CursorAttention {
 public:
  static constexpr uint32_t kWatchMs = 5000;
  static constexpr uint32_t kPauseMs = 9000;

  bool observe(bool moved, bool near, bool very_near, uint32_t now_ms);

  bool watching = false;
  bool pausing = false;
  uint32_t since_ms = 0;
};

}  // namespace tavik

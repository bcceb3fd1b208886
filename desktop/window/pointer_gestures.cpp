/*
 * Two state machines driven by pointer readings and their times. feed counts quick left-right
 * turns, reports a shake once and then locks itself for a while; observe tells whether a look at
 * the pointer is due, alternating spells of watching with pauses.
 */
#include "desktop/window/pointer_gestures.h"

#include <cstdlib>

#include "core/deadline.h"

namespace tavik {

bool ShakeDetector::feed(int32_t x, int32_t scale, uint32_t now_ms) {
  if (locked) {
    // No move for 2^31 ms would bring an ended lock back.
    if (!vormelind::due_reached(now_ms, lock_until_ms, kLockMs)) return false;
    locked = false;
    active = false;
  }
  if (!active) {
    active = true;
    last_x = x;
    direction = 0;
    reversals = 0;
    return false;
  }
  int32_t d = x - last_x;
  if (d == 0) return false;
  int32_t s = d > 0 ? 1 : -1;
  int32_t turn_px = kTurnInImagePixels * scale;
  // Following the pointer to its furthest point means the next turn is measured from there, not
  // from where the movement began.
  if (s == direction) {
    last_x = x;
    return false;
  }
  if (direction == 0) {
    if (std::abs(d) >= turn_px) {
      direction = s;
      last_x = x;
    }
    return false;
  }
  if (std::abs(d) < turn_px) return false;
  last_x = x;
  direction = s;
  // The window runs from the first turn of a series, not the latest; a turn that comes too late
  // starts a new series.
  if (reversals > 0 && now_ms - first_reversal_ms <= kTurnWindowMs) {
    if (++reversals >= kTurnsPerShake) {
      locked = true;
      lock_until_ms = now_ms + kLockMs;
      active = false;
      return true;
    }
    return false;
  }
  first_reversal_ms = now_ms;
  reversals = 1;
  return false;
}

// A running lock outlasts the reset.
void ShakeDetector::reset() {
  active = false;
  reversals = 0;
}

bool CursorAttention::observe(bool moved, bool near, bool very_near, uint32_t now_ms) {
  // Movement very near gets a look even during a pause, and leaves the state and its clock as they
  // were.
  if (moved && very_near) return true;
  if (pausing) {
    if (now_ms - since_ms < kPauseMs) return false;
    pausing = false;
  }
  if (moved && near) {
    if (!watching) {
      watching = true;
      since_ms = now_ms;
      return true;
    }
    if (now_ms - since_ms <= kWatchMs) return true;
    watching = false;
    pausing = true;
    since_ms = now_ms;
    return false;
  }
  if (watching && now_ms - since_ms > kWatchMs) watching = false;
  return false;
}

}  // namespace tavik

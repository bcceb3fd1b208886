/*
 * Moves the gaze towards a clamped target by at most one unit per axis and step, holds it there,
 * then walks it back to the centre. glance and look only set the target and the hold; step does
 * the moving.
 */
#include "character/motion/gaze_motion.h"

#include <algorithm>
#include <cstdlib>

#include "core/deadline.h"

namespace vormelind {
namespace {

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

// x and y stay as they are, so the gaze walks home instead of jumping.
void GazeMotion::reset(uint32_t now) {
  target_x = 0;
  target_y = 0;
  target_set = false;
  next_step = now;
}

void GazeMotion::glance(int32_t gx, int32_t gy, uint32_t hold_ms, uint32_t now) {
  // A glance may replace another glance but not a look that is still out.
  if (!at_rest() && !glance_on) return;
  target_x = std::clamp(gx, -range_x, range_x);
  target_y = std::clamp(gy, -range_y, range_y);
  target_set = true;
  glance_on = true;
  const int32_t travel = std::max(std::abs(x - target_x), std::abs(y - target_y));
  // Both axes move together, so the longer one sets the travel time, which is added to make
  // hold_ms count from arrival.
  hold_length = hold_ms + kStepMs * static_cast<uint32_t>(travel);
  hold_until = now + hold_length;
}

void GazeMotion::look(int32_t px, int32_t py, int32_t cx, int32_t cy, uint32_t now) {
  const int32_t dx = px - cx;
  const int32_t dy = py - cy;
  int32_t gx = dx / 5;
  int32_t gy = dy / 8;
  // Small offsets still show: dx 4 divides to 0 but becomes 1, while dx 2 stays 0.
  if (gx == 0 && std::abs(dx) > 2) gx = sign(dx);
  if (gy == 0 && std::abs(dy) > 4) gy = sign(dy);
  glance_on = false;
  target_x = std::clamp(gx, -range_x, range_x);
  target_y = std::clamp(gy, -range_y, range_y);
  target_set = true;
  hold_length = kLookHoldMs;
  hold_until = now + hold_length;
}

bool GazeMotion::step(uint32_t now) {
  if (target_set && due_reached(now, hold_until, hold_length)) {
    target_set = false;
    target_x = 0;
    target_y = 0;
  }
  if (x == target_x && y == target_y) {
    // Keeps the deadline current, so a new target starts moving without delay.
    next_step = now;
    if (target_x == 0 && target_y == 0) glance_on = false;
    return false;
  }
  if (!due_reached(now, next_step, kStepMs)) return false;
  next_step = now + kStepMs;
  if (x != target_x) x += sign(target_x - x);
  if (y != target_y) y += sign(target_y - y);
  return true;
}

}  // namespace vormelind

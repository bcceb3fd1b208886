/*
 * Stateless integer arithmetic for easing a shift and timing a beat.
 */
#include "character/view/view_motion.h"

namespace vormelind {

int32_t glide_toward_zero(int32_t v) {
  // The + 1 lets small values arrive: 10 goes to 6, 3, 1, 0.
  const int32_t step = (v < 0 ? -v : v) / 3 + 1;
  if (v > 0) return v > step ? v - step : 0;
  return -v > step ? v + step : 0;
}

int32_t beat_phase(int32_t elapsed_ms, int32_t period_ms) {
  if (elapsed_ms < period_ms / 3) return 0;
  if (elapsed_ms < period_ms * 3 / 2) return 1;
  return 2;
}

}  // namespace vormelind

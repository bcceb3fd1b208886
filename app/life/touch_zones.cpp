/*
 * Turns tap times into a reaction level through a count that drains with time, and finds the touch
 * zone under a pixel.
 */
#include "app/life/touch_zones.h"

namespace vormelind {

uint8_t count_taps(TapCounter& counter, uint32_t now_ms) {
  const uint32_t drained = (now_ms - counter.last_ms) / TapCounter::kDrainMs;
  counter.last_ms = now_ms;
  if (counter.count <= 0 || static_cast<uint32_t>(counter.count) <= drained) {
    counter.count = 1;
    return 0;
  }
  // A count of 3 tapped again after 3000 ms drains by 1: 3 - 1 + 1 = 3, which returns 1.
  const int32_t n = counter.count - static_cast<int32_t>(drained) + 1;
  if (n > TapCounter::kMaxCount) {
    counter.count = TapCounter::kMaxCount;
    return 2;
  }
  counter.count = n;
  if (n <= 2) return 0;
  return n == 3 ? 1 : 2;
}

int touch_zone_at(std::span<const TouchZone> zones, int32_t x, int32_t y) {
  for (size_t i = 0; i < zones.size(); ++i) {
    const TouchZone& zone = zones[i];
    if (x >= zone.x && x < zone.x + zone.w && y >= zone.y && y < zone.y + zone.h) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace vormelind

#pragma once

#include <cstdint>

namespace sim {

// Where millis() stands on the system's monotonic clock (CLOCK_MONOTONIC):
// the reading in ns at which it read 0, so that a stamp taken by another
// process converts to millis() as (stamp - origin) / 1000000. -1 while the
// test clock is stopped, when millis() follows no clock.
int64_t millis_origin_ns();

}  // namespace sim

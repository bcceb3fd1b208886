#pragma once

#include <cstdint>

namespace vormelind {

// When the character may fall asleep, and whether it sleeps. The stepping
// of sleep joins this record with the sleep behaviour.
struct SleepController {
  bool enabled = true;
  uint16_t day_min = 30;    // idle minutes before sleep by day
  uint16_t night_min = 5;   // and within the quiet hours
  uint32_t last_activity_ms = 0;
  bool asleep = false;
};

}  // namespace vormelind

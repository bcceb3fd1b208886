#pragma once

#include <cstdint>

namespace vormelind {

// A wall-clock reading in the user's time zone.
struct LocalTime {
  int32_t year = 0;     // full year, e.g. 2026
  int32_t month = 0;    // 1..12
  int32_t day = 0;      // 1..31
  int32_t weekday = 0;  // 0..6, 0 = Sunday
  int32_t hour = 0;     // 0..23
  int32_t minute = 0;   // 0..59
  int32_t second = 0;   // 0..59
};

}  // namespace vormelind

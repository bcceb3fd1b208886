#pragma once

#include "core/civil_date.h"
#include "core/local_time.h"

namespace vormelind::testing {

// The local time on calendar day `day` (days since 1970-01-01).
inline LocalTime local_time_on(int32_t day, int32_t hour, int32_t minute) {
  LocalTime t;
  civil_from_days(day, t.year, t.month, t.day);
  t.weekday = ((day % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
  t.hour = hour;
  t.minute = minute;
  return t;
}

}  // namespace vormelind::testing

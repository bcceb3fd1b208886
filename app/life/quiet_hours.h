#pragma once

#include <cstdint>

namespace vormelind {

// The quiet hours are [start, end) in whole hours, wrapping past midnight
// when start > end and empty when start == end. An unknown hour (-1) is
// never quiet.
constexpr bool in_quiet_hours(int hour, uint8_t start, uint8_t end) {
  if (hour < 0 || start == end) return false;
  if (start < end) return hour >= start && hour < end;
  return hour >= start || hour < end;
}

}  // namespace vormelind

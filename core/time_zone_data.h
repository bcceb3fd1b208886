#pragma once

#include <cstddef>

#include "core/time_zone_table.h"

// The compiled-in zone data behind the look-ups of time_zone_table.h.
namespace vormelind::zone_data {

struct NamePair {
  const char* from;
  const char* to;
};

inline constexpr size_t kZoneCount = 71;
inline constexpr size_t kOldNameCount = 8;
inline constexpr size_t kPreferredCount = 6;
inline constexpr size_t kWindowsNameCount = 8;

extern const TimeZoneEntry kZones[kZoneCount];
// Old IANA name to current name.
extern const NamePair kOldNames[kOldNameCount];
// The zone named for a rule that several zones share, in order of preference.
extern const char* const kPreferredZones[kPreferredCount];
// Windows zone name (as found in iCalendar files) to POSIX rule.
extern const NamePair kWindowsNames[kWindowsNameCount];

}  // namespace vormelind::zone_data

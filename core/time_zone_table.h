#pragma once

#include <cstddef>

#include "core/tz_rule.h"

namespace vormelind {

// One zone offered to the user: IANA name and its POSIX rule.
struct TimeZoneEntry {
  const char* name;
  const char* rule;
};

// All look-ups return static strings or null and never allocate.

// The first of the rows, sorted by name in byte order; count gets the number
// of rows when given.
const TimeZoneEntry* time_zone_table(size_t* count);

// The row of an IANA name or of an old name such as "Asia/Calcutta".
const TimeZoneEntry* find_time_zone(const char* name);
const char* canonical_zone_name(const char* name);
const char* posix_tz_for_zone(const char* name);
// A zone whose rule is exactly this text, the usual one when several share it.
const char* zone_for_posix_tz(const char* rule);

// The rule of an iCalendar TZID: an IANA name, one behind a prefix such as
// "/citadel.org/.../Europe/Berlin", or a Windows zone name. rule is left
// alone on failure.
bool resolve_time_zone(const char* id, TzRule& rule);

}  // namespace vormelind

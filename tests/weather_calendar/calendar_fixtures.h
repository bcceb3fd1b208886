/*
 * Builds zone rules, instants and events for the calendar tests, so that a test can state its
 * times as local wall-clock time. A rule is made first and then passed to the helpers that convert
 * local time to UTC.
 */
#pragma once

#include <string>

#include "core/civil_date.h"
#include "core/tz_rule.h"
#include "weather_calendar/calendar_event.h"

namespace vormelind::testing {

inline TzRule cet_rule() {
  TzRule rule;
  // The POSIX sign is reversed: -1 means one hour east of Greenwich.
  parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", rule);
  return rule;
}

inline TzRule fixed_rule(int32_t offset_s) {
  TzRule rule;
  // With equal offsets it makes no difference whether summer time applies.
  rule.std_offset_s = offset_s;
  rule.dst_offset_s = offset_s;
  return rule;
}

// UTC second of a local wall-clock time under the rule.
inline int64_t local_instant(const TzRule& rule, int32_t year, int32_t month, int32_t day,
                             int32_t hour = 0, int32_t minute = 0, int32_t second = 0) {
  // The 64-bit product matters from January 2038 on, when days * 86400 exceeds 32 bits.
  const int64_t local = int64_t{days_from_civil(year, month, day)} * 86400 + hour * 3600 +
                        minute * 60 + second;
  return rule.local_to_utc(local);
}

inline CalendarEvent timed_event(std::string title, int64_t start, int64_t end,
                                 uint8_t calendar = 0) {
  CalendarEvent e;
  e.title = std::move(title);
  e.start = start;
  e.end = end;
  e.calendar = calendar;
  return e;
}

inline CalendarEvent all_day_event(std::string title, const TzRule& rule, int32_t start_day,
                                   int32_t end_day) {
  CalendarEvent e;
  e.title = std::move(title);
  e.all_day = true;
  e.start_day = start_day;
  e.end_day = end_day;
  // The instants are the local midnights of both days, and end_day is exclusive.
  e.start = rule.local_to_utc(int64_t{start_day} * 86400);
  e.end = rule.local_to_utc(int64_t{end_day} * 86400);
  return e;
}

}  // namespace vormelind::testing

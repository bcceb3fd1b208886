#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tz_rule.h"

namespace vormelind {

inline constexpr size_t kMaxEventTitleBytes = 80;
inline constexpr int64_t kSecondsPerDay = 86400;

// One appointment, whatever its source. All-day events count whole local
// days (end exclusive); timed events keep both day numbers at 0.
struct CalendarEvent {
  int64_t start = 0;  // UTC seconds; all-day: the local midnight of start_day
  int64_t end = 0;    // UTC seconds; all-day: the local midnight of end_day
  int32_t start_day = 0;
  int32_t end_day = 0;
  bool all_day = false;
  uint8_t calendar = 0;  // source calendar index, 0 for the iCalendar source
  std::string title;     // cleaned, at most kMaxEventTitleBytes

  struct DaySpan {
    int32_t first = 0;
    int32_t last = 0;
  };
  // The first and last local day the event touches.
  DaySpan day_span(const TzRule& rule) const;

  // FNV-1a over title, start key and all-day flag: stays the same when a
  // calendar is fetched again, changes when the title or start moves.
  uint32_t hash() const;
};

// 32-bit FNV-1a.
inline constexpr uint32_t kFnvOffsetBasis = 2166136261u;
inline constexpr uint32_t kFnvPrime = 16777619u;
inline uint32_t fnv1a_step(uint32_t h, uint8_t byte) { return (h ^ byte) * kFnvPrime; }
uint32_t fnv1a_32(std::string_view bytes, uint32_t h = kFnvOffsetBasis);

// Division toward minus infinity.
int64_t floor_divide(int64_t a, int64_t b);
// Local day number of a UTC instant under the rule.
int32_t local_day(int64_t utc, const TzRule& rule);
// 0 = Sunday; day 0 (1970-01-01) was a Thursday.
int32_t weekday_of_day(int64_t day);

// The one order of every event list: first local day, all-day before timed,
// start, title bytes, calendar index.
bool compare_events(const CalendarEvent& first, const CalendarEvent& second, const TzRule& rule);
void sort_events(std::vector<CalendarEvent>& events, const TzRule& rule);

// Fingerprint of a whole list, so that an unchanged refetch is not published.
uint32_t hash_events(const std::vector<CalendarEvent>& events);

// A title as the character can show and say it: white space folded, common
// typographic marks mapped to what the fonts hold, everything else dropped,
// cut to kMaxEventTitleBytes.
std::string clean_event_text(std::string_view text);

// "2026-12-01T23:00:00Z" of a UTC second.
std::string ha_calendar_time(int64_t utc);

// "calendar." and 1..87 bytes of a-z, 0-9 and '_'.
bool is_calendar_entity(std::string_view id);

}  // namespace vormelind

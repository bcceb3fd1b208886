#pragma once

#include <cstdint>

namespace vormelind {

// One daylight-saving change in the POSIX month.week.weekday form.
struct TzTransition {
  uint8_t month = 3;    // 1..12
  uint8_t week = 5;     // 1..5, 5 is the month's last such weekday
  uint8_t weekday = 0;  // 0..6, 0 = Sunday
  int32_t time_s = 7200;  // local time of day; may be negative or pass 24:00
};

// A parsed POSIX TZ string such as "CET-1CEST,M3.5.0,M10.5.0/3". Offsets are
// seconds east of UTC, the opposite sign of the TZ string.
struct TzRule {
  int32_t std_offset_s = 0;
  int32_t dst_offset_s = 0;
  bool has_dst = false;
  TzTransition start;  // in local standard time
  TzTransition end;    // in local daylight time

  int32_t offset_at(int64_t utc) const;
  // From the transitions alone, whether or not has_dst is set.
  int32_t rule_offset_at(int64_t utc) const;
  // Local wall-clock seconds to UTC: a repeated local time gives the earlier
  // instant, a skipped one the later (02:30 in the spring gap is 03:30).
  int64_t local_to_utc(int64_t local) const;
};

// Writes rule only on success.
bool parse_posix_tz(const char* text, TzRule& rule);

// The pieces; each moves the cursor past what it read on success and leaves
// it alone on failure.
bool parse_tz_name(const char*& cursor);
// Hours up to 167 either way, for a zone's offset as for a change's time.
bool parse_tz_offset(const char*& cursor, int32_t& seconds);
bool parse_tz_date(const char*& cursor, TzTransition& transition);

// UTC second at which a rule stated in local time with offset_s fires.
int64_t transition_time(int32_t year, int32_t month, int32_t week, int32_t weekday,
                        int32_t time_s, int32_t offset_s);

}  // namespace vormelind

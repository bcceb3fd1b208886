/*
 * Parses POSIX TZ text into a TzRule and converts between UTC and local time with it. Each parsing
 * piece reads with its own copy of the cursor and commits it at the end, so parse_posix_tz can
 * chain them and stop at the first failure. transition_time turns a month.week.weekday change into
 * a UTC second; rule_offset_at compares an instant with the two changes of its year, and
 * local_to_utc tries both offsets through rule_offset_at.
 */
#include "core/tz_rule.h"

#include <algorithm>
#include <limits>

#include "core/civil_date.h"

namespace vormelind {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int32_t kDefaultDstShiftS = 3600;
// An offset or a change's time of day stays below a week.
constexpr int32_t kMaxOffsetHours = 167;
// Caps a run of digits so that a long one cannot overflow; anything this
// large fails the range checks anyway.
constexpr int32_t kDigitRunCap = 1000000;

// Used when the text names a daylight zone but gives no dates, as in "EST5EDT": second Sunday of
// March and first Sunday of November, both at 02:00 local time.
constexpr TzTransition kUsStart{3, 2, 0, 7200};
constexpr TzTransition kUsEnd{11, 1, 0, 7200};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One or more digits.
bool read_number(const char*& p, int32_t& value) {
  if (!is_digit(*p)) return false;
  int32_t v = 0;
  while (is_digit(*p)) {
    v = std::min(v * 10 + (*p - '0'), kDigitRunCap);
    ++p;
  }
  value = v;
  return true;
}

// Plain division rounds toward zero, which would put the second before 1970 on day 0. Rounding
// down gives floor_div(-1, 86400) = -1, the day before.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

}  // namespace

bool parse_tz_name(const char*& cursor) {
  const char* p = cursor;
  if (*p == '<') {
    while (*p != '\0' && *p != '>') ++p;
    if (*p != '>') return false;
    cursor = p + 1;
    return true;
  }
  while (is_letter(*p)) ++p;
  if (p - cursor < 3) return false;
  cursor = p;
  return true;
}

bool parse_tz_offset(const char*& cursor, int32_t& seconds) {
  const char* p = cursor;
  int32_t sign = 1;
  if (*p == '+' || *p == '-') {
    if (*p == '-') sign = -1;
    ++p;
  }
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t secs = 0;
  if (!read_number(p, hours) || hours > kMaxOffsetHours) return false;
  if (*p == ':') {
    ++p;
    if (!read_number(p, minutes) || minutes >= 60) return false;
    if (*p == ':') {
      ++p;
      if (!read_number(p, secs) || secs >= 60) return false;
    }
  }
  // The sign covers minutes and seconds too: "-3:30" gives -(10800 + 1800) = -12600.
  seconds = sign * (hours * 3600 + minutes * 60 + secs);
  cursor = p;
  return true;
}

bool parse_tz_date(const char*& cursor, TzTransition& transition) {
  const char* p = cursor;
  int32_t month = 0;
  int32_t week = 0;
  int32_t weekday = 0;
  // p may step past the terminator here, but only on a mismatch, which returns at once without
  // reading further.
  if (*p++ != 'M') return false;
  if (!read_number(p, month) || month < 1 || month > 12) return false;
  if (*p++ != '.') return false;
  if (!read_number(p, week) || week < 1 || week > 5) return false;
  if (*p++ != '.') return false;
  if (!read_number(p, weekday) || weekday > 6) return false;
  int32_t time_s = 7200;
  if (*p == '/') {
    ++p;
    if (!parse_tz_offset(p, time_s)) return false;
  }
  transition = TzTransition{static_cast<uint8_t>(month), static_cast<uint8_t>(week),
                            static_cast<uint8_t>(weekday), time_s};
  cursor = p;
  return true;
}

bool parse_posix_tz(const char* text, TzRule& rule) {
  if (text == nullptr || *text == '\0' || *text == ':') return false;
  const char* p = text;
  TzRule parsed;
  int32_t offset = 0;
  if (!parse_tz_name(p) || !parse_tz_offset(p, offset)) return false;
  // POSIX counts hours west of UTC as positive: "CET-1" reads as -3600 and is stored as +3600.
  parsed.std_offset_s = -offset;
  if (*p == '\0') {
    rule = parsed;
    return true;
  }
  if (!parse_tz_name(p)) return false;
  parsed.has_dst = true;
  // One hour ahead of standard time unless an offset of its own follows the daylight name.
  parsed.dst_offset_s = parsed.std_offset_s + kDefaultDstShiftS;
  parsed.start = kUsStart;
  parsed.end = kUsEnd;
  if (*p != ',' && *p != '\0') {
    if (!parse_tz_offset(p, offset)) return false;
    parsed.dst_offset_s = -offset;
  }
  if (*p == ',') {
    ++p;
    if (!parse_tz_date(p, parsed.start) || *p++ != ',') return false;
    if (!parse_tz_date(p, parsed.end)) return false;
  }
  // Text left over after a complete rule rejects the whole string, and rule keeps its old value.
  if (*p != '\0') return false;
  rule = parsed;
  return true;
}

int64_t transition_time(int32_t year, int32_t month, int32_t week, int32_t weekday,
                        int32_t time_s, int32_t offset_s) {
  const int64_t first = days_from_civil64(year, month, 1);
  const int64_t first_weekday = floor_mod(floor_mod(first, 7) + 4, 7);  // day 0 was a Thursday
  // First matching weekday of the month. October 2024 begins on a Tuesday (2), so for Sunday (0)
  // this adds (0 - 2 + 7) mod 7 = 5 days and lands on the 6th.
  int64_t day = first + floor_mod(weekday - first_weekday + 7, 7);
  if (week >= 5) {
    // Week 5 means the last one: go four weeks on, then back into the month. From October 6th this
    // reaches November 3rd and returns to October 27th.
    day += 28;
    const int64_t month_end = first + days_in_month(year, month);
    while (day >= month_end) day -= 7;
  } else if (week > 1) {
    day += (week - 1) * 7;
  }
  return day * kSecondsPerDay + time_s - offset_s;
}

int32_t TzRule::offset_at(int64_t utc) const {
  return has_dst ? rule_offset_at(utc) : std_offset_s;
}

int32_t TzRule::rule_offset_at(int64_t utc) const {
  // Far-off instants are pinned to the range of 32-bit day numbers.
  constexpr int64_t kLimitS = std::numeric_limits<int32_t>::max() * kSecondsPerDay / 2;
  // The year has to come from local time, since the changes are stated for local years and UTC may
  // still be in the neighbouring one.
  const int64_t local_std = std::clamp(utc, -kLimitS, kLimitS) + std_offset_s;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  civil_from_days(static_cast<int32_t>(floor_div(local_std, kSecondsPerDay)), year, month, day);
  const int64_t s = transition_time(year, start.month, start.week, start.weekday, start.time_s,
                                    std_offset_s);
  const int64_t e = transition_time(year, end.month, end.week, end.weekday, end.time_s,
                                    dst_offset_s);
  // With the start before the end, daylight time lies between them. Otherwise it runs across New
  // Year, as in the southern hemisphere, and standard time is the stretch between.
  if (s < e) return (utc >= s && utc < e) ? dst_offset_s : std_offset_s;
  return (utc >= e && utc < s) ? std_offset_s : dst_offset_s;
}

int64_t TzRule::local_to_utc(int64_t local) const {
  if (!has_dst) return local - std_offset_s;
  // Each offset is tried and counts only if it is in force at the instant it yields. With
  // CET/CEST, 02:30 on the autumn change day passes both tests and becomes 00:30 UTC; in the
  // spring gap it passes neither and becomes 01:30 UTC.
  const bool as_std = rule_offset_at(local - std_offset_s) == std_offset_s;
  const bool as_dst = rule_offset_at(local - dst_offset_s) == dst_offset_s;
  if (as_std && as_dst) return local - std::max(std_offset_s, dst_offset_s);
  if (as_dst) return local - dst_offset_s;
  if (as_std) return local - std_offset_s;
  return local - std::min(std_offset_s, dst_offset_s);
}

}  // namespace vormelind

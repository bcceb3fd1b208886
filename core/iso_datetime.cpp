/*
 * Parses an ISO date or date-time strictly, from left to right: date, time of day, then zone. Each
 * step checks its characters before the next one looks further, so a short text fails at its
 * terminator. The caller's outputs are written only on success.
 */
#include "core/iso_datetime.h"

#include "core/civil_date.h"

namespace vormelind {
namespace {

constexpr int32_t kMinYear = 1900;
constexpr int32_t kMaxYear = 2200;
constexpr int32_t kMaxHour = 24;  // 24:00 is the next day's midnight
constexpr int32_t kMaxSecond = 60;  // a leap second is taken as it comes
constexpr int32_t kMaxZoneHours = 14;
// Nine digits reach at most 999999999, which fits in int32_t, while ten might overflow.
constexpr int kMaxDigits = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD" at the start of text.
bool read_date(const char* text, int32_t& days) {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  if (!parse_digits(text, 4, year) || year < kMinYear || year > kMaxYear) return false;
  if (text[4] != '-' || !parse_digits(text + 5, 2, month) || month < 1 || month > 12) return false;
  if (text[7] != '-' || !parse_digits(text + 8, 2, day)) return false;
  // Needs the checked year and month, because the last day depends on both.
  if (day < 1 || day > days_in_month(year, month)) return false;
  days = days_from_civil(year, month, day);
  return true;
}

// "hh:mm[:ss][.fff]" from p; p is left after what was read.
bool read_time_of_day(const char*& p, int32_t& seconds) {
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  if (!parse_digits(p, 2, hour) || p[2] != ':' || !parse_digits(p + 3, 2, minute)) return false;
  p += 5;
  if (*p == ':') {
    if (!parse_digits(p + 1, 2, second)) return false;
    p += 3;
  }
  if (*p == '.' || *p == ',') {
    // Fraction digits are skipped, so the time is cut to whole seconds and not rounded.
    ++p;
    while (is_digit(*p)) ++p;
  }
  if (hour > kMaxHour || minute > 59 || second > kMaxSecond) return false;
  seconds = hour * 3600 + minute * 60 + second;
  return true;
}

// "+hh", "+hh:", "+hhmm" or "+hh:mm" up to the end of the text.
bool read_zone_offset(const char* p, int32_t& offset_s) {
  const int32_t sign = *p == '-' ? -1 : 1;
  int32_t hours = 0;
  int32_t minutes = 0;
  if (!parse_digits(p + 1, 2, hours)) return false;
  p += 3;
  if (*p == ':') ++p;
  if (*p != '\0') {
    if (!parse_digits(p, 2, minutes) || p[2] != '\0') return false;
  }
  if (hours > kMaxZoneHours || minutes > 59) return false;
  offset_s = sign * (hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

bool parse_digits(const char* text, int n, int32_t& value) {
  if (text == nullptr || n < 1 || n > kMaxDigits) return false;
  int32_t v = 0;
  for (int i = 0; i < n; ++i) {
    if (!is_digit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = v;
  return true;
}

bool parse_iso_datetime(const char* text, const TzRule& tz_rule, int64_t& value, bool* all_day) {
  if (text == nullptr) return false;
  int32_t days = 0;
  if (!read_date(text, days)) return false;
  if (text[10] == '\0') {
    // A plain date yields a day number, not seconds, so all_day tells the caller which unit value
    // has.
    value = days;
    if (all_day != nullptr) *all_day = true;
    return true;
  }
  if (text[10] != 'T' && text[10] != ' ') return false;
  const char* p = text + 11;
  int32_t seconds = 0;
  if (!read_time_of_day(p, seconds)) return false;
  int64_t t = int64_t{days} * 86400 + seconds;
  if ((*p == 'Z' || *p == 'z') && p[1] == '\0') {
    // already UTC
  } else if (*p == '+' || *p == '-') {
    int32_t offset_s = 0;
    if (!read_zone_offset(p, offset_s)) return false;
    // Local time is ahead of UTC for a positive offset, hence the subtraction: 01:30+02:00 is 5400
    // - 7200 = -1800, or 23:30 on the day before.
    t -= offset_s;
  } else if (*p == '\0') {
    // Without a zone the text is local time, and the given rule converts it.
    t = tz_rule.local_to_utc(t);
  } else {
    return false;
  }
  value = t;
  if (all_day != nullptr) *all_day = false;
  return true;
}

}  // namespace vormelind

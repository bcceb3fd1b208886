/*
 * Turns two fixed text forms of a time into UTC seconds. Both parsers split the text with sscanf,
 * check the field count and the zone, test the ranges and then share one conversion, writing the
 * output last.
 */
#include "weather_calendar/forecast_times.h"

#include <cstdio>
#include <cstring>

#include "core/civil_date.h"

namespace vormelind {
namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int month_from_name(const char* name) {
  for (int i = 0; i < 12; ++i) {
    if (std::strcmp(name, kMonthNames[i]) == 0) return i + 1;
  }
  // Zero is no month, so fields_in_range turns an unknown name away.
  return 0;
}

bool fields_in_range(int month, int day, int hour, int minute, int second) {
  // Second 60 lets a leap second through; it comes out as second 0 of the next minute.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 &&
         minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
}

int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
  // For 08:12:31 the part within the day is 28800 + 720 + 31 = 29551.
  return days_from_civil64(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

bool parse_http_date(const char* text, int64_t& out) {
  if (text == nullptr) return false;
  char weekday[4] = {}, month_name[4] = {}, zone[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Field widths keep every number far from overflow.
  const int read = std::sscanf(text, "%3s, %2d %3s %4d %2d:%2d:%2d %3s", weekday, &day, month_name,
                               &year, &hour, &minute, &second, zone);
  // Eight means that every conversion matched, so no field still holds its starting value.
  if (read != 8 || std::strcmp(zone, "GMT") != 0) return false;
  const int month = month_from_name(month_name);
  if (!fields_in_range(month, day, hour, minute, second)) return false;
  out = utc_seconds(year, month, day, hour, minute, second);
  return true;
}

bool parse_iso_time(const char* text, int64_t& out) {
  if (text == nullptr) return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char zone = 0;
  const int read = std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour,
                               &minute, &second, &zone);
  // Seven counts the zone letter, so a text without one fails here.
  if (read != 7 || zone != 'Z') return false;
  if (!fields_in_range(month, day, hour, minute, second)) return false;
  out = utc_seconds(year, month, day, hour, minute, second);
  return true;
}

}  // namespace vormelind

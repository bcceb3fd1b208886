/*
 * Converts between calendar dates and day numbers in integer arithmetic, and derives the journal's
 * day, weekday and minute from a local time. The two conversions are inverses for valid dates and
 * work in 400-year eras whose years start in March. The three journal functions share one start
 * hour, so they turn over at the same moment and must change together.
 */
#include "core/civil_date.h"

namespace vormelind {
namespace {

constexpr int64_t kDaysPerEra = 146097;       // 400 Gregorian years
constexpr int64_t kDaysFrom0000March = 719468;  // 0000-03-01 .. 1970-01-01
constexpr int32_t kMinutesPerDay = 1440;

constexpr const char* kWeekdaysDe[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                        "Donnerstag", "Freitag", "Samstag"};
constexpr const char* kWeekdaysEn[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
constexpr const char* kWeekdaysShortDe[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
constexpr const char* kWeekdaysShortEn[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthsDe[12] = {"Januar", "Februar", "März", "April",
                                       "Mai",    "Juni",    "Juli",     "August",
                                       "September", "Oktober", "November", "Dezember"};
constexpr const char* kMonthsEn[12] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};

// Rounds down where C++ division rounds toward zero: -1 / 400 gives -1 instead of 0, so dates
// before the first era land in the right one.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool is_leap_year(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

// Howard Hinnant's era algorithm: the year is taken to begin on 1 March so
// that the leap day falls at its end.
int64_t days_from_civil64(int64_t year, int32_t month, int32_t day) {
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = month <= 2 ? month + 9 : month - 3;
  // The term (153 * mp + 2) / 5 counts the days before month mp, with March as 0: 0 for March, 31
  // for April, 61 for May.
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * kDaysPerEra + doe - kDaysFrom0000March;
}

int32_t days_from_civil(int32_t year, int32_t month, int32_t day) {
  return static_cast<int32_t>(days_from_civil64(year, month, day));
}

void civil_from_days(int32_t days, int32_t& year, int32_t& month, int32_t& day) {
  const int64_t z = int64_t{days} + kDaysFrom0000March;
  const int64_t era = floor_div(z, kDaysPerEra);
  const int64_t doe = z - era * kDaysPerEra;
  // Takes out the leap days before dividing by 365. On an era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399; plain division would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so their calendar year is one higher.
  year = static_cast<int32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int32_t days_in_month(int32_t year, int32_t month) {
  static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 30;
  if (month == 2 && is_leap_year(year)) return 29;
  return kLengths[month - 1];
}

int32_t journal_day_index(const LocalTime& time) {
  const int32_t days = days_from_civil(time.year, time.month, time.day);
  // At 02:30 on 1 January this gives the number of 31 December.
  return time.hour < kJournalDayStartHour ? days - 1 : days;
}

int32_t journal_weekday(const LocalTime& time) {
  // Adding 6 steps back one day without going negative: Sunday, 0, becomes Saturday, 6.
  return time.hour < kJournalDayStartHour ? (time.weekday + 6) % 7 : time.weekday;
}

int32_t journal_minute_of_day(const LocalTime& time) {
  // The two added days keep the left side of % positive: 03:59 is -1 + 2880 = 2879, giving 1439,
  // and 04:00 gives 0.
  return ((time.hour - kJournalDayStartHour) * 60 + time.minute + 2 * kMinutesPerDay) %
         kMinutesPerDay;
}

const char* weekday_name(int32_t weekday, bool german) {
  if (weekday < 0 || weekday > 6) weekday = 0;
  return german ? kWeekdaysDe[weekday] : kWeekdaysEn[weekday];
}

const char* weekday_short_name(int32_t weekday, bool german) {
  if (weekday < 0 || weekday > 6) weekday = 0;
  return german ? kWeekdaysShortDe[weekday] : kWeekdaysShortEn[weekday];
}

const char* month_name(int32_t month, bool german) {
  if (month < 1 || month > 12) month = 1;
  return german ? kMonthsDe[month - 1] : kMonthsEn[month - 1];
}

}  // namespace vormelind

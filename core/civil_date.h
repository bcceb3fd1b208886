#pragma once

#include <cstdint>

#include "core/local_time.h"

// Day numbers count days since 1970-01-01 in the proleptic Gregorian
// calendar (1969-12-31 is -1); instants are seconds since 1970 in UTC.
namespace vormelind {

// No validation: a day past the month's end counts on into the next month.
int32_t days_from_civil(int32_t year, int32_t month, int32_t day);
int64_t days_from_civil64(int64_t year, int32_t month, int32_t day);

void civil_from_days(int32_t days, int32_t& year, int32_t& month, int32_t& day);

// 28..31; a month outside 1..12 gives 30.
int32_t days_in_month(int32_t year, int32_t month);

// The journal's day starts at 04:00 local time, so a late night still
// belongs to the day before.
inline constexpr int32_t kJournalDayStartHour = 4;
int32_t journal_day_index(const LocalTime& time);
int32_t journal_weekday(const LocalTime& time);
int32_t journal_minute_of_day(const LocalTime& time);

// Full names; a weekday outside 0..6 (0 Sunday) counts as Sunday, a month
// outside 1..12 as January.
const char* weekday_name(int32_t weekday, bool german);
// "Sun" .. "Sat", "So" .. "Sa".
const char* weekday_short_name(int32_t weekday, bool german);
const char* month_name(int32_t month, bool german);

}  // namespace vormelind

#pragma once

#include <cstdint>

#include "core/tz_rule.h"

namespace vormelind {

// Reads exactly n ASCII digits (n in 1..9) as a decimal number; value is
// left alone when any of them is not a digit. Nothing after them is read.
bool parse_digits(const char* text, int n, int32_t& value);

// ISO 8601 date ("2024-03-10": value is the day number, all_day true) or
// date-time ("2024-03-10T10:00:00Z": value is UTC seconds). A date-time
// without a zone designator is local time under tz_rule. all_day may be null.
bool parse_iso_datetime(const char* text, const TzRule& tz_rule, int64_t& value, bool* all_day);

}  // namespace vormelind

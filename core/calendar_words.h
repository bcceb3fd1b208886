#pragma once

#include <cstdint>

// The calendar service's status and where its events come from.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class CalendarStatus : uint8_t { Off, NotConfigured, Loading, Ok, Stale, Error, Simulated };
enum class CalendarSourceKind : uint8_t { HomeAssistant, Ical };

// Never null; a value outside the enumeration gives its fallback word.
const char* calendar_status_name(CalendarStatus v);
const char* calendar_source_name(CalendarSourceKind v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_calendar_source(const char* word, CalendarSourceKind* out);

}  // namespace vormelind

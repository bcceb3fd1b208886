#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The values of an iCalendar document as the calendar parser reads them:
// DATE and DATE-TIME values, recurrence rules, and the small text helpers
// of the line format. Plain data and pure functions.
namespace vormelind {

inline constexpr int32_t kMinIcsYear = 1900;
inline constexpr int32_t kMaxIcsYear = 2200;
// Outlook and Exchange start their zone definitions in 1601.
inline constexpr int32_t kMinZonePartYear = 1601;

enum class IcsTimeKind : uint8_t { Date, Floating, Utc, Zoned };

// One DATE or DATE-TIME value, not yet placed in time.
struct IcsTime {
  int32_t day = 0;   // days since 1970-01-01
  int32_t secs = 0;  // second of that day; up to 89999 for an hour of 24
  IcsTimeKind kind = IcsTimeKind::Floating;
  int8_t zone = -1;  // index into the parser's TZID list for zoned values
  bool set = false;

  int64_t nominal() const { return int64_t{day} * 86400 + secs; }
};

enum class RecurrenceFreq : uint8_t { None, Daily, Weekly, Monthly, Yearly };

struct WeekdayEntry {
  int8_t ordinal = 0;  // -5..5, 0 = every such weekday
  uint8_t weekday = 0; // 0 = Sunday
};

inline constexpr size_t kMaxByDay = 14;
inline constexpr size_t kMaxByMonthDay = 31;

struct RecurrenceRule {
  RecurrenceFreq freq = RecurrenceFreq::None;
  uint16_t interval = 1;
  int32_t count = 0;  // 0: no COUNT
  IcsTime until;      // not set without UNTIL
  uint8_t wkst = 1;   // Monday
  std::array<WeekdayEntry, kMaxByDay> byday{};
  uint8_t byday_count = 0;
  std::array<int8_t, kMaxByMonthDay> bymonthday{};
  uint8_t bymonthday_count = 0;
  uint16_t bymonth = 0;  // bit m for month m
  bool unsupported = false;
};

enum class ComponentKind : uint8_t {
  Vcalendar = 1, Vevent, Vtimezone, Standard, Daylight, Valarm, Other
};

// TZID to an index of the parser's TZID list, -1 when it cannot be listed.
using ZoneResolver = std::function<int8_t(const std::string&)>;

std::string to_upper(std::string_view text);
// The pieces between delimiters; empty pieces are dropped, none is trimmed.
std::vector<std::string_view> split_list(std::string_view text, char delimiter);
// The value of the first ";NAME=value" parameter whose upper-cased name is
// `name`; a quoted value loses its quotes. Empty when absent.
std::string_view param_value(std::string_view params, std::string_view name);
// iCalendar text escapes; "\n" becomes a space, since titles are one line.
std::string unescape_text(std::string_view text);
ComponentKind component_kind(std::string_view upper_name);

// Writes out only on success. A TZID parameter is handed to the resolver
// (not called when empty): a listed zone makes the value zoned, else it is
// floating.
bool parse_ics_time(std::string_view value, std::string_view params, IcsTime& out,
                    const ZoneResolver& resolver, int32_t min_year = kMinIcsYear);

// Never fails: a rule with a part this calendar cannot follow is marked
// unsupported and has frequency none; malformed numbers are ignored.
void parse_rrule(std::string_view value, RecurrenceRule& out);

// "P1W", "PT1H30M", "+P1DT"; false for anything else (negative ones too).
bool parse_ics_duration(std::string_view value, int64_t& seconds);
// "+0200", "-0530", "+013015": seconds east of UTC.
bool parse_utc_offset(std::string_view value, int32_t& seconds);

}  // namespace vormelind

/*
 * Turns the raw text of iCalendar properties into plain values: times, recurrence rules,
 * durations, UTC offsets, and the pieces of lists and parameters. The functions share no state,
 * and the parsers that return bool leave their output untouched on failure, so a caller's default
 * survives. parse_rrule instead resets its output, passes each upper-cased NAME=value to
 * read_rule_part and then judges the collected parts together. Zones are reached only through the
 * resolver callback. Views returned by split_list and param_value point into the caller's text and
 * must not outlive it.
 */
#include "weather_calendar/ics_values.h"

#include <algorithm>

#include "core/civil_date.h"

namespace vormelind {
namespace {

// The length alone tells the forms apart: "20240131", "20240131T093000" and "20240131T093000Z".
constexpr size_t kDateBytes = 8;
constexpr size_t kFloatingBytes = 15;
constexpr size_t kUtcBytes = 16;
constexpr int32_t kMaxHour = 24;  // 24:00 is the next day's midnight
constexpr int32_t kLeapSecond = 60;
// Must fit the uint16_t interval field of the rule.
constexpr uint16_t kMaxInterval = 1000;
constexpr int32_t kMaxCount = 100000;
// Long digit runs saturate here; every limit above lies far below.
constexpr int64_t kNumberCap = 1000000000;
// Keeps one number times the largest unit, a week, near 6e13 and so well inside int64_t.
constexpr int64_t kMaxDurationNumber = 100000000;

// The position is the weekday number, with 0 for Sunday as in WeekdayEntry.
constexpr std::string_view kWeekdayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 text pass through
// intact.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Does no bounds check: the caller must have made sure that from + n lies within the text.
bool digits_at(std::string_view text, size_t from, size_t n, int32_t& value) {
  int32_t v = 0;
  for (size_t i = from; i < from + n; ++i) {
    if (!is_digit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = v;
  return true;
}

// A whole decimal number, with an optional sign when allowed.
bool parse_whole(std::string_view text, bool allow_sign, int64_t& value) {
  bool negative = false;
  if (allow_sign && !text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Catches the empty text as well as a lone sign.
  if (text.empty()) return false;
  int64_t v = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    // Capping at every digit keeps v * 10 at 1e10 or less, so a digit run of any length cannot
    // overflow.
    v = std::min(v * 10 + (c - '0'), kNumberCap);
  }
  value = negative ? -v : v;
  return true;
}

int weekday_code(std::string_view code) {
  for (int i = 0; i < 7; ++i) {
    if (code == kWeekdayCodes[i]) return i;
  }
  return -1;
}

// One BYDAY item; false makes the rule unsupported.
bool read_byday_item(std::string_view item, WeekdayEntry& entry) {
  // The item must have at least two characters, or the subtraction wraps; read_rule_part checks
  // that. "-1SU" splits into weekday 0 and ordinal -1.
  const int weekday = weekday_code(item.substr(item.size() - 2));
  if (weekday < 0) return false;
  int64_t ordinal = 0;
  if (item.size() > 2) {
    if (!parse_whole(item.substr(0, item.size() - 2), true, ordinal)) return false;
    if (ordinal < -5 || ordinal > 5) return false;
  }
  entry = WeekdayEntry{static_cast<int8_t>(ordinal), static_cast<uint8_t>(weekday)};
  return true;
}

// Expects name and value already upper-cased. Malformed numbers leave the rule's default in place,
// and a name not listed here is ignored without marking the rule.
void read_rule_part(std::string_view name, std::string_view value, RecurrenceRule& rule,
                    bool& has_freq) {
  int64_t number = 0;
  if (name == "FREQ") {
    has_freq = true;
    if (value == "DAILY") {
      rule.freq = RecurrenceFreq::Daily;
    } else if (value == "WEEKLY") {
      rule.freq = RecurrenceFreq::Weekly;
    } else if (value == "MONTHLY") {
      rule.freq = RecurrenceFreq::Monthly;
    } else if (value == "YEARLY") {
      rule.freq = RecurrenceFreq::Yearly;
    } else {
      rule.unsupported = true;
    }
  } else if (name == "INTERVAL") {
    if (parse_whole(value, false, number) && number > 0) {
      // Clamped before the cast; 70000 would otherwise wrap to 4464 in a uint16_t.
      rule.interval = static_cast<uint16_t>(std::min<int64_t>(number, kMaxInterval));
    }
  } else if (name == "COUNT") {
    if (parse_whole(value, false, number) && number > 0) {
      rule.count = static_cast<int32_t>(std::min<int64_t>(number, kMaxCount));
    }
  } else if (name == "UNTIL") {
    // With no parameters and no resolver, UNTIL becomes a date, a floating or a UTC time, but not
    // a zoned one. An unreadable value leaves until unset, the same as a rule without it.
    parse_ics_time(value, {}, rule.until, {});
  } else if (name == "WKST") {
    const int weekday = weekday_code(value);
    if (weekday >= 0) rule.wkst = static_cast<uint8_t>(weekday);
  } else if (name == "BYDAY") {
    for (std::string_view item : split_list(value, ',')) {
      if (item.size() < 2 || rule.byday_count >= kMaxByDay) continue;
      // Reads straight into the next free slot; the count moves on only after success, so a failed
      // item leaves no gap.
      if (!read_byday_item(item, rule.byday[rule.byday_count])) {
        rule.unsupported = true;
        continue;
      }
      ++rule.byday_count;
    }
  } else if (name == "BYMONTH") {
    for (std::string_view item : split_list(value, ',')) {
      if (parse_whole(item, false, number) && number >= 1 && number <= 12) {
        // BYMONTH=3,10 gives 0x0408, bits 3 and 10. Repeated months collapse into one bit.
        rule.bymonth |= static_cast<uint16_t>(1u << number);
      }
    }
  } else if (name == "BYMONTHDAY") {
    for (std::string_view item : split_list(value, ',')) {
      // Negative days count from the end of the month; zero names no day and is skipped.
      if (!parse_whole(item, true, number) || number == 0 || number < -31 || number > 31) continue;
      if (rule.bymonthday_count < kMaxByMonthDay) {
        rule.bymonthday[rule.bymonthday_count++] = static_cast<int8_t>(number);
      }
    }
  } else if (name == "BYSETPOS" || name == "BYWEEKNO" || name == "BYYEARDAY" ||
             name == "BYHOUR" || name == "BYMINUTE" || name == "BYSECOND" ||
             name == "BYEASTER" || name == "RSCALE" || name == "SKIP") {
    // These parts change which dates match, so ignoring them would show events on wrong days.
    rule.unsupported = true;
  }
}

}  // namespace

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

std::vector<std::string_view> split_list(std::string_view text, char delimiter) {
  std::vector<std::string_view> pieces;
  size_t from = 0;
  // Runs once more when from equals the size; that pass finds an empty piece and ends the loop.
  // "a;;b" gives "a" and "b".
  while (from <= text.size()) {
    size_t to = text.find(delimiter, from);
    if (to == std::string_view::npos) to = text.size();
    if (to > from) pieces.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return pieces;
}

// Walks the parameters from one ';' to the next. `name` must be upper case, as only the
// parameter's own name is converted.
std::string_view param_value(std::string_view params, std::string_view name) {
  size_t pos = 0;
  while (pos < params.size()) {
    if (params[pos] != ';') {
      ++pos;
      continue;
    }
    const size_t name_start = pos + 1;
    size_t p = name_start;
    while (p < params.size() && params[p] != '=' && params[p] != ';') ++p;
    // A parameter without '=' has no value; the scan resumes at its ';' or at the end.
    if (p >= params.size() || params[p] == ';') {
      pos = p;
      continue;
    }
    const std::string_view param_name = params.substr(name_start, p - name_start);
    ++p;  // past '='
    std::string_view value;
    if (p < params.size() && params[p] == '"') {
      const size_t close = params.find('"', p + 1);
      // An unclosed quote takes the rest of the text as the value.
      const size_t end = close == std::string_view::npos ? params.size() : close;
      value = params.substr(p + 1, end - p - 1);
      p = close == std::string_view::npos ? params.size() : close + 1;
    } else {
      const size_t end = std::min(params.find(';', p), params.size());
      value = params.substr(p, end - p);
      p = end;
    }
    // Comparing sizes first avoids building an upper-case copy for names that cannot match.
    if (param_name.size() == name.size() && to_upper(param_name) == name) return value;
    // The rest of a list value such as "a","b" up to the next parameter.
    bool quoted = false;
    // A ';' inside quotes belongs to the value, so only an unquoted one starts the next parameter.
    while (p < params.size() && (quoted || params[p] != ';')) {
      if (params[p] == '"') quoted = !quoted;
      ++p;
    }
    pos = p;
  }
  return {};
}

std::string unescape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is copied as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    // Other escapes yield the character itself: "\," becomes "," and "\\" a single backslash.
    out += (next == 'n' || next == 'N') ? ' ' : next;
  }
  return out;
}

// Compares exactly, so the caller has to upper-case the name first.
ComponentKind component_kind(std::string_view upper_name) {
  if (upper_name == "VCALENDAR") return ComponentKind::Vcalendar;
  if (upper_name == "VEVENT") return ComponentKind::Vevent;
  if (upper_name == "VTIMEZONE") return ComponentKind::Vtimezone;
  if (upper_name == "STANDARD") return ComponentKind::Standard;
  if (upper_name == "DAYLIGHT") return ComponentKind::Daylight;
  if (upper_name == "VALARM") return ComponentKind::Valarm;
  return ComponentKind::Other;
}

bool parse_ics_time(std::string_view value, std::string_view params, IcsTime& out,
                    const ZoneResolver& resolver, int32_t min_year) {
  if (value.size() < kDateBytes) return false;
  int32_t year = 0;
  int32_t month = 0;
  int32_t mday = 0;
  if (!digits_at(value, 0, 4, year) || !digits_at(value, 4, 2, month) ||
      !digits_at(value, 6, 2, mday)) {
    return false;
  }
  // Checked before the day count is computed, so 20230229 is refused rather than rolled over into
  // March.
  if (month < 1 || month > 12 || mday < 1 || mday > days_in_month(year, month)) return false;
  if (year < min_year || year > kMaxIcsYear) return false;
  IcsTime time;
  time.day = days_from_civil(year, month, mday);
  time.set = true;
  if (value.size() == kDateBytes) {
    time.kind = IcsTimeKind::Date;
    out = time;
    return true;
  }
  // A value declared as a plain date must not carry a time; an eight-character value has already
  // returned above.
  if (to_upper(param_value(params, "VALUE")) == "DATE") return false;
  if (value.size() != kFloatingBytes && value.size() != kUtcBytes) return false;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  if (value[8] != 'T' || !digits_at(value, 9, 2, hour) || !digits_at(value, 11, 2, minute) ||
      !digits_at(value, 13, 2, second)) {
    return false;
  }
  if (hour > kMaxHour || minute > 59 || second > kLeapSecond) return false;
  // A leap second is folded into second 59, so 23:59:60 stays on its day. 24:00:00 gives 86400,
  // which nominal() carries into the next day.
  time.secs = hour * 3600 + minute * 60 + std::min(second, 59);
  if (value.size() == kUtcBytes) {
    if (value[15] != 'Z' && value[15] != 'z') return false;
    time.kind = IcsTimeKind::Utc;
  } else {
    const std::string_view tzid = param_value(params, "TZID");
    // Calling an empty std::function throws, hence the test. A missing TZID or a full zone list
    // ends up at -1 and makes the time floating. The UTC form does not look at TZID at all.
    const int8_t zone = (tzid.empty() || !resolver) ? -1 : resolver(std::string(tzid));
    time.kind = zone >= 0 ? IcsTimeKind::Zoned : IcsTimeKind::Floating;
    time.zone = zone >= 0 ? zone : -1;
  }
  out = time;
  return true;
}

void parse_rrule(std::string_view value, RecurrenceRule& out) {
  out = RecurrenceRule{};
  const std::vector<std::string_view> pieces = split_list(value, ';');
  bool has_freq = false;
  for (std::string_view piece : pieces) {
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    // The upper-cased strings are temporaries that live until this call returns, so read_rule_part
    // must not store views of them.
    read_rule_part(to_upper(piece.substr(0, equals)), to_upper(piece.substr(equals + 1)), out,
                   has_freq);
  }
  if (!has_freq) out.unsupported = true;
  // BYDAY in a yearly rule without BYMONTH would range over the whole year, which is not supported
  // here.
  if (out.freq == RecurrenceFreq::Yearly && out.byday_count > 0 && out.bymonth == 0) {
    out.unsupported = true;
  }
  if (out.freq == RecurrenceFreq::Daily || out.freq == RecurrenceFreq::Weekly) {
    // Ordinals such as the 2 in "2MO" count within a month or year and mean nothing in daily or
    // weekly rules.
    for (size_t i = 0; i < out.byday_count; ++i) out.byday[i].ordinal = 0;
  }
  // Comes last, after every check that can set the flag, so that code testing only the frequency
  // also skips the rule.
  if (out.unsupported) out.freq = RecurrenceFreq::None;
}

bool parse_ics_duration(std::string_view value, int64_t& seconds) {
  if (!value.empty() && value[0] == '+') value.remove_prefix(1);
  if (value.size() < 2 || value[0] != 'P') return false;
  int64_t total = 0;
  int64_t number = 0;
  bool time_part = false;
  bool any_unit = false;
  for (char c : value.substr(1)) {
    if (is_digit(c)) {
      number = number * 10 + (c - '0');
      // Tested after each digit, so number cannot overflow however long the run is.
      if (number > kMaxDurationNumber) return false;
      continue;
    }
    int64_t unit = 0;
    // A second 'T' falls through to unit 0 and fails.
    if (c == 'T' && !time_part) {
      time_part = true;
      continue;
    }
    // The letters depend on the side of 'T': "PT1M" is a minute, while "P1M", a month, is refused
    // for having no fixed length. "PT1H30M" adds 3600 and 1800 to 5400.
    if (!time_part && c == 'W') unit = 604800;
    if (!time_part && c == 'D') unit = 86400;
    if (time_part && c == 'H') unit = 3600;
    if (time_part && c == 'M') unit = 60;
    if (time_part && c == 'S') unit = 1;
    if (unit == 0) return false;
    total += number * unit;
    number = 0;
    any_unit = true;
  }
  if (!any_unit) return false;
  seconds = total;
  return true;
}

bool parse_utc_offset(std::string_view value, int32_t& seconds) {
  // The minimum of five characters also covers the unchecked digit reads of hours and minutes
  // below.
  if (value.size() < 5 || (value[0] != '+' && value[0] != '-')) return false;
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t secs = 0;
  if (!digits_at(value, 1, 2, hours) || hours > 23) return false;
  if (!digits_at(value, 3, 2, minutes) || minutes > 59) return false;
  if (value.size() >= 7 && (!digits_at(value, 5, 2, secs) || secs > 59)) return false;
  // "-0530" gives 5 * 3600 + 30 * 60 = 19800, negated at the end so that the sign applies to the
  // minutes too.
  const int32_t total = hours * 3600 + minutes * 60 + secs;
  seconds = value[0] == '-' ? -total : total;
  return true;
}

}  // namespace vormelind

/*
 * Holds the calendar's basic rules: which local days an event covers, how events are ordered and
 * hashed, and how raw titles are cleaned. Day numbers count from 1 January 1970, and local_day
 * gets them by adding the zone offset before a floor division. day_span builds on this, and
 * compare_events sorts by the first day of that span. Titles are decoded character by character,
 * mapped to a small character set and encoded again, then cut to the title limit.
 */
#include "weather_calendar/calendar_event.h"

#include <algorithm>
#include <cstdio>

#include "core/civil_date.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

// Beyond this the rest of a raw title is ignored: the cut to 80 bytes
// follows anyway.
constexpr size_t kCleanInputLimitBytes = 320;

constexpr std::string_view kCalendarPrefix = "calendar.";
constexpr size_t kMinCalendarEntityBytes = 10;
constexpr size_t kMaxCalendarEntityBytes = 96;

// No decoded value can equal this, as four bytes carry at most 21 bits.
constexpr uint32_t kUnusable = 0xFFFFFFFFu;

bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// One character from text[pos]; an unusable sequence consumes one byte.
uint32_t decode_utf8(std::string_view text, size_t& pos) {
  const uint8_t lead = static_cast<uint8_t>(text[pos]);
  size_t length = 0;
  uint32_t value = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    ++pos;
    return kUnusable;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kUnusable;
  }
  for (size_t i = 1; i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(text[pos + i]);
    if (!is_continuation(byte)) {
      // Skips the lead byte only, so the byte that broke the sequence is read again as a possible
      // start of its own.
      ++pos;
      return kUnusable;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  pos += length;
  return value;
}

// Writes three bytes at most, so value must stay below 0x10000; append_title_char passes nothing
// above 0x2026.
void append_utf8(std::string& out, uint32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

bool is_white_space(uint32_t c) {
  return c <= 32 || c == 127 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x3000;
}

// Appends what a character becomes in a title, if anything; false when it
// is dropped.
bool append_title_char(std::string& out, uint32_t c) {
  switch (c) {
    case 0x2013: case 0x201C: case 0x201E: case 0x2026:
      append_utf8(out, c);
      return true;
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: case 0x02BC:
      out += '\'';
      return true;
    case 0x201D: case 0x201F: case 0x2033:
      out += '"';
      return true;
    case 0x2014: case 0x2015: case 0x2212:
      append_utf8(out, 0x2013);
      return true;
    case 0x2010: case 0x2011: case 0x2012:
      out += '-';
      return true;
    case 0x2022: case 0x2219:
      append_utf8(out, 0xB7);
      return true;
    case 0x20AC:
      out += "EUR";
      return true;
    default:
      break;
  }
  // Printable ASCII and the upper part of Latin-1 are kept; what remains, such as emoji, is
  // dropped.
  if ((c >= 33 && c <= 126) || (c >= 161 && c <= 255)) {
    append_utf8(out, c);
    return true;
  }
  return false;
}

void hash_int64(uint32_t& h, int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  // Takes the lowest byte first by shifting, so the hash does not depend on the machine's byte
  // order.
  for (int i = 0; i < 8; ++i) h = fnv1a_step(h, static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace

uint32_t fnv1a_32(std::string_view bytes, uint32_t h) {
  for (char c : bytes) h = fnv1a_step(h, static_cast<uint8_t>(c));
  return h;
}

int64_t floor_divide(int64_t a, int64_t b) {
  const int64_t q = a / b;
  // C++ division rounds towards zero. With an inexact result and differing signs one is taken off:
  // -1 / 86400 gives -1, not 0.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int32_t local_day(int64_t utc, const TzRule& rule) {
  return static_cast<int32_t>(floor_divide(utc + rule.offset_at(utc), kSecondsPerDay));
}

int32_t weekday_of_day(int64_t day) {
  // Day 0 was a Thursday, so adding 4 makes Sunday 0. Day -5 gives -1, which becomes 6, a
  // Saturday.
  const int64_t w = (day + 4) % 7;
  return static_cast<int32_t>(w < 0 ? w + 7 : w);
}

CalendarEvent::DaySpan CalendarEvent::day_span(const TzRule& rule) const {
  // end_day is exclusive: 100 to 102 covers days 100 and 101. An end not after the start still
  // gives one day.
  if (all_day) return {start_day, start_day < end_day ? end_day - 1 : start_day};
  const int32_t first = local_day(start, rule);
  if (start >= end) return {first, first};
  // The offset at the end, not at end - 1: an event that ends at local
  // midnight must not reach into the next day across a zone change.
  const int32_t last = static_cast<int32_t>(
      floor_divide(end - 1 + rule.offset_at(end), kSecondsPerDay));
  // The offsets at start and end can differ, so last could come out before first.
  return {first, std::max(first, last)};
}

// Covers the title, the start and the all-day flag. The end and the calendar are left out here;
// hash_events mixes them in.
uint32_t CalendarEvent::hash() const {
  uint32_t h = fnv1a_32(title);
  hash_int64(h, all_day ? int64_t{start_day} : start);
  return fnv1a_step(h, all_day ? 1 : 0);
}

bool compare_events(const CalendarEvent& first, const CalendarEvent& second, const TzRule& rule) {
  const int32_t first_day = first.day_span(rule).first;
  const int32_t second_day = second.day_span(rule).first;
  if (first_day != second_day) return first_day < second_day;
  // On the same day all-day events come before timed ones.
  if (first.all_day != second.all_day) return first.all_day;
  if (first.start != second.start) return first.start < second.start;
  // std::string compares as unsigned char, and a prefix sorts first.
  const int order = first.title.compare(second.title);
  if (order != 0) return order < 0;
  return first.calendar < second.calendar;
}

void sort_events(std::vector<CalendarEvent>& events, const TzRule& rule) {
  std::stable_sort(events.begin(), events.end(),
                   [&rule](const CalendarEvent& a, const CalendarEvent& b) {
                     return compare_events(a, b, rule);
                   });
}

uint32_t hash_events(const std::vector<CalendarEvent>& events) {
  uint32_t h = kFnvOffsetBasis;
  for (const CalendarEvent& e : events) {
    // Multiplying after each step makes the order count, so lists should be sorted alike before
    // their hashes are compared.
    const uint32_t x = (h ^ e.hash()) * kFnvPrime;
    h = (static_cast<uint32_t>(e.end) ^ static_cast<uint32_t>(e.end_day) ^ e.calendar ^ x) *
        kFnvPrime;
  }
  return h ^ static_cast<uint32_t>(events.size());
}

std::string clean_event_text(std::string_view text) {
  std::string out;
  // Starts as true so that leading white space is dropped.
  bool after_space = true;
  size_t pos = 0;
  while (pos < text.size() && out.size() < kCleanInputLimitBytes) {
    const uint32_t c = decode_utf8(text, pos);
    if (c == kUnusable) continue;
    if (is_white_space(c)) {
      if (!after_space) out += ' ';
      after_space = true;
      continue;
    }
    // A dropped character leaves after_space as it is, so the spaces around an emoji in the middle
    // of a title collapse into one.
    if (append_title_char(out, c)) after_space = false;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return truncate_utf8(out, kMaxEventTitleBytes);
}

std::string ha_calendar_time(int64_t utc) {
  // Rounds down so that second_of_day is never negative: -1 becomes 1969-12-31T23:59:59Z.
  const int64_t days = floor_divide(utc, kSecondsPerDay);
  const int64_t second_of_day = utc - days * kSecondsPerDay;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  civil_from_days(static_cast<int32_t>(days), year, month, day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                static_cast<int>(second_of_day % 60));
  return text;
}

bool is_calendar_entity(std::string_view id) {
  // The prefix has 9 bytes, so the minimum of 10 demands at least one character after it.
  if (id.size() < kMinCalendarEntityBytes || id.size() > kMaxCalendarEntityBytes) return false;
  if (!id.starts_with(kCalendarPrefix)) return false;
  for (char c : id.substr(kCalendarPrefix.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace vormelind

/*
 * Gives the calendar parser tests their input and a readable form of their output. calendar_doc
 * wraps content lines into a document, window sets the time range and local rule, and parse_ics
 * runs a parser from reset through feed to finish. local_starts then turns the events into short
 * texts, so a test can compare a whole list at once.
 */
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calendar_fixtures.h"
#include "weather_calendar/ics_parser.h"

namespace vormelind::testing {

// Lines joined with CR LF inside BEGIN:VCALENDAR ... END:VCALENDAR.
inline std::string calendar_doc(const std::vector<std::string>& lines) {
  std::string doc = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (const std::string& line : lines) doc += line + "\r\n";
  return doc + "END:VCALENDAR\r\n";
}

struct IcsOutcome {
  bool ok = false;
  std::string error;
  std::vector<CalendarEvent> events;
  IcsParser::Stats stats;
  std::string name;
};

// Feeds the document in pieces of `piece` bytes (0: whole).
inline IcsOutcome parse_ics(std::string_view doc, const IcsParser::Options& options,
                            size_t piece = 0) {
  IcsParser parser;
  parser.reset(options);
  // An empty document makes the step 0, but then the loop does not run at all, so it cannot hang.
  const size_t step = piece == 0 ? doc.size() : piece;
  for (size_t at = 0; at < doc.size(); at += step) {
    // A refused piece ends the feeding, yet finish is still called, because it supplies the error
    // word.
    if (!parser.feed(doc.data() + at, std::min(step, doc.size() - at))) break;
  }
  IcsOutcome outcome;
  // The counters are copied after finish, so they hold their final values.
  outcome.ok = parser.finish(outcome.events, &outcome.error);
  outcome.stats = parser.stats();
  outcome.name = parser.calendar_name();
  return outcome;
}

inline IcsParser::Options window(const TzRule& rule, int32_t from_year, int32_t from_month,
                                 int32_t from_day, int32_t days) {
  IcsParser::Options options;
  options.local_rule = rule;
  options.window_start = local_instant(rule, from_year, from_month, from_day);
  // The end is found by counting calendar days and then converting local midnight. Adding days *
  // 86400 to the start would miss midnight by an hour when the clocks change inside the window.
  options.window_end = rule.local_to_utc(
      (int64_t{days_from_civil(from_year, from_month, from_day)} + days) * 86400);
  return options;
}

// "1997-09-02 09:00" of each event's start under the rule; all-day events
// as "1997-09-02/3" with their length in days.
inline std::vector<std::string> local_starts(const std::vector<CalendarEvent>& events,
                                             const TzRule& rule) {
  std::vector<std::string> out;
  for (const CalendarEvent& e : events) {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    char text[40];
    if (e.all_day) {
      // All-day events are printed from their day numbers, so the rule plays no part. end_day is
      // exclusive, which makes the difference the length.
      civil_from_days(e.start_day, year, month, day);
      std::snprintf(text, sizeof text, "%04d-%02d-%02d/%d", year, month, day,
                    e.end_day - e.start_day);
    } else {
      const int64_t local = e.start + rule.offset_at(e.start);
      // Rounding down keeps the second within 0 to 86399 even for local times before 1970, where
      // plain division would round up.
      const int64_t days = floor_divide(local, 86400);
      const int64_t second = local - days * 86400;
      civil_from_days(static_cast<int32_t>(days), year, month, day);
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day,
                    static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60));
    }
    out.push_back(text);
  }
  return out;
}

}  // namespace vormelind::testing

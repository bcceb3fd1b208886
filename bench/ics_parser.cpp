// How fast the iCalendar parser reads a large calendar, fed in the 16 KiB
// pieces a download arrives in. Reported as bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/civil_date.h"
#include "weather_calendar/ics_parser.h"

namespace {

// Builds one synthetic calendar in memory and times complete parses of it. The text depends only
// on the event number, so runs can be compared with each other. A pass resets the parser, feeds
// the text in order and then calls finish to collect the events of a two-week window.
constexpr size_t kPieceBytes = 16384;
constexpr int kEvents = 36000;  // about 15.9 MB, under the 16 MiB download limit

// Years of a busy calendar: single appointments spread over 2010..2030,
// weekly and monthly series, alarms, long folded descriptions, a zone.
std::string large_calendar() {
  std::string doc =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nX-WR-CALNAME:Work\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
      "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
      "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\n"
      "TZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
      "END:VTIMEZONE\r\n";
  const int32_t first = vormelind::days_from_civil(2010, 1, 1);
  char line[160];
  for (int i = 0; i < kEvents; ++i) {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    // 7919 shares no factor with 7300, so any 7300 consecutive events land on different days, in
    // scattered order: event 1 falls on day 619. The product stays below 2^31 for 36000 events;
    // many more would overflow int.
    vormelind::civil_from_days(first + (i * 7919) % 7300, year, month, day);
    doc += "BEGIN:VEVENT\r\n";
    std::snprintf(line, sizeof line, "UID:%d-bench@example.org\r\nDTSTAMP:20260101T000000Z\r\n", i);
    doc += line;
    // Starts run from 08:00 to 16:00 and the end is 30 minutes later in the same hour, so no event
    // crosses midnight. The two lines take 86 characters, well within the buffer.
    std::snprintf(line, sizeof line,
                  "DTSTART;TZID=Europe/Berlin:%04d%02d%02dT%02d0000\r\n"
                  "DTEND;TZID=Europe/Berlin:%04d%02d%02dT%02d3000\r\n",
                  year, month, day, 8 + i % 9, year, month, day, 8 + i % 9);
    doc += line;
    std::snprintf(line, sizeof line, "SUMMARY:Meeting %d \\, room %d\r\n", i, i % 40);
    doc += line;
    // The line break followed by a space is an iCalendar fold, so the parser has to join both
    // lines into one description.
    doc += "DESCRIPTION:Agenda: review the numbers\\, plan the next steps and agree on the \r\n"
           " owners. Bring your notes\\; the call-in details follow below.\\n\\nThanks!\r\n";
    // Two days a week make 200 meetings last about 100 weeks, so a series begun in 2023 is over
    // before the window.
    if (i % 10 == 0) doc += "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=200\r\n";
    if (i % 25 == 0) {
      doc += "RRULE:FREQ=MONTHLY;BYDAY=-1FR\r\nEXDATE;TZID=Europe/Berlin:20261225T090000\r\n";
    }
    doc +=
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Reminder\r\nEND:VALARM\r\n"
        "END:VEVENT\r\n";
  }
  return doc + "END:VCALENDAR\r\n";
}

void BM_IcsParser(benchmark::State& state) {
  const std::string doc = large_calendar();
  vormelind::IcsParser::Options options;
  vormelind::parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", options.local_rule);
  // Midnight UTC less one hour is midnight in Berlin in winter, which is 23:00 UTC on 30 November.
  options.window_start = int64_t{vormelind::days_from_civil(2026, 12, 1)} * 86400 - 3600;
  options.window_end = options.window_start + 14 * 86400;
  vormelind::IcsParser parser;
  std::vector<vormelind::CalendarEvent> events;
  for (auto _ : state) {
    // The parser outlives the iteration, so it must be reset before the first piece.
    parser.reset(options);
    for (size_t at = 0; at < doc.size(); at += kPieceBytes) {
      parser.feed(doc.data() + at, std::min(kPieceBytes, doc.size() - at));
    }
    if (!parser.finish(events, nullptr)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(events.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
  state.counters["events"] = static_cast<double>(events.size());
  state.counters["doc_MB"] = static_cast<double>(doc.size()) / 1e6;
}
BENCHMARK(BM_IcsParser)->Unit(benchmark::kMillisecond);

}  // namespace

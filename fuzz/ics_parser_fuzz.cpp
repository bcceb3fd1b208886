// libFuzzer entry: any bytes as an iCalendar download, fed whole and in
// pieces of a size the bytes pick (so that a seed is a plain calendar file).
// The result must not depend on the piece size, must be sorted, at most 64
// events long and made of well-formed events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/civil_date.h"
#include "weather_calendar/ics_parser.h"

namespace {

using vormelind::CalendarEvent;
using vormelind::IcsParser;

bool parse(const uint8_t* data, size_t size, size_t piece, const IcsParser::Options& options,
           std::vector<CalendarEvent>& events) {
  static IcsParser parser;  // reused, as the calendar service does
  parser.reset(options);
  for (size_t at = 0; at < size; at += piece) {
    const size_t length = size - at < piece ? size - at : piece;
    if (!parser.feed(reinterpret_cast<const char*>(data) + at, length)) break;
  }
  return parser.finish(events, nullptr);
}

bool same(const CalendarEvent& a, const CalendarEvent& b) {
  return a.start == b.start && a.end == b.end && a.start_day == b.start_day &&
         a.end_day == b.end_day && a.all_day == b.all_day && a.title == b.title;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += data[i];
  const size_t piece = sum % 64 + 1;
  IcsParser::Options options;
  vormelind::parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", options.local_rule);
  options.window_start = int64_t{vormelind::days_from_civil(2026, 12, 1)} * 86400 - 3600;
  options.window_end = options.window_start + 14 * 86400;

  std::vector<CalendarEvent> whole;
  std::vector<CalendarEvent> pieces;
  const bool ok = parse(data, size, size == 0 ? 1 : size, options, whole);
  if (parse(data, size, piece, options, pieces) != ok) std::abort();
  if (!ok) return 0;
  if (whole.size() > 64 || whole.size() != pieces.size()) std::abort();
  for (size_t i = 0; i < whole.size(); ++i) {
    const CalendarEvent& e = whole[i];
    if (!same(e, pieces[i])) std::abort();
    if (e.title.size() > vormelind::kMaxEventTitleBytes) std::abort();
    if (e.all_day ? e.start_day >= e.end_day : e.end < e.start) std::abort();
    if (i > 0 && vormelind::compare_events(e, whole[i - 1], options.local_rule)) std::abort();
  }
  return 0;
}

/*
 * Translates the calendar enumerations to words and back, using the enumerator's number as the
 * position in a word array.
 */
#include "core/calendar_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

// Must keep the order of the enumerators; swapping two words would report the wrong status.
constexpr const char* kCalendarStatusWords[] = {"off", "not_configured", "loading", "ok",
                                                "stale", "error", "simulated"};
constexpr const char* kCalendarSourceWords[] = {"home_assistant", "ical"};

}  // namespace

const char* calendar_status_name(CalendarStatus v) {
  return word_at(kCalendarStatusWords, idx(v), "off");
}
const char* calendar_source_name(CalendarSourceKind v) {
  return word_at(kCalendarSourceWords, idx(v), "home_assistant");
}
bool parse_calendar_source(const char* word, CalendarSourceKind* out) {
  return parse_word(kCalendarSourceWords, word, out);
}

}  // namespace vormelind

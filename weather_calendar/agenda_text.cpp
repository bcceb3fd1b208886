#include "weather_calendar/agenda_text.h"

#include <algorithm>
#include <cstdio>

#include "core/civil_date.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kLastMinutesS = 3540;  // up to here the time is said in minutes
// Twelve hours: an appointment that starts sooner also gets its relative time.
constexpr int64_t kRelativePartBelowS = 43200;
// Title limits count bytes, not characters, so umlauts use up more of them.
constexpr size_t kAgendaTitleBytes = 28;
constexpr size_t kSentenceTitleBytes = 32;
constexpr size_t kNamedEvents = 2;


std::string number_text(int64_t value) { return std::to_string(value); }

bool touches(const CalendarEvent& event, const TzRule& rule, int32_t day) {
  const CalendarEvent::DaySpan span = event.day_span(rule);
  // Both ends of the span are inclusive, so an event over several days touches each of them.
  return span.first <= day && day <= span.last;
}

std::string nothing_on(int32_t day_offset, bool german) {
  if (day_offset == 0) return german ? "Heute steht nichts an." : "Nothing on today.";
  return german ? "Morgen steht nichts an." : "Nothing on tomorrow.";
}

std::string named_event(const CalendarEvent& event, const TzRule& rule, int32_t day,
                        bool german) {
  std::string text;
  // The clock time is given only on the day the event begins; on later days of a long event it
  // would read as a start on that day.
  if (!event.all_day && event.day_span(rule).first == day) {
    text = format_clock_time(event.start, rule) + " ";
  }
  return text + event_title(event, german, kAgendaTitleBytes);
}

std::string day_word(int64_t start, int64_t now, const TzRule& rule, bool german) {
  const int32_t start_day = local_day(start, rule);
  const int32_t today = local_day(now, rule);
  // Compares local days, not elapsed hours: at 23:30 an event at 0:15 is already "tomorrow".
  if (start_day == today) return german ? "heute" : "today";
  if (start_day == today + 1) return german ? "morgen" : "tomorrow";
  const int32_t weekday = weekday_of_day(start_day);
  return std::string(german ? "am " : "on ") + weekday_name(weekday, german);
}

}  // namespace

std::string format_clock_time(int64_t utc, const TzRule& rule) {
  const int64_t local = utc + rule.offset_at(utc);
  // Floor division keeps this within 0..86399 before 1970 too: local -3600 lies in day -1 and
  // gives 82800, so 23:00.
  const int64_t second_of_day = local - floor_divide(local, kSecondsPerDay) * kSecondsPerDay;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(second_of_day / 3600),
                static_cast<int>(second_of_day / 60 % 60));
  return text;
}

std::string format_clock_time_short(int64_t utc, const TzRule& rule) {
  std::string text = format_clock_time(utc, rule);
  // "14:00" becomes "14" and "0:00" becomes "0", while "14:05" stays whole.
  if (text.size() > 3 && text.ends_with(":00")) text.resize(text.size() - 3);
  return text;
}

std::string relative_time_text(int64_t seconds, bool german) {
  if (seconds <= 0) return german ? "jetzt" : "now";
  // Rounds up: 61 seconds give (61 + 59) / 60 = 2 minutes.
  const int64_t minutes = (seconds + kSecondsPerMinute - 1) / kSecondsPerMinute;
  // 3540 seconds are still 59 minutes. From 3541 on minutes is at least 60, so the hour forms
  // below never say 0 hours.
  if (seconds <= kLastMinutesS) {
    if (minutes == 1) return german ? "in 1 Minute" : "in 1 minute";
    return "in " + number_text(minutes) + (german ? " Minuten" : " minutes");
  }
  const int64_t hours = minutes / 60;
  if (minutes % 60 == 0) {
    if (hours == 1) return german ? "in 1 Stunde" : "in 1 hour";
    return "in " + number_text(hours) + (german ? " Stunden" : " hours");
  }
  const std::string rest = number_text(minutes % 60);
  // 3661 seconds round up to 62 minutes and read "in 1 h 2 min".
  return "in " + number_text(hours) + (german ? " Std. " + rest + " Min." : " h " + rest + " min");
}

std::string event_title(const CalendarEvent& event, bool german, size_t max_bytes) {
  if (event.title.empty()) return truncate_utf8(german ? "Termin" : "Appointment", max_bytes);
  return truncate_utf8(event.title, max_bytes);
}

// Leaves no event out; the callers do their own day and time checks. The pointers lead into
// events, so they hold only while that vector lives and is not changed.
std::vector<const CalendarEvent*> events_in_range(const std::vector<CalendarEvent>& events,
                                                  const TzRule& rule) {
  std::vector<const CalendarEvent*> sorted;
  sorted.reserve(events.size());
  for (const CalendarEvent& event : events) sorted.push_back(&event);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&rule](const CalendarEvent* a, const CalendarEvent* b) {
                     return compare_events(*a, *b, rule);
                   });
  return sorted;
}

void replace_all(std::string& text, std::string_view token, std::string_view replacement) {
  // An empty token would be found at every position and the loop would never end.
  if (token.empty()) return;
  size_t pos = text.find(token);
  while (pos != std::string::npos) {
    text.replace(pos, token.size(), replacement);
    pos = text.find(token, pos + replacement.size());
  }
}

std::string agenda_today_text(const std::vector<CalendarEvent>& events, int64_t now,
                              const TzRule& rule, int32_t day_offset, bool german) {
  if (events.empty()) return nothing_on(day_offset, german);
  const int32_t day = local_day(now, rule) + day_offset;
  std::vector<const CalendarEvent*> taken;
  bool touched = false;
  for (const CalendarEvent* event : events_in_range(events, rule)) {
    if (!touches(*event, rule, day)) continue;
    // Set before the check for ended events, so that a day whose events are all over says "nothing
    // else" instead of "nothing".
    touched = true;
    // Only for today; for another day the end is not compared with now.
    if (day_offset == 0 && event->end <= now) continue;
    taken.push_back(event);
  }
  if (taken.empty()) {
    if (day_offset == 0 && touched) {
      return german ? "Heute steht nichts mehr an." : "Nothing else on today.";
    }
    return nothing_on(day_offset, german);
  }
  std::string text;
  if (day_offset == 0) {
    text = german ? "Heute: " : "Today: ";
  } else {
    text = german ? "Morgen: " : "Tomorrow: ";
  }
  const size_t n = taken.size();
  text += named_event(*taken[0], rule, day, german);
  if (n >= kNamedEvents) {
    // Two events are joined by "and"; with more, the "and" comes before the count instead. Four
    // events read "A, B and 2 more."
    text += n == kNamedEvents ? (german ? " und " : " and ") : ", ";
    text += named_event(*taken[1], rule, day, german);
  }
  if (n > kNamedEvents) {
    const int64_t more = static_cast<int64_t>(n - kNamedEvents);
    if (german) {
      text += more == 1 ? " und 1 weiterer" : " und " + number_text(more) + " weitere";
    } else {
      text += " and " + number_text(more) + " more";
    }
  }
  return text + ".";
}

// Picks the timed event with the earliest start after now. The number of days does not filter the
// events; it only words the answer when none is found.
std::string agenda_next_days_text(const std::vector<CalendarEvent>& events, int64_t now,
                                  const TzRule& rule, uint32_t days, bool german) {
  const CalendarEvent* next = nullptr;
  for (const CalendarEvent* event : events_in_range(events, rule)) {
    // An event starting exactly now counts as begun, so the relative time below is always positive
    // and never reads "now".
    if (event->all_day || event->start <= now) continue;
    if (next == nullptr || event->start < next->start) next = event;
  }
  if (next == nullptr) {
    if (days < 2) {
      return german ? "Bis morgen steht nichts an." : "Nothing coming up until tomorrow.";
    }
    return german ? "In den nächsten " + number_text(days) + " Tagen steht nichts an."
                  : "Nothing in the next " + number_text(days) + " days.";
  }
  std::string relative;
  if (next->start - now < kRelativePartBelowS) {
    relative = " (" + relative_time_text(next->start - now, german) + ")";
  }
  return (german ? "Dein nächster Termin: " : "Your next appointment: ") +
         event_title(*next, german, kSentenceTitleBytes) + ", " +
         day_word(next->start, now, rule, german) + (german ? " um " : " at ") +
         format_clock_time(next->start, rule) + relative + ".";
}

std::string day_summary_sentence(const std::vector<CalendarEvent>& events, int64_t now,
                                 const TzRule& rule, bool german) {
  const int32_t today = local_day(now, rule);
  int64_t count = 0;
  const CalendarEvent* last = nullptr;
  const CalendarEvent* next_timed = nullptr;
  for (const CalendarEvent* event : events_in_range(events, rule)) {
    // Events that are still running count; those that ended by now do not.
    if (!touches(*event, rule, today) || event->end <= now) continue;
    ++count;
    last = event;
    // The list is sorted, so the first match is the next to start. A running event is counted but
    // never supplies the time.
    if (next_timed == nullptr && !event->all_day && event->start >= now) next_timed = event;
  }
  if (count == 0) return std::string();
  // With a count of one, last is that event, and next_timed is either the same event or null.
  if (count == 1) {
    const std::string title = event_title(*last, german, kSentenceTitleBytes);
    // The one event is all-day or has already begun, so no time is given.
    if (next_timed == nullptr) return (german ? "Heute: " : "Today: ") + title + ".";
    const std::string time = format_clock_time_short(next_timed->start, rule);
    return german ? "Heute ein Termin: " + title + " um " + time + "."
                  : "One appointment today: " + title + " at " + time + ".";
  }
  if (next_timed == nullptr) {
    return german ? "Heute " + number_text(count) + " Termine."
                  : number_text(count) + " appointments today.";
  }
  const std::string time = format_clock_time_short(next_timed->start, rule);
  return german ? "Heute " + number_text(count) + " Termine, der erste um " + time + "."
                : number_text(count) + " appointments today, the first at " + time + ".";
}

}  // namespace vormelind

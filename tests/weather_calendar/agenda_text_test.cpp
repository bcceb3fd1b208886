/*
 * Compares the German and English sentences about appointments word for word. The sentence tests
 * run each case in both languages from the same events and the same moment, so both texts must
 * make the same choices. The helpers at(), timed() and whole_day() place events relative to one
 * Tuesday under the kCet rule, so a table row reads as a day offset and an hour. What is over,
 * running or still ahead depends on the now value in the row, not on a clock.
 */
#include "weather_calendar/agenda_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixtures.h"

namespace vormelind {
namespace {

using testing::all_day_event;
using testing::cet_rule;
using testing::fixed_rule;
using testing::local_instant;
using testing::timed_event;

const TzRule kCet = cet_rule();
// Tuesday, 1 December 2026.
const int32_t kToday = days_from_civil(2026, 12, 1);

// The date is written out here and in kToday; both must change together, or timed and all-day
// events would fall on different days. An offset of -1 asks for day 0 of December, which has to
// come out as 30 November.
int64_t at(int32_t day_offset, int32_t hour, int32_t minute = 0) {
  return local_instant(kCet, 2026, 12, 1 + day_offset, hour, minute);
}

// The length is in seconds and defaults to an hour, so an event at 8 ends at 9:00.
CalendarEvent timed(const char* title, int32_t day_offset, int32_t hour, int32_t minute = 0,
                    int64_t length_s = 3600) {
  const int64_t start = at(day_offset, hour, minute);
  return timed_event(title, start, start + length_s);
}

// The end day is exclusive: offset -1 with 3 days covers yesterday, today and tomorrow.
CalendarEvent whole_day(const char* title, int32_t day_offset, int32_t days = 1) {
  return all_day_event(title, kCet, kToday + day_offset, kToday + day_offset + days);
}

TEST(AgendaText, ClockTimes) {
  const int64_t day = 20000 * 86400LL;
  // 23:30 UTC plus an hour of offset passes midnight and gives 0:30. Hours have no leading zero,
  // minutes do.
  EXPECT_EQ(format_clock_time(day + 23 * 3600 + 1800, fixed_rule(3600)), "0:30");
  EXPECT_EQ(format_clock_time(day + 9 * 3600 + 300, fixed_rule(0)), "9:05");
  // A minute before the epoch: the remainder must be taken downwards, or the time of day would be
  // negative.
  EXPECT_EQ(format_clock_time(-60, fixed_rule(0)), "23:59");
  // The short form drops the minutes when they are zero, at midnight too.
  EXPECT_EQ(format_clock_time_short(day + 14 * 3600, fixed_rule(0)), "14");
  EXPECT_EQ(format_clock_time_short(day + 14 * 3600 + 300, fixed_rule(0)), "14:05");
  EXPECT_EQ(format_clock_time_short(day, fixed_rule(0)), "0");
  EXPECT_EQ(format_clock_time_short(day + 9 * 3600 + 1800, fixed_rule(0)), "9:30");
}

TEST(AgendaText, RelativeTimes) {
  struct Case {
    int64_t seconds;
    const char* german;
    const char* english;
  };
  // Seconds round up to whole minutes before the split into hours: 61 s is 2 minutes, 3541 s is 60
  // and so "1 hour", and 3661 s is 62, so 1 h 2 min. Zero and negative values are "now".
  const Case cases[] = {
      {-5, "jetzt", "now"},
      {0, "jetzt", "now"},
      {1, "in 1 Minute", "in 1 minute"},
      {59, "in 1 Minute", "in 1 minute"},
      {61, "in 2 Minuten", "in 2 minutes"},
      {3540, "in 59 Minuten", "in 59 minutes"},
      {3541, "in 1 Stunde", "in 1 hour"},
      {3661, "in 1 Std. 2 Min.", "in 1 h 2 min"},
      {7200, "in 2 Stunden", "in 2 hours"},
      {7500, "in 2 Std. 5 Min.", "in 2 h 5 min"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relative_time_text(c.seconds, true), c.german) << c.seconds;
    EXPECT_EQ(relative_time_text(c.seconds, false), c.english) << c.seconds;
  }
}

TEST(AgendaText, ReplaceAllScansOnAfterEachReplacement) {
  std::string text = "{x} and {x}";
  // The replacement contains the pattern, so a search that started again inside it would never
  // end.
  replace_all(text, "{x}", "[{x}]");
  EXPECT_EQ(text, "[{x}] and [{x}]");
  text = "aaa";
  // With an empty replacement the search must go on at the same position, or it would skip every
  // second "a".
  replace_all(text, "a", "");
  EXPECT_EQ(text, "");
}

TEST(AgendaText, TodayAndTomorrow) {
  struct Case {
    std::vector<CalendarEvent> events;
    int64_t now;
    int32_t day_offset;
    const char* german;
    const char* english;
  };
  // An event without a title gets a general word in the language of the sentence.
  CalendarEvent untitled = timed("", 0, 18);
  // All-day events come first, then timed ones by start, whatever the input order: 11:00, 9:00 and
  // 16:00 give Dentist, Call and "1 more". At most two are named, so five leave "3 more". An event
  // is over when now equals its end, and "nothing else" needs one that was on today, not merely an
  // empty rest of the day. The long title keeps 25 characters before the ellipsis.
  const Case cases[] = {
      {{}, at(0, 8), 0, "Heute steht nichts an.", "Nothing on today."},
      {{}, at(0, 8), 1, "Morgen steht nichts an.", "Nothing on tomorrow."},
      {{timed("Zahnarzt", 0, 9)}, at(0, 8), 0, "Heute: 9:00 Zahnarzt.", "Today: 9:00 Zahnarzt."},
      {{timed("Arzt", 0, 15), whole_day("Urlaub", 0)},
       at(0, 8),
       0,
       "Heute: Urlaub und 15:00 Arzt.",
       "Today: Urlaub and 15:00 Arzt."},
      // Over at 9:00 sharp.
      {{timed("Team", 0, 8)}, at(0, 9), 0, "Heute steht nichts mehr an.",
       "Nothing else on today."},
      {{timed("Team", 1, 8)}, at(0, 9), 0, "Heute steht nichts an.", "Nothing on today."},
      // Began yesterday: no time today.
      {{timed("Messe", -1, 10, 0, 2 * 86400)}, at(0, 9), 0, "Heute: Messe.", "Today: Messe."},
      {{whole_day("A", 1), whole_day("B", 1), whole_day("C", 1), whole_day("D", 1),
        whole_day("E", 1)},
       at(0, 9),
       1,
       "Morgen: A, B und 3 weitere.",
       "Tomorrow: A, B and 3 more."},
      {{timed("Call", 0, 11), timed("Dentist", 0, 9), timed("Review", 0, 16)},
       at(0, 8),
       0,
       "Heute: 9:00 Dentist, 11:00 Call und 1 weiterer.",
       "Today: 9:00 Dentist, 11:00 Call and 1 more."},
      {{timed("Team", 0, 8)}, at(0, 9), 1, "Morgen steht nichts an.", "Nothing on tomorrow."},
      {{untitled}, at(0, 9), 0, "Heute: 18:00 Termin.", "Today: 18:00 Appointment."},
      {{timed("Ein sehr langer Termintitel der nicht passt", 1, 8, 15)},
       at(0, 9),
       1,
       "Morgen: 8:15 Ein sehr langer Termintit\xE2\x80\xA6.",
       "Tomorrow: 8:15 Ein sehr langer Termintit\xE2\x80\xA6."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(agenda_today_text(c.events, c.now, kCet, c.day_offset, true), c.german);
    EXPECT_EQ(agenda_today_text(c.events, c.now, kCet, c.day_offset, false), c.english);
  }
}

TEST(AgendaText, NextAppointment) {
  struct Case {
    std::vector<CalendarEvent> events;
    int64_t now;
    uint32_t days;
    const char* german;
    const char* english;
  };
  // Only timed events that have not started count, so a lone all-day event still gives the
  // "nothing" sentence. From 12:25 to 14:30 is 2 h 5 min; the relative part is there at 11 hours
  // and gone at 13. Today and tomorrow are named as such, and an event three days ahead by its
  // weekday. Of two events with the same start, the title decides: A wins although B is listed
  // first.
  const Case cases[] = {
      {{timed("Dentist", 0, 14, 30)},
       at(0, 12, 25),
       7,
       "Dein nächster Termin: Dentist, heute um 14:30 (in 2 Std. 5 Min.).",
       "Your next appointment: Dentist, today at 14:30 (in 2 h 5 min)."},
      // Friday; the started and the all-day events do not count.
      {{timed("Zahnarzt", 3, 9), timed("Läuft", 0, 8, 0, 7200), whole_day("Urlaub", 1)},
       at(0, 9),
       7,
       "Dein nächster Termin: Zahnarzt, am Freitag um 9:00.",
       "Your next appointment: Zahnarzt, on Friday at 9:00."},
      // 11 hours ahead has a relative part, 13 hours ahead has none.
      {{timed("Früh", 1, 7)},
       at(0, 20),
       7,
       "Dein nächster Termin: Früh, morgen um 7:00 (in 11 Stunden).",
       "Your next appointment: Früh, tomorrow at 7:00 (in 11 hours)."},
      {{timed("Früh", 1, 9)},
       at(0, 20),
       7,
       "Dein nächster Termin: Früh, morgen um 9:00.",
       "Your next appointment: Früh, tomorrow at 9:00."},
      {{timed("B", 0, 15), timed("A", 0, 15)},
       at(0, 9),
       7,
       "Dein nächster Termin: A, heute um 15:00 (in 6 Stunden).",
       "Your next appointment: A, today at 15:00 (in 6 hours)."},
      {{}, at(0, 9), 1, "Bis morgen steht nichts an.", "Nothing coming up until tomorrow."},
      {{whole_day("Urlaub", 1)},
       at(0, 9),
       7,
       "In den nächsten 7 Tagen steht nichts an.",
       "Nothing in the next 7 days."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(agenda_next_days_text(c.events, c.now, kCet, c.days, true), c.german);
    EXPECT_EQ(agenda_next_days_text(c.events, c.now, kCet, c.days, false), c.english);
  }
}

TEST(AgendaText, MorningSummary) {
  struct Case {
    std::vector<CalendarEvent> events;
    int64_t now;
    const char* german;
    const char* english;
  };
  // The text is empty when today has nothing left: the event at 7 ended at 8:00, before 8:30.
  // All-day events count towards the number but give no time, so three events with timed ones at
  // 16:00 and 14:30 name 14:30 as the first. Times use the short form, hence "at 14". B began
  // yesterday and lasts three days, so it counts for today.
  const Case cases[] = {
      {{timed("Morgen", 1, 9)}, at(0, 8), "", ""},
      {{timed("Team", 0, 7)}, at(0, 8, 30), "", ""},
      // Started at 9:00: not the next timed appointment.
      {{timed("Workshop", 0, 9, 0, 7200)}, at(0, 10), "Heute: Workshop.", "Today: Workshop."},
      {{timed("Zahnarzt", 0, 14)},
       at(0, 10),
       "Heute ein Termin: Zahnarzt um 14.",
       "One appointment today: Zahnarzt at 14."},
      {{timed("B", 0, 16), whole_day("Urlaub", 0), timed("A", 0, 14, 30)},
       at(0, 10),
       "Heute 3 Termine, der erste um 14:30.",
       "3 appointments today, the first at 14:30."},
      {{whole_day("A", 0), whole_day("B", -1, 3)}, at(0, 10), "Heute 2 Termine.",
       "2 appointments today."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day_summary_sentence(c.events, c.now, kCet, true), c.german);
    EXPECT_EQ(day_summary_sentence(c.events, c.now, kCet, false), c.english);
  }
}

}  // namespace
}  // namespace vormelind

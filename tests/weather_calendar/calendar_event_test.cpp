/*
 * Checks the value logic of calendar events without a service or a network: hashes, the local days
 * an event covers, the sort order, title cleaning, and the time and entity formats used for Home
 * Assistant. The events come from the fixture builders, and most tests run a table of cases
 * against expected literals. Local days depend on the zone rule, so the same rule that builds an
 * event is also passed to the call under test.
 */
#include "weather_calendar/calendar_event.h"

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

TEST(CalendarEvent, IdentityAndListFingerprint) {
  // Both literals pin the hash function itself, so a change to its steps or its input fails here
  // even if the comparisons below still hold.
  EXPECT_EQ(timed_event("abc", 0, 0).hash(), 3609359729u);
  EXPECT_EQ(hash_events({}), 2166136261u);

  const TzRule rule = cet_rule();
  // The two differ only in their end. The event hash ignores the end, while the list fingerprint
  // must notice it, and also a repeated event.
  const CalendarEvent a = timed_event("Team", 1000, 2000);
  const CalendarEvent b = timed_event("Team", 1000, 5000);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_NE(hash_events({a}), hash_events({b}));
  EXPECT_NE(hash_events({a}), hash_events({a, a}));

  // All-day events are keyed by their day, not by the instant.
  CalendarEvent day = all_day_event("Team", rule, 20000, 20001);
  CalendarEvent moved = day;
  moved.start += 3600;
  EXPECT_EQ(day.hash(), moved.hash());
  moved.start_day += 1;
  EXPECT_NE(day.hash(), moved.hash());
  CalendarEvent timed = day;
  timed.all_day = false;
  EXPECT_NE(day.hash(), timed.hash());
}

TEST(CalendarEvent, DaySpans) {
  const TzRule rule = cet_rule();
  const int32_t d = days_from_civil(2026, 12, 1);
  struct Case {
    CalendarEvent event;
    int32_t first, last;
  };
  // The end is exclusive: days 20000 to 20003 cover 20000 up to 20002. An event whose start and
  // end day are equal still covers one day.
  const Case cases[] = {
      {all_day_event("a", rule, 20000, 20001), 20000, 20000},
      {all_day_event("a", rule, 20000, 20000), 20000, 20000},
      {all_day_event("a", rule, 20000, 20003), 20000, 20002},
      // Ends at local midnight: one day only; half an hour later: two.
      {timed_event("t", local_instant(rule, 2026, 12, 1, 23), local_instant(rule, 2026, 12, 2)), d,
       d},
      {timed_event("t", local_instant(rule, 2026, 12, 1, 23),
                   local_instant(rule, 2026, 12, 2, 0, 30)),
       d, d + 1},
      // An end before the start spans only the start day.
      {timed_event("t", local_instant(rule, 2026, 12, 1, 10), local_instant(rule, 2026, 11, 1)), d,
       d},
      // 23:30 UTC is already the next day one hour east.
      {timed_event("t", int64_t{d} * 86400 + 23 * 3600 + 1800, int64_t{d} * 86400 + 86000), d + 1,
       d + 1},
  };
  for (const Case& c : cases) {
    const CalendarEvent::DaySpan span = c.event.day_span(rule);
    EXPECT_EQ(span.first, c.first) << c.event.start;
    EXPECT_EQ(span.last, c.last) << c.event.start;
  }
  // Offset at the end: a summer event ending at local midnight of the
  // October change night stays on its day.
  const CalendarEvent night = timed_event("n", local_instant(rule, 2026, 10, 24, 22),
                                          local_instant(rule, 2026, 10, 25));
  // Midnight on 25 October is still summer time, 22:00 UTC on the 24th; the clocks go back only at
  // 3:00 local time.
  EXPECT_EQ(night.day_span(rule).last, days_from_civil(2026, 10, 24));
}

TEST(CalendarEvent, OrderOfAList) {
  const TzRule rule = fixed_rule(0);
  const int64_t day = 20000 * 86400LL;
  // The input is shuffled so that each rule has to act: the earlier start goes first, then the
  // title, then the calendar number. Titles compare by byte value, which puts "Zebra" before "a".
  std::vector<CalendarEvent> events = {
      timed_event("b", day + 3600, day + 7200, 1),
      timed_event("b", day + 3600, day + 7200, 0),
      timed_event("Zebra", day + 3600, day + 7200),
      timed_event("ab", day + 3600, day + 7200),
      timed_event("a", day + 3600, day + 7200),
      timed_event("early", day + 60, day + 120),
      all_day_event("holiday", rule, 20000, 20002),
      timed_event("yesterday", day - 3600, day + 36000),
  };
  sort_events(events, rule);
  std::vector<std::string> order;
  // The calendar number is appended because the two events titled "b" could not be told apart
  // otherwise.
  for (const CalendarEvent& e : events) order.push_back(e.title + std::to_string(e.calendar));
  const std::vector<std::string> expected = {"yesterday0", "holiday0", "early0", "Zebra0",
                                             "a0",         "ab0",      "b0",     "b1"};
  EXPECT_EQ(order, expected);
}

TEST(CalendarEvent, CleansTitles) {
  struct Case {
    std::string raw;
    std::string clean;
  };
  // Literals are split after some escapes because \x takes in every hex digit that follows:
  // "\x94b" would be read as one escape. Runs of blanks and control characters shrink to one
  // space, emoji and broken UTF-8 vanish, and some punctuation is replaced by a simpler form.
  const Case cases[] = {
      {"  Team\tMeeting\r\n", "Team Meeting"},
      {"Preis 12\xE2\x82\xAC", "Preis 12EUR"},
      {"\xE2\x80\x9E" "Zitat\xE2\x80\x9C", "\xE2\x80\x9E" "Zitat\xE2\x80\x9C"},
      {"a\xE2\x80\x94" "b\xE2\x80\xA2" "c\xE2\x80\x99" "d", "a\xE2\x80\x93" "b\xC2\xB7" "c'd"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"x\xF0\x9F\x8E\x89y\xFFz\xE2\x80\x8B!", "xyz!"},
      {" \t\xC2\xA0\xE3\x80\x80 ", ""},
      {"a \xF0\x9F\x8E\x89 b", "a b"},
      {"\xE2\x80\x90" "1\xE2\x80\xB2\xE2\x80\xB3", "-1'\""},
      {"a\x7F\x01" "b", "a b"},
      {"\xC2\x85" "x\xE2\x82", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_event_text(c.raw), c.clean) << c.raw;

  // The result is 80 bytes long: 77 letters and the three bytes of the ellipsis.
  const std::string cut = clean_event_text(std::string(500, 'x'));
  EXPECT_EQ(cut, std::string(77, 'x') + "\xE2\x80\xA6");
}

TEST(CalendarEvent, QueryTimeAndEntityCheck) {
  EXPECT_EQ(ha_calendar_time(int64_t{days_from_civil(2026, 12, 1)} * 86400 + 23 * 3600),
            "2026-12-01T23:00:00Z");
  // Times before 1970 must round down to the previous day; plain integer division would give day
  // 0.
  EXPECT_EQ(ha_calendar_time(-1), "1969-12-31T23:59:59Z");

  EXPECT_TRUE(is_calendar_entity("calendar.a"));
  EXPECT_TRUE(is_calendar_entity("calendar.family_2"));
  // "calendar." has 9 characters, so 9 + 87 = 96 is the longest id accepted and 97 is refused.
  EXPECT_TRUE(is_calendar_entity("calendar." + std::string(87, 'a')));
  EXPECT_FALSE(is_calendar_entity("calendar." + std::string(88, 'a')));
  for (const char* id : {"calendar.", "calendar.Family", "calendar.a-b", "sensor.abc",
                         "calendar.a.b", ""}) {
    EXPECT_FALSE(is_calendar_entity(id)) << id;
  }
}

}  // namespace
}  // namespace vormelind

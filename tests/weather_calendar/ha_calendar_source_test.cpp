/*
 * Checks the request for a calendar's events and the reading of the JSON list that comes back.
 * Most parsing tests go through read, which parses with the kCet rule and a fixed calendar index.
 * Tables of small answers then cover the accepted forms of start and end, and what happens when
 * one is missing or does not fit. Single bad elements are skipped, while a text that is not a
 * readable list fails as a whole.
 */
#include "weather_calendar/ha_calendar_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calendar_fixtures.h"

namespace vormelind {
namespace {

using testing::cet_rule;
using testing::local_instant;

const TzRule kCet = cet_rule();

std::vector<CalendarEvent> read(const std::string& answer, std::string* error = nullptr,
                                bool expect_ok = true) {
  std::vector<CalendarEvent> events;
  // The 2 is the calendar index, which has to come back in each event's calendar member.
  EXPECT_EQ(parse_ha_calendar_events(answer.data(), answer.size(), kCet, 2, events, error),
            expect_ok)
      << answer;
  return events;
}

TEST(HaCalendarSource, QueryAddress) {
  CalendarConfig config;
  config.ha_url = "http://ha.local:8123";
  config.token = "secret";
  // The index passed to ha_calendar_request counts just the entries that are calendars. Index 0 is
  // therefore calendar.family, although a sensor stands before it, and index 2 is past the end.
  config.calendars = {"sensor.not_a_calendar", "calendar.family", "calendar.work"};
  const TzRule plus_one = testing::fixed_rule(3600);
  // Midnight at UTC+1 is 23:00Z on the day before, which is why the address below starts on 30
  // November.
  const int64_t start = local_instant(plus_one, 2026, 12, 1);
  const int64_t end = local_instant(plus_one, 2026, 12, 8);
  CalHttpRequest request;
  ASSERT_TRUE(ha_calendar_request(config, 0, start, end, request));
  EXPECT_EQ(request.url,
            "http://ha.local:8123/api/calendars/calendar.family"
            "?start=2026-11-30T23:00:00Z&end=2026-12-07T23:00:00Z");
  EXPECT_EQ(request.token, "secret");
  EXPECT_EQ(request.max_bytes, 262144u);
  ASSERT_TRUE(ha_calendar_request(config, 1, start, end, request));
  EXPECT_NE(request.url.find("/calendar.work?"), std::string::npos);
  EXPECT_FALSE(ha_calendar_request(config, 2, start, end, request));
}

// The end date is exclusive: from the 24th to the 26th covers two days. An end that is not after
// the start, is of the timed kind or is null gives a single day.
TEST(HaCalendarSource, AllDayAnswers) {
  const int32_t eve = days_from_civil(2026, 12, 24);
  struct Case {
    const char* end;
    int32_t end_day;
  };
  const Case cases[] = {
      {R"("end":{"date":"2026-12-26"})", eve + 2},
      {R"("end":{"date":"2026-12-24"})", eve + 1},
      {R"("end":{"dateTime":"2026-12-26T10:00:00Z"})", eve + 1},
      {R"("end":null)", eve + 1},
  };
  for (const Case& c : cases) {
    const std::vector<CalendarEvent> events = read(
        std::string(R"([{"summary":"Feiertage","start":{"date":"2026-12-24"},)") + c.end + "}]");
    ASSERT_EQ(events.size(), 1u) << c.end;
    const CalendarEvent& e = events[0];
    EXPECT_TRUE(e.all_day);
    EXPECT_EQ(e.start_day, eve);
    EXPECT_EQ(e.end_day, c.end_day) << c.end;
    EXPECT_EQ(e.start, local_instant(kCet, 2026, 12, 24));
    // The instants are local midnights of the first day and of the day after the last, so they
    // depend on the rule passed in.
    EXPECT_EQ(e.end, kCet.local_to_utc(int64_t{c.end_day} * 86400));
    EXPECT_EQ(e.calendar, 2);
    EXPECT_EQ(e.title, "Feiertage");
  }
}

// The cases write the same start, 09:00Z, in different ways. A text without a zone is local time,
// so 10:00 in kCet is 09:00Z as well.
TEST(HaCalendarSource, TimedAnswers) {
  const int64_t nine_utc = local_instant(testing::fixed_rule(0), 2026, 12, 24, 9);
  struct Case {
    const char* element;
    int64_t start;
    int64_t length_s;
  };
  // Without a usable end the event lasts one hour. That covers a missing end, an end before the
  // start, and a plain date as the end of a timed event; the half-hour case has a good end and
  // keeps its 1800 s. The last case holds both members, and dateTime wins over date.
  const Case cases[] = {
      {R"({"start":{"dateTime":"2026-12-24T10:00:00+01:00"}})", nine_utc, 3600},
      {R"({"start":"2026-12-24T10:00:00+01:00","end":"2026-12-24T09:00:00+01:00"})", nine_utc,
       3600},
      {R"({"start":"2026-12-24T10:00:00","end":{"date":"2026-12-25"}})", nine_utc, 3600},
      {R"({"start":"2026-12-24T09:00:00Z","end":"2026-12-24T09:30:00Z"})", nine_utc, 1800},
      {R"({"start":{"dateTime":"2026-12-24T09:00:00Z","date":"2026-12-01"}})", nine_utc, 3600},
  };
  for (const Case& c : cases) {
    const std::vector<CalendarEvent> events = read(std::string("[") + c.element + "]");
    ASSERT_EQ(events.size(), 1u) << c.element;
    EXPECT_FALSE(events[0].all_day);
    EXPECT_EQ(events[0].start_day, 0);
    EXPECT_EQ(events[0].start, c.start) << c.element;
    EXPECT_EQ(events[0].end - events[0].start, c.length_s) << c.element;
    EXPECT_EQ(events[0].title, "");
  }
  // A "dateTime" that is not a text falls back to "date".
  const std::vector<CalendarEvent> fallback =
      read(R"([{"start":{"dateTime":5,"date":"2026-12-24"}}])");
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_TRUE(fallback[0].all_day);
}

TEST(HaCalendarSource, SkipsAndRefuses) {
  const std::vector<CalendarEvent> events = read(
      R"([1,"x",null,{"summary":"no start"},{"start":{"day":"2026-12-24"}},)"
      R"({"start":"someday"},{"summary":"  Zahn\u200barzt  ","start":"2026-12-24T10:00:00Z"}])");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].title, "Zahnarzt");

  const std::vector<CalendarEvent> longer =
      read(R"([{"summary":")" + std::string(200, 'a') + R"(","start":"2026-12-24"}])");
  ASSERT_EQ(longer.size(), 1u);
  // Titles are cut to 80 bytes: 77 letters plus the ellipsis, which takes three bytes in UTF-8.
  EXPECT_EQ(longer[0].title, std::string(77, 'a') + "\xE2\x80\xA6");

  EXPECT_TRUE(read("[]").empty());
  struct Case {
    const char* answer;
    const char* error;
  };
  const Case cases[] = {{R"({"message":"Entity not found."})", "not a list"},
                        {"", "EmptyInput"},
                        {"[{\"start\":", "IncompleteInput"},
                        {"<html>", "InvalidInput"},
                        {"[[[[[[[1]]]]]]]", "TooDeep"}};
  for (const Case& c : cases) {
    std::string error;
    // One element is put in beforehand; a failed parse must neither clear the list nor add to it.
    std::vector<CalendarEvent> out = {CalendarEvent{}};
    EXPECT_FALSE(parse_ha_calendar_events(c.answer, std::strlen(c.answer), kCet, 0, out, &error));
    EXPECT_EQ(error, c.error) << c.answer;
    EXPECT_EQ(out.size(), 1u);
  }
  std::string error;
  // This nesting is still within the limit. The inner list is not an event object, so it is
  // skipped and the result is empty.
  EXPECT_TRUE(read("[[[[[1]]]]]", &error).empty());
}

}  // namespace
}  // namespace vormelind

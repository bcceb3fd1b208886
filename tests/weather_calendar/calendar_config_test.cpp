/*
 * Checks how Settings become a CalendarConfig and how that configuration is judged before use. The
 * tests start from a working Home Assistant setup, change parts of it and pass it through
 * build_calendar_config. The outcome is read from the built fields, from the problem word or from
 * the number of usable sources.
 */
#include "weather_calendar/calendar_config.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

Settings home_assistant_settings() {
  Settings s;
  s.modules.calendar = true;
  s.modules.home_assistant = true;
  s.home_assistant.url = "http://ha.local:8123/api/";
  s.home_assistant.token = "secret";
  s.calendar.source = CalendarSourceKind::HomeAssistant;
  s.calendar.calendars = {"calendar.family"};
  return s;
}

std::string problem_of(const Settings& s) {
  // If the check failed without writing a word, "unset" would show up in the comparison.
  std::string word = "unset";
  const bool ok = calendar_config_problem(build_calendar_config(s), &word);
  return ok ? "ok" : word;
}

TEST(CalendarConfig, BuildsFromSettings) {
  Settings s = home_assistant_settings();
  s.calendar.days = 30;
  s.calendar.ical_url = "https://example.org/a.ics";
  const CalendarConfig config = build_calendar_config(s);
  EXPECT_TRUE(config.enabled);
  EXPECT_TRUE(config.ha_enabled);
  EXPECT_EQ(config.ha_url, "http://ha.local:8123");
  EXPECT_EQ(config.token, "secret");
  EXPECT_EQ(config.calendars, s.calendar.calendars);
  EXPECT_EQ(config.ical_url, s.calendar.ical_url);
  EXPECT_EQ(config.days, 30u);  // the service clamps, not the configuration
  EXPECT_EQ(config.tz.std_offset_s, 3600);

  // POSIX zones count hours west of Greenwich as positive, so the 5 becomes -5 * 3600 = -18000
  // seconds.
  s.timezone = "EST5EDT";
  EXPECT_EQ(build_calendar_config(s).tz.std_offset_s, -18000);
  s.timezone = "not a zone";
  const TzRule fallback = build_calendar_config(s).tz;
  EXPECT_EQ(fallback.std_offset_s, 3600);
  EXPECT_EQ(fallback.dst_offset_s, 7200);
  EXPECT_EQ(fallback.end.time_s, 10800);

  // An ftp address is not kept in part: the built URL is empty.
  s.home_assistant.url = "ftp://ha.local";
  EXPECT_EQ(build_calendar_config(s).ha_url, "");
}

TEST(CalendarConfig, Problems) {
  EXPECT_EQ(problem_of(home_assistant_settings()), "ok");

  Settings s = home_assistant_settings();
  s.modules.home_assistant = false;
  EXPECT_EQ(problem_of(s), "ha_off");
  s = home_assistant_settings();
  s.home_assistant.token.clear();
  EXPECT_EQ(problem_of(s), "ha_off");
  s = home_assistant_settings();
  s.home_assistant.url = "not an address";
  EXPECT_EQ(problem_of(s), "ha_off");
  s = home_assistant_settings();
  s.calendar.calendars = {"weather.home", "sensor.x"};
  EXPECT_EQ(problem_of(s), "no_calendars");

  s = home_assistant_settings();
  s.calendar.source = CalendarSourceKind::Ical;
  EXPECT_EQ(problem_of(s), "no_url");
  s.calendar.ical_url = "https://example.org/a.ics";
  s.modules.calendar = false;  // a test runs while the module is off
  EXPECT_EQ(problem_of(s), "ok");
  EXPECT_TRUE(calendar_config_problem(build_calendar_config(s), nullptr));
}

TEST(CalendarConfig, CountsSources) {
  Settings s = home_assistant_settings();
  // Four ids remain, a, b, c and e: weather.x is no calendar, and the second calendar.a is a
  // duplicate.
  s.calendar.calendars = {"calendar.a", "weather.x", "calendar.b", "calendar.c", "calendar.a",
                          "calendar.e"};
  EXPECT_EQ(count_valid_calendars(build_calendar_config(s)), 4u);
  // The capital C disqualifies the second id.
  s.calendar.calendars = {"calendar.a", "Calendar.b"};
  EXPECT_EQ(count_valid_calendars(build_calendar_config(s)), 1u);
  // For an iCal source the calendar list no longer counts: an empty URL gives 0, a set one gives
  // 1.
  s.calendar.source = CalendarSourceKind::Ical;
  EXPECT_EQ(count_valid_calendars(build_calendar_config(s)), 0u);
  s.calendar.ical_url = "https://example.org/a.ics";
  EXPECT_EQ(count_valid_calendars(build_calendar_config(s)), 1u);
}

}  // namespace
}  // namespace vormelind

/*
 * Checks what the web API tells about the calendar and how it answers a trial of the calendar
 * source. The fixture puts a CalendarService behind the fake device, with a fixed zone and clock,
 * and feeds it simulated events in place of a download. The tests change the service or the stored
 * settings first, then send requests and compare the JSON that comes back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/weather_calendar/calendar_fixtures.h"
#include "weather_calendar/calendar_service.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

using testing::all_day_event;
using testing::fixed_rule;
using testing::local_instant;
using testing::timed_event;

constexpr const char* kSecretAddress = "https://cal.example/feed.ics?token=s3cret";

// A service two hours east of UTC, its clock at 08:00 local on 2026-12-14.
class CalendarApiTest : public testing::WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    device.settings_.modules.calendar = true;
    device.settings_.calendar.source = CalendarSourceKind::Ical;
    device.settings_.calendar.ical_url = kSecretAddress;
    CalendarConfig config;
    config.tz = zone;
    service.configure(config, 0);
    service.set_clock(true, local_instant(zone, 2026, 12, 14, 8));
    device.calendar_service = &service;
  }

  // The service gets a pointer, so the list is kept in a member that outlives this call; the
  // caller's own list may be a temporary.
  void publish(const std::vector<CalendarEvent>& list) {
    events = list;
    service.set_simulated(&events);
  }
  int32_t day(int32_t d) const { return days_from_civil(2026, 12, d); }
  // Takes wall-clock time in the fixture's zone: at(14, 10) is 08:00 UTC, because the zone is 7200
  // seconds ahead.
  int64_t at(int32_t d, int32_t hour, int32_t minute = 0) const {
    return local_instant(zone, 2026, 12, d, hour, minute);
  }

  TzRule zone = fixed_rule(7200);
  CalendarService service;
  std::vector<CalendarEvent> events;
};

TEST_F(CalendarApiTest, AnswersNotSupportedWithoutTheService) {
  device.calendar_service = nullptr;
  for (const char* path : {"/api/calendar", "/api/calendar/test"}) {
    EXPECT_EQ(send("GET", path).body, R"({"error":"not_supported"})") << path;
  }
}

// All-day events end on the day after their last one. With today the 14th, an end of day(14) is
// already over, while "Trip" with an end of day(16) still covers today and tomorrow.
TEST_F(CalendarApiTest, UpcomingListsTodayAndTomorrowStillToCome) {
  publish({
      all_day_event("Ended yesterday", zone, day(13), day(14)),
      all_day_event("Trip", zone, day(13), day(16)),
      timed_event("Standup", at(14, 7, 0), at(14, 7, 55)),  // ended five minutes ago
      timed_event("Dentist", at(15, 10), at(15, 11, 30), 2),
      timed_event("Next week", at(21, 10), at(21, 11)),
  });
  ApiResponse response = send("GET", "/api/calendar");
  ASSERT_EQ(response.status, 200);
  // The reply may say that an address is set, but neither its host nor its token may appear
  // anywhere in the body.
  EXPECT_EQ(response.body.find("s3cret"), std::string::npos);
  EXPECT_EQ(response.body.find("cal.example"), std::string::npos);
  Json answer = testing::doc(response.body);
  EXPECT_EQ(answer["ical_url_set"], true);
  EXPECT_EQ(answer["source"], "ical");
  // The count covers the whole published list, while "upcoming" holds just the two events that
  // pass the filter.
  EXPECT_EQ(answer["count"], 5);
  EXPECT_FALSE(answer.contains("ics"));  // nothing downloaded yet
  EXPECT_EQ(json_write(answer["upcoming"]),
            R"([{"title":"Trip","all_day":true,"day":0,"calendar":0},)"
            R"({"title":"Dentist","all_day":false,"day":1,"time":"10:00","end":"11:30",)"
            R"("calendar":2}])");
}

// At 00:30 local the UTC date is still the 13th (22:30), so a day number worked out from UTC would
// make these events 1 instead of 0.
TEST_F(CalendarApiTest, TodayIsTheLocalDayAndTheListStopsAtTwenty) {
  // 00:30 local is still yesterday in UTC.
  service.set_clock(true, at(14, 0, 30));
  std::vector<CalendarEvent> list;
  for (int i = 0; i < 25; ++i) {
    // Numbering from 10 keeps the titles two digits wide. The 25 calls run from "Call 10" to "Call
    // 34", so a list cut at twenty ends with "Call 29".
    list.push_back(timed_event("Call " + std::to_string(10 + i), at(14, 9, i), at(14, 9, i + 1)));
  }
  publish(list);
  Json upcoming = testing::doc(send("GET", "/api/calendar").body)["upcoming"];
  ASSERT_EQ(upcoming.size(), 20u);
  EXPECT_EQ(upcoming[0]["title"], "Call 10");
  EXPECT_EQ(upcoming[0]["day"], 0);
  EXPECT_EQ(upcoming[19]["title"], "Call 29");

  // Without a valid clock there is no "today" to filter by: the list comes back empty, yet the
  // events are still counted.
  service.set_clock(false, 0);
  Json answer = testing::doc(send("GET", "/api/calendar").body);
  EXPECT_EQ(answer["count"], 25);
  EXPECT_TRUE(answer["upcoming"].empty());
}

TEST_F(CalendarApiTest, TestChecksTheBodyAndEndsAtOnceWithoutAnAddress) {
  device.settings_.calendar.ical_url.clear();
  EXPECT_EQ(send("GET", "/api/calendar/test").body,
            R"({"started":false,"done":false,"ok":false})");
  // Neither the body nor the settings give an address, so the trial is started and done within the
  // same reply.
  EXPECT_EQ(send("POST", "/api/calendar/test", R"({"source":"ical"})").body,
            R"({"started":true,"done":true,"ok":false,"error":"no_url","events":0,"name":"",)"
            R"("bytes":0,"unsupported":0})");

  const std::string kept = send("GET", "/api/calendar/test").body;
  ApiResponse unknown = send("POST", "/api/calendar/test", R"({"source":"ical","colour":1})");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, R"({"error":"invalid","field":"calendar.colour","reason":"unknown"})");
  // An array is well-formed JSON but not an object, and is refused like broken text. Refused
  // requests must leave the result of the last trial as it was.
  EXPECT_EQ(send("POST", "/api/calendar/test", "[]").body, R"({"error":"invalid_json"})");
  EXPECT_EQ(send("GET", "/api/calendar/test").body, kept);
  EXPECT_TRUE(device.settings_.calendar.ical_url.empty());  // the stored settings stay
}

}  // namespace
}  // namespace vormelind

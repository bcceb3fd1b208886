/*
 * Drives CalendarService through whole refresh cycles without a network or real waiting. A test
 * configures the service and moves its two clocks with tick() until the fake transport has
 * recorded a request; answer() then feeds a body into the service's sink, and the next tick() lets
 * the service collect the result and publish it. The transport holds one download at a time, so
 * each must be answered and collected before the next can start. Status, error word, events,
 * revision and the time to the next fetch show the outcome.
 */
#include "weather_calendar/calendar_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar_fixtures.h"
#include "weather_calendar/ha_calendar_source.h"

namespace vormelind {
namespace {

using testing::cet_rule;
using testing::local_instant;

// Hands each download to the test, which ends it with an answer.
class FakeCalTransport : public CalTransport {
 public:
  bool online = true;
  std::vector<CalHttpRequest> requests;

  bool available() override { return online; }
  bool start(const CalHttpRequest& request, CalSink* sink) override {
    // Only one download fits. The slot stays taken after answer() and is freed by poll(), so an
    // unanswered request blocks every later one.
    if (sink_ != nullptr) return false;
    requests.push_back(request);
    sink_ = sink;
    finished_ = false;
    return true;
  }
  bool poll(CalHttpResult& out) override {
    // Reports nothing until the test has called answer(); after that the result is handed out
    // once.
    if (sink_ == nullptr || !finished_) return false;
    out = result_;
    sink_ = nullptr;
    return true;
  }
  bool running() const { return sink_ != nullptr; }

  // Ends the running download; the body reaches the sink in small pieces.
  void answer(int status, const std::string& body = "", const std::string& error = "") {
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(running());
    result_ = CalHttpResult();
    result_.status = status;
    result_.error = error;
    // Seven bytes cut through keywords, lines and JSON strings, so the parsers have to carry their
    // state from one write to the next.
    constexpr size_t kPiece = 7;
    for (size_t at = 0; at < body.size(); at += kPiece) {
      const size_t length = std::min(kPiece, body.size() - at);
      result_.bytes += length;
      // A refused piece ends the body, as the sink wants no more. The piece is already counted in
      // bytes.
      if (!sink_->write(body.data() + at, length)) {
        result_.error = "aborted";
        break;
      }
    }
    finished_ = true;
  }

 private:
  CalSink* sink_ = nullptr;
  bool finished_ = false;
  CalHttpResult result_;
};

// The start is in UTC seconds; ha_answer() lets each appointment last 1800 seconds.
struct Appointment {
  std::string title;
  int64_t start;
};

// Titles go into the JSON unescaped, so they must not contain quotes or backslashes. An empty list
// gives "[]", a valid answer without events.
std::string ha_answer(const std::vector<Appointment>& appointments) {
  std::string json = "[";
  for (const Appointment& a : appointments) {
    // A length above 1 means that an entry already follows the opening bracket.
    if (json.size() > 1) json += ",";
    json += R"({"summary":")" + a.title + R"(","start":{"dateTime":")" +
            ha_calendar_time(a.start) + R"("},"end":{"dateTime":")" +
            ha_calendar_time(a.start + 1800) + R"("}})";
  }
  return json + "]";
}

class CalendarServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { service.set_transport(&transport); }

  CalendarConfig ha_config(std::vector<std::string> calendars) {
    CalendarConfig config;
    config.enabled = true;
    config.source = CalendarSourceKind::HomeAssistant;
    config.ha_enabled = true;
    config.ha_url = "http://ha.local:8123";
    config.token = "tok";
    config.calendars = std::move(calendars);
    config.tz = cet_rule();
    return config;
  }

  CalendarConfig ical_config() {
    // Starts from the Home Assistant values on purpose: the token stays set, and a later test
    // checks that it is not sent to the iCal address.
    CalendarConfig config = ha_config({});
    config.source = CalendarSourceKind::Ical;
    config.ical_url = "https://example.org/cal.ics";
    return config;
  }

  // Moves both clocks on by ms and steps the service.
  void tick(uint32_t ms = 0) {
    now_ms += ms;
    utc_ms += ms;
    // The wall clock is set before the step, so that update() already works with the new time. A
    // call with 0 ms just lets the service collect an answer or start what is due.
    service.set_clock(clock_valid, utc_ms / 1000);
    service.update(now_ms);
  }

  // Steps until a new download has started, at most `limit_ms` ahead.
  uint32_t wait_for_download(uint32_t limit_ms = 2000000) {
    // Counts requests, so a download that is already running does not end the wait. The default
    // limit of 2000 seconds is longer than the longest pause tested here, 30 minutes and 15
    // seconds.
    const size_t before = transport.requests.size();
    uint32_t waited = 0;
    while (transport.requests.size() == before && waited < limit_ms) {
      tick(500);
      waited += 500;
    }
    EXPECT_GT(transport.requests.size(), before);
    return waited;
  }

  int64_t today_at(int32_t hour) const {
    return local_instant(cet_rule(), 2026, 12, 1, hour);
  }

  // Declared before the service and therefore destroyed after it, as the service keeps a pointer
  // to it.
  FakeCalTransport transport;
  CalendarService service;
  uint32_t now_ms = 4000000000u;  // near the wrap-around on purpose
  int64_t utc_ms = local_instant(cet_rule(), 2026, 12, 1, 8) * 1000;
  bool clock_valid = true;
};

TEST_F(CalendarServiceTest, FirstRefreshAndPublishing) {
  EXPECT_EQ(service.status(), CalendarStatus::Off);
  // Only one of the three entries leads to a download; the Ok after a single answer below confirms
  // it.
  const CalendarConfig config = ha_config({"calendar.family", "weather.x", "calendar.family"});
  service.configure(config, now_ms);
  EXPECT_EQ(service.status(), CalendarStatus::Loading);
  EXPECT_EQ(service.age_s(now_ms), -1);
  // The first refresh is due 2000 ms after configure(). The repeated calls below must not restart
  // this delay, or the request would be missing at the last millisecond.
  tick(1999);
  EXPECT_TRUE(transport.requests.empty());
  // The same values, or only other daylight-saving dates, change nothing.
  service.configure(config, now_ms);
  CalendarConfig other_dates = config;
  other_dates.tz.start.week = 2;
  service.configure(other_dates, now_ms);
  tick(1);
  ASSERT_EQ(transport.requests.size(), 1u);
  // The window starts at local midnight on 1 December, which is 23:00 UTC the day before, and
  // covers seven days.
  EXPECT_EQ(transport.requests[0].url,
            "http://ha.local:8123/api/calendars/calendar.family"
            "?start=2026-11-30T23:00:00Z&end=2026-12-07T23:00:00Z");
  EXPECT_EQ(service.next_fetch_in(now_ms), 0u);

  const uint32_t revision = service.revision();
  // The later appointment comes first in the answer, so the service has to sort.
  transport.answer(200, ha_answer({{"Zahnarzt", today_at(14)}, {"Team", today_at(9)}}));
  tick(10);
  EXPECT_EQ(service.status(), CalendarStatus::Ok);
  ASSERT_EQ(service.events().size(), 2u);
  EXPECT_EQ(service.events()[0].title, "Team");
  EXPECT_GE(service.revision(), revision + 2);  // the list and the cycle
  // The next refresh follows after 15 minutes plus up to one minute extra; the 10 ms allow for the
  // last tick.
  EXPECT_GE(service.next_fetch_in(now_ms), 900000u - 10);
  EXPECT_LE(service.next_fetch_in(now_ms), 960000u);
  // Ages are whole seconds, rounded down: 5999 ms gives 5.
  EXPECT_EQ(service.age_s(now_ms + 5999), 5);

  // The same answer again: the list stays, only the cycle counts.
  wait_for_download();
  transport.answer(200, ha_answer({{"Zahnarzt", today_at(14)}, {"Team", today_at(9)}}));
  // Read after answer(), which only completes the download; the service notices it in the
  // following tick.
  const uint32_t before = service.revision();
  tick(10);
  EXPECT_EQ(service.revision(), before + 1);
}

TEST_F(CalendarServiceTest, SecondCalendarMissing) {
  service.configure(ha_config({"calendar.family", "calendar.gone"}), now_ms);
  wait_for_download();
  transport.answer(200, ha_answer({{"Team", today_at(9)}}));
  tick();
  ASSERT_EQ(transport.requests.size(), 2u);  // the second starts at once
  EXPECT_NE(transport.requests[1].url.find("calendar.gone"), std::string::npos);
  transport.answer(404, R"({"message":"not found"})");
  tick();
  // One calendar delivered, so its events stay visible and the status is Stale, not Error.
  EXPECT_EQ(service.status(), CalendarStatus::Stale);
  EXPECT_EQ(service.last_error(), "not_found");
  ASSERT_EQ(service.events().size(), 1u);
  EXPECT_EQ(service.events()[0].calendar, 0);
  // A missing calendar is asked again after 30 minutes plus up to 15 seconds, not after the one
  // minute of the first back-off step.
  EXPECT_GE(service.next_fetch_in(now_ms), 1800000u);
  EXPECT_LE(service.next_fetch_in(now_ms), 1815000u);
}

TEST_F(CalendarServiceTest, BackOffLadder) {
  service.configure(ha_config({"calendar.family"}), now_ms);
  // Waiting times after consecutive failures, in minutes. The repeated 15 checks that the last
  // step holds.
  const uint32_t minutes[] = {1, 2, 5, 10, 15, 15, 15};
  for (uint32_t m : minutes) {
    wait_for_download();
    transport.answer(0, "", "dns");
    tick();
    EXPECT_EQ(service.last_error(), "unreachable:dns");
    EXPECT_EQ(service.status(), CalendarStatus::Error);
    EXPECT_GE(service.next_fetch_in(now_ms), m * 60000);
    // Up to 15 seconds are added to each step.
    EXPECT_LE(service.next_fetch_in(now_ms), m * 60000 + 15000);
  }
  wait_for_download();
  transport.answer(200, "[]");
  tick();
  EXPECT_EQ(service.status(), CalendarStatus::Ok);
  EXPECT_EQ(service.last_error(), "");
  wait_for_download();
  transport.answer(500);
  tick();
  // Stale here, because a refresh succeeded before; the failures above had no earlier success and
  // gave Error.
  EXPECT_EQ(service.status(), CalendarStatus::Stale);
  EXPECT_EQ(service.last_error(), "http_500");
  // 60 + 15 seconds: the success in between has put the ladder back to its first step.
  EXPECT_LE(service.next_fetch_in(now_ms), 75000u);
}

TEST_F(CalendarServiceTest, ErrorWords) {
  struct Case {
    int status;
    const char* error;
    const char* word;
  };
  // Status 0 stands for a download without an HTTP answer. Known transport words are passed on
  // behind "unreachable:", an unknown one becomes "other", and too_large stands alone.
  const Case cases[] = {
      {401, "", "unauthorized"},        {403, "", "unauthorized"},
      {404, "", "not_found"},           {429, "", "http_429"},
      {0, "too_large", "too_large"},    {0, "", "unreachable"},
      {0, "tls", "unreachable:tls"},    {0, "curl_missing", "unreachable:curl_missing"},
      {0, "weird", "unreachable:other"}};
  for (const Case& c : cases) {
    CalHttpResult result;
    result.status = c.status;
    result.error = c.error;
    EXPECT_EQ(fetch_error_text(result), c.word);
  }

  struct Download {
    bool ical;
    int status;
    std::string body;
    const char* word;
  };
  // Three of these fail despite status 200 because of their content: a web page, a calendar
  // without its END line, and a JSON object where a list is expected. The 300000 blanks exceed the
  // size allowed for a Home Assistant answer.
  const Download downloads[] = {
      {true, 200, "<!DOCTYPE html><html>Sign in</html>", "not_ics"},
      {true, 403, "Forbidden", "unauthorized"},
      {true, 200, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n", "truncated"},
      {false, 200, std::string(300000, ' '), "too_large"},
      {false, 200, R"({"message":"Entity not found."})", "invalid_answer"},
  };
  for (const Download& d : downloads) {
    // A new service for each case has no earlier success and no back-off, so every failure gives
    // Error and the request starts after the usual 2 seconds.
    CalendarService fresh;
    fresh.set_transport(&transport);
    fresh.configure(d.ical ? ical_config() : ha_config({"calendar.a"}), now_ms);
    now_ms += 2000;
    fresh.set_clock(true, utc_ms / 1000);
    fresh.update(now_ms);
    transport.answer(d.status, d.body);
    // This step also frees the shared transport; without it the next case could not start its
    // download.
    fresh.update(now_ms);
    EXPECT_EQ(fresh.last_error(), d.word) << d.body.substr(0, 20);
    EXPECT_EQ(fresh.status(), CalendarStatus::Error);
  }
}

TEST_F(CalendarServiceTest, WaitsForTheClockAndTheNetwork) {
  clock_valid = false;
  service.configure(ical_config(), now_ms);
  tick(2000);
  EXPECT_TRUE(transport.requests.empty());
  EXPECT_EQ(service.last_error(), "no_clock");
  EXPECT_EQ(service.status(), CalendarStatus::Loading);
  // Without a valid clock no window can be calculated, so the service looks again after 10
  // seconds. A missing network gives the same pause.
  EXPECT_EQ(service.next_fetch_in(now_ms), 10000u);
  clock_valid = true;
  transport.online = false;
  tick(10000);
  EXPECT_EQ(service.last_error(), "no_clock");  // the first word stays
  EXPECT_EQ(service.next_fetch_in(now_ms), 10000u);
  transport.online = true;
  tick(10000);
  EXPECT_EQ(transport.requests.size(), 1u);
  // 16777216 bytes are 16 MiB.
  EXPECT_EQ(transport.requests[0].max_bytes, 16777216u);
  EXPECT_EQ(transport.requests[0].token, "");
}

TEST_F(CalendarServiceTest, ConfigurationChangeDropsTheRunningAnswer) {
  service.configure(ha_config({"calendar.a"}), now_ms);
  wait_for_download();
  tick(1000);
  service.configure(ha_config({"calendar.b"}), now_ms);
  // 3000 ms exceed the start delay of 2000 ms.
  tick(3000);  // the new refresh is due, but the old download still runs
  ASSERT_EQ(transport.requests.size(), 1u);
  transport.answer(401);
  // The same step collects the old answer and starts the new request. The 401 belongs to the old
  // configuration and must leave neither an error word nor a back-off behind.
  tick();
  ASSERT_EQ(transport.requests.size(), 2u);
  EXPECT_NE(transport.requests[1].url.find("calendar.b"), std::string::npos);
  EXPECT_EQ(service.last_error(), "");
  EXPECT_EQ(service.status(), CalendarStatus::Loading);
}

TEST_F(CalendarServiceTest, NewLocalDayMovesTheWindow) {
  utc_ms = local_instant(cet_rule(), 2026, 12, 1, 23, 50) * 1000;
  service.configure(ha_config({"calendar.a"}), now_ms);
  wait_for_download();
  transport.answer(200, "[]");
  tick();
  tick(10 * 60000);  // 0:00:xx on 2 December
  const uint32_t waited = wait_for_download(40000);
  // The regular refresh is still at least five minutes away, so a download this early can only
  // come from the change of day.
  EXPECT_LE(waited, 32500u);
  EXPECT_NE(transport.requests.back().url.find("start=2026-12-01T23:00:00Z"), std::string::npos);
}

TEST_F(CalendarServiceTest, TestsAConfiguration) {
  service.configure(ha_config({"calendar.a"}), now_ms);
  wait_for_download();
  transport.answer(200, ha_answer({{"Live", today_at(9)}}));
  tick();
  // Kept for comparison: a test run must not touch the published events or the status.
  const std::vector<CalendarEvent> live = service.events();

  service.start_test(ha_config({"calendar.one", "calendar.two", "calendar.three"}));
  EXPECT_TRUE(service.test().started);
  EXPECT_FALSE(service.test().done);
  // A test run does not wait for the start delay; a step of 0 ms is enough.
  tick();
  ASSERT_EQ(transport.requests.size(), 2u);
  transport.answer(200, ha_answer({{"A", today_at(9)}, {"B", today_at(10)}}));
  tick();
  ASSERT_EQ(transport.requests.size(), 3u);
  transport.answer(403);
  tick();
  EXPECT_EQ(transport.requests.size(), 3u);  // the third is not asked
  EXPECT_TRUE(service.test().done);
  EXPECT_FALSE(service.test().ok);
  EXPECT_EQ(service.test().error, "unauthorized");
  // Both events of the first calendar count, although the run failed at the second.
  EXPECT_EQ(service.test().events, 2u);
  EXPECT_EQ(service.events().size(), live.size());
  EXPECT_EQ(service.status(), CalendarStatus::Ok);

  CalendarConfig no_token = ha_config({"calendar.a"});
  no_token.token.clear();
  // An unusable configuration ends the test at once, without a tick. A missing network, below, is
  // noticed only in the next step.
  service.start_test(no_token);
  EXPECT_TRUE(service.test().done);
  EXPECT_EQ(service.test().error, "ha_off");

  transport.online = false;
  service.start_test(ical_config());
  EXPECT_FALSE(service.test().done);
  tick();
  EXPECT_TRUE(service.test().done);
  EXPECT_EQ(service.test().error, "no_network");

  transport.online = true;
  service.start_test(ical_config());
  tick();
  // The event has no SUMMARY but still counts.
  transport.answer(200, "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Team\r\nBEGIN:VEVENT\r\n"
                        "DTSTART:20261201T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  tick();
  EXPECT_TRUE(service.test().ok);
  EXPECT_EQ(service.test().name, "Team");
  EXPECT_EQ(service.test().events, 1u);
  EXPECT_GT(service.test().stats.bytes, 0u);
}

TEST_F(CalendarServiceTest, MergesAtMost64) {
  service.configure(ha_config({"calendar.a", "calendar.b", "calendar.c", "calendar.d"}), now_ms);
  wait_for_download();
  for (int calendar = 0; calendar < 4; ++calendar) {
    std::vector<Appointment> appointments;
    for (int i = 0; i < 30; ++i) {
      // The calendars are offset by one second each, so the merged list takes turns between them:
      // four events per hour.
      appointments.push_back({"E" + std::to_string(calendar), today_at(9) + i * 3600 + calendar});
    }
    transport.answer(200, ha_answer(appointments));
    // Collects this calendar and starts the next one, which the next answer() needs.
    tick();
  }
  ASSERT_EQ(service.events().size(), 64u);
  EXPECT_TRUE(std::is_sorted(service.events().begin(), service.events().end(),
                             [](const CalendarEvent& a, const CalendarEvent& b) {
                               return compare_events(a, b, cet_rule());
                             }));
  // 64 places hold 16 hours of four events, so the last one kept is hour 15 of calendar 3.
  EXPECT_EQ(service.events().back().start, today_at(9) + 15 * 3600 + 3);

  // One calendar keeps its 64 earliest events.
  CalendarService single;
  single.set_transport(&transport);
  single.configure(ha_config({"calendar.a"}), now_ms);
  now_ms += 2000;
  single.set_clock(true, utc_ms / 1000);
  single.update(now_ms);
  std::vector<Appointment> many;
  // 70 events, latest first: a service that simply stopped after 64 would keep the wrong ones. The
  // six latest have to give way, which leaves number 63 as the last.
  for (int i = 69; i >= 0; --i) many.push_back({"E", today_at(9) + i * 600});
  transport.answer(200, ha_answer(many));
  single.update(now_ms);
  ASSERT_EQ(single.events().size(), 64u);
  EXPECT_EQ(single.events().back().start, today_at(9) + 63 * 600);
}

}  // namespace
}  // namespace vormelind

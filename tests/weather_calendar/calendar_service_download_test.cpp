// The calendar service over the real calendar transport, against a small
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "calendar_fixtures.h"
#include "core/platform_services.h"
#include "platform/transports.h"
#include "tests/platform/test_http_server.h"
#include "weather_calendar/calendar_service.h"

namespace vormelind {
namespace {

using sim::testing::TestHttpServer;

// One weekly event and 400 old ones, 401 in total. The series starts on a Monday but repeats on
// Wednesdays, so the parser has to apply BYDAY and not just add weeks to DTSTART.
std::string weekly_calendar() {
  std::string doc =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Verein\r\n"
      "BEGIN:VEVENT\r\nUID:training\r\nSUMMARY:Training\r\n"
      "DTSTART;TZID=Europe/Berlin:20261102T190000\r\nDURATION:PT90M\r\n"
      "RRULE:FREQ=WEEKLY;BYDAY=WE\r\nEND:VEVENT\r\n";
  // Padding, so that the body arrives in many pieces.
  for (int i = 0; i < 400; ++i) {
    // These lie years before the queried week: they count in the statistics but must not be
    // published.
    doc += "BEGIN:VEVENT\r\nSUMMARY:Old " + std::to_string(i) +
           "\r\nDTSTART:20200101T100000Z\r\nEND:VEVENT\r\n";
  }
  return doc + "END:VCALENDAR\r\n";
}

class CalendarDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both routes are registered before the server starts.
    server_.server().Get("/club.ics", [](const httplib::Request&, httplib::Response& response) {
      const std::string body = weekly_calendar();
      // The provider is called after this handler has returned, hence the copy of the body in the
      // lambda. Each call sends at most 1000 bytes from the given offset; once the offset reaches
      // the end, done() closes the chunked answer.
      response.set_chunked_content_provider(
          "text/calendar", [body](size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) {
              sink.write(body.data() + offset, std::min<size_t>(1000, body.size() - offset));
            } else {
              sink.done();
            }
            return true;
          });
    });
    server_.server().Get("/api/calendars/calendar.family", [](const httplib::Request& request,
                                                              httplib::Response& response) {
      // The body is the same with a wrong token, so only the status 401 can reveal the failure.
      response.status = request.get_header_value("Authorization") == "Bearer tok" ? 200 : 401;
      response.set_content(R"([{"summary":"Elternabend",)"
                           R"("start":{"dateTime":"2026-12-03T18:00:00+01:00"},)"
                           R"("end":{"dateTime":"2026-12-03T20:00:00+01:00"}}])",
                           "application/json");
    });
    ASSERT_TRUE(server_.start());
    service_.set_transport(&sim::calendar_transport());
    // curl's work files go to a folder of the test's own, not the user's.
    char pattern[] = "/tmp/quillop-calendar-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    data_dir_ = pattern;
    // The options are shared with the rest of the process, so the old folder is kept for TearDown.
    saved_data_dir_ = sim::sim_options().data_dir;
    sim::sim_options().data_dir = data_dir_;
  }
  void TearDown() override {
    // An empty name means that SetUp stopped before it changed the options, so there is nothing to
    // restore or delete.
    if (data_dir_.empty()) return;
    sim::sim_options().data_dir = saved_data_dir_;
    std::filesystem::remove_all(data_dir_);
  }

  CalendarConfig base_config() {
    CalendarConfig config;
    config.enabled = true;
    config.tz = testing::cet_rule();
    return config;
  }

  // Steps the service in real time until a refresh cycle has finished.
  bool run_until_published() {
    // Read on entry, so call this after configure(); only a later change of the revision counts.
    const uint32_t first_revision = service_.revision();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      // The service's clock gains 50 ms for about 2 ms of real waiting, so its start delay of 2
      // seconds takes 40 steps. The wall clock stays at 8:00, which keeps the queried window
      // fixed.
      now_ms_ += 50;
      service_.set_clock(true, testing::local_instant(testing::cet_rule(), 2026, 12, 1, 8));
      service_.update(now_ms_);
      if (service_.revision() != first_revision) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  TestHttpServer server_;
  std::string data_dir_;
  std::string saved_data_dir_;
  CalendarService service_;
  uint32_t now_ms_ = 1000;
};

TEST_F(CalendarDownload, ICalendarStreamsIntoTheParser) {
  CalendarConfig config = base_config();
  config.source = CalendarSourceKind::Ical;
  config.ical_url = server_.url("/club.ics");
  service_.configure(config, now_ms_);
  ASSERT_TRUE(run_until_published());
  EXPECT_EQ(service_.status(), CalendarStatus::Ok) << service_.last_error();
  EXPECT_EQ(service_.ical_name(), "Verein");
  // Equal sizes show that no piece of the chunked body was lost.
  EXPECT_EQ(service_.ical_stats().bytes, weekly_calendar().size());
  EXPECT_EQ(service_.ical_stats().events, 401u);
  ASSERT_EQ(service_.events().size(), 1u);  // Wednesday 2 December within the week
  EXPECT_EQ(service_.events()[0].title, "Training");
  EXPECT_EQ(service_.events()[0].start,
            testing::local_instant(testing::cet_rule(), 2026, 12, 2, 19));
  // PT90M is 90 * 60 = 5400 seconds.
  EXPECT_EQ(service_.events()[0].end - service_.events()[0].start, 5400);
}

TEST_F(CalendarDownload, HomeAssistantCalendarWithItsToken) {
  CalendarConfig config = base_config();
  config.ha_enabled = true;
  config.ha_url = server_.url("");
  config.token = "tok";
  config.calendars = {"calendar.family"};
  service_.configure(config, now_ms_);
  ASSERT_TRUE(run_until_published());
  EXPECT_EQ(service_.status(), CalendarStatus::Ok) << service_.last_error();
  ASSERT_EQ(service_.events().size(), 1u);
  EXPECT_EQ(service_.events()[0].title, "Elternabend");
  EXPECT_EQ(server_.seen().path, "/api/calendars/calendar.family");

  config.token = "wrong";
  service_.configure(config, now_ms_);
  ASSERT_TRUE(run_until_published());
  EXPECT_EQ(service_.last_error(), "unauthorized");
  // Error and not Stale, although the first refresh succeeded: the new token starts from scratch,
  // without the earlier result.
  EXPECT_EQ(service_.status(), CalendarStatus::Error);
}

}  // namespace
}  // namespace vormelind

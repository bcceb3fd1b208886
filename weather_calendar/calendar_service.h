#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cal_http_result.h"
#include "core/cal_sink.h"
#include "core/cal_transport.h"
#include "weather_calendar/calendar_config.h"
#include "weather_calendar/calendar_source.h"
#include "weather_calendar/ics_parser.h"

namespace vormelind {

// The one-off check of a configuration for the settings page.
struct CalendarTest {
  bool started = false;
  bool done = false;
  bool ok = false;
  std::string error;
  uint32_t events = 0;  // what the tested calendars delivered together
  std::string name;     // calendar name of a tested iCalendar address
  IcsParser::Stats stats;
};

// Downloads the user's appointments for whole local days from today, from
// one iCalendar address or up to four Home Assistant calendars, one
// download at a time, and publishes one merged, sorted list. Refreshes about
// every quarter of an hour, backs off after failures, and refreshes soon
// after the local date changes.
//
// Threads: only the sinks' write runs on the transport's worker thread; the
// service touches a sink before start and after poll has answered true.
class CalendarService : public CalendarSource {
 public:
  // Collects a Home Assistant answer up to a byte limit.
  class BodySink : public CalSink {
   public:
    bool write(const char* bytes, size_t length) override;
    void prepare(uint64_t max_bytes);
    void release();

    std::string body;
    uint64_t max_bytes = 0;
    bool overflow = false;
  };

  // Streams an iCalendar answer into the parser, which refuses a body that
  // is not iCalendar within its first bytes.
  class IcsSink : public CalSink {
   public:
    bool write(const char* bytes, size_t length) override { return parser.feed(bytes, length); }

    IcsParser parser;
  };

  const char* name() const override { return "calendar"; }
  void update(uint32_t now_ms) override;
  CalendarStatus status() const override;
  const std::vector<CalendarEvent>& events() const override { return events_; }
  bool clock_valid() const override { return clock_valid_; }
  int64_t now_utc() const override { return now_utc_; }
  const TzRule& tz_rule() const override { return config_.tz; }
  uint32_t days() const override { return config_.days; }

  // Grows after every finished refresh cycle and every change of the list.
  uint32_t revision() const override { return revision_; }

  // Borrowed; while null, update does nothing.
  void set_transport(CalTransport* transport) { transport_ = transport; }
  // Called before every update; false while the wall clock is unknown.
  void set_clock(bool valid, int64_t utc_s);
  void configure(const CalendarConfig& config, uint32_t now_ms);
  // The result arrives in test() over the next updates.
  void start_test(const CalendarConfig& config);
  // A non-null list replaces the fetched events until null is given.
  void set_simulated(const std::vector<CalendarEvent>* list);

  // Seconds since the last refresh without failure, -1 without data.
  int32_t age_s(uint32_t now_ms) const;
  // 0 while a download runs or nothing is scheduled.
  uint32_t next_fetch_in(uint32_t now_ms) const;
  const std::string& last_error() const { return last_error_; }
  const IcsParser::Stats& ical_stats() const { return ical_stats_; }
  const std::string& ical_name() const { return ical_name_; }
  const CalendarTest& test() const { return test_; }

 private:
  enum class InFlight : uint8_t { None, Refresh, Test };

  struct Answer {
    std::vector<CalendarEvent> events;
    std::string error;
    std::string name;
    IcsParser::Stats stats;
  };

  void handle_refresh_answer(const CalHttpResult& result, uint32_t now_ms);
  void handle_test_answer(const CalHttpResult& result);
  bool start_test_download();
  void end_test(const char* error);
  bool start_download(const CalendarConfig& config, size_t index);
  bool handle_answer(const CalendarConfig& config, size_t index, const CalHttpResult& result,
                     Answer& answer);
  void step_refresh(uint32_t now_ms);
  void schedule_refresh(uint32_t now_ms);
  void merge_events();
  void query_window(const CalendarConfig& config, int64_t& start, int64_t& end) const;
  uint32_t next_random();
  void note_waiting(const char* word);

  uint32_t revision_ = 0;
  CalTransport* transport_ = nullptr;
  uint32_t rng_state_ = 1;
  CalendarConfig config_;
  bool clock_valid_ = false;
  int64_t now_utc_ = 0;
  int32_t refresh_day_ = 0;
  std::vector<std::vector<CalendarEvent>> source_events_;
  std::vector<bool> source_ok_;
  std::vector<CalendarEvent> events_;
  uint32_t events_hash_ = hash_events({});
  bool has_data_ = false;
  uint32_t fetched_at_ms_ = 0;
  InFlight in_flight_ = InFlight::None;
  uint32_t config_serial_ = 0;
  uint32_t request_serial_ = 0;
  size_t source_index_ = 0;
  bool cycle_failed_ = false;
  uint32_t min_retry_ms_ = 0;
  std::string cycle_error_;
  bool armed_ = false;
  uint32_t next_fetch_ms_ = 0;
  uint8_t fail_count_ = 0;
  bool has_error_ = false;
  std::string last_error_;
  BodySink body_sink_;
  IcsSink ics_sink_;
  IcsParser::Stats ical_stats_;
  std::string ical_name_;
  bool test_requested_ = false;
  size_t test_index_ = 0;
  CalendarConfig test_config_;
  CalendarTest test_;
  bool simulated_ = false;
};

// The error word of a failed download.
std::string fetch_error_text(const CalHttpResult& result);

}  // namespace vormelind

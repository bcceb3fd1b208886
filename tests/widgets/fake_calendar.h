#pragma once

#include <string>
#include <vector>

#include "core/civil_date.h"
#include "weather_calendar/calendar_event.h"
#include "weather_calendar/calendar_source.h"

// A hand-set calendar in Central European time. Its clock stands on a
// local day and time; appointments are added by local day (0 = today) and
// time, and every change bumps the revision, as the real service does.
class FakeCalendar : public vormelind::CalendarSource {
 public:
  FakeCalendar() { vormelind::parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", rule_); }

  const char* name() const override { return "calendar"; }
  void update(uint32_t) override {}
  vormelind::CalendarStatus status() const override { return status_; }
  const std::vector<vormelind::CalendarEvent>& events() const override { return events_; }
  bool clock_valid() const override { return clock_valid_; }
  int64_t now_utc() const override { return now_; }
  const vormelind::TzRule& tz_rule() const override { return rule_; }
  uint32_t days() const override { return 7; }
  uint32_t revision() const override { return revision_; }

  // Monday 13 December 2027 is day 0.
  static int32_t day_number(int32_t day) {
    return vormelind::days_from_civil(2027, 12, 13) + day;
  }
  // UTC seconds of a local time, `day` days from today.
  int64_t at(int32_t day, int32_t hour, int32_t minute, int32_t second = 0) const {
    const int64_t local = int64_t{day_number(day)} * vormelind::kSecondsPerDay + hour * 3600 +
                          minute * 60 + second;
    return rule_.local_to_utc(local);
  }

  void set_clock(int32_t hour, int32_t minute, int32_t second = 0, int32_t day = 0) {
    now_ = at(day, hour, minute, second);
    clock_valid_ = true;
  }
  void publish(vormelind::CalendarStatus status) {
    status_ = status;
    ++revision_;
  }
  void add_timed(const std::string& title, int32_t day, int32_t hour, int32_t minute,
                 int32_t minutes_long) {
    vormelind::CalendarEvent e;
    e.start = at(day, hour, minute);
    e.end = e.start + minutes_long * 60;
    e.title = title;
    add(e);
  }
  void add_all_day(const std::string& title, int32_t first_day, int32_t days) {
    vormelind::CalendarEvent e;
    e.all_day = true;
    e.start_day = day_number(first_day);
    e.end_day = e.start_day + days;
    e.start = at(first_day, 0, 0);
    e.end = at(first_day + days, 0, 0);
    e.title = title;
    add(e);
  }
  void add(const vormelind::CalendarEvent& e) {
    events_.push_back(e);
    vormelind::sort_events(events_, rule_);
    ++revision_;
  }

  vormelind::CalendarStatus status_ = vormelind::CalendarStatus::Ok;
  std::vector<vormelind::CalendarEvent> events_;
  bool clock_valid_ = false;
  int64_t now_ = 0;
  vormelind::TzRule rule_;
  uint32_t revision_ = 0;
};

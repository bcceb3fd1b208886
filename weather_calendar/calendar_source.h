#pragma once

#include <cstdint>
#include <vector>

#include "core/calendar_words.h"
#include "core/data_source.h"
#include "core/tz_rule.h"
#include "weather_calendar/calendar_event.h"

namespace vormelind {

// What the App, the tiles and the web API read of the calendar.
class CalendarSource : public DataSource {
 public:
  virtual CalendarStatus status() const = 0;
  // Sorted with compare_events under tz_rule().
  virtual const std::vector<CalendarEvent>& events() const = 0;
  virtual bool clock_valid() const = 0;
  virtual int64_t now_utc() const = 0;
  virtual const TzRule& tz_rule() const = 0;
  // How many local days ahead, starting today, the events reach.
  virtual uint32_t days() const = 0;
  virtual bool is_stale() const { return status() == CalendarStatus::Stale; }
  // Grows whenever what the source offers changes.
  virtual uint32_t revision() const = 0;
};

}  // namespace vormelind

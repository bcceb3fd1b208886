#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cal_http_request.h"
#include "core/json_fwd.h"
#include "core/tz_rule.h"
#include "weather_calendar/calendar_config.h"
#include "weather_calendar/calendar_event.h"

// One Home Assistant calendar entity as a calendar source: the query over
// the service's window and the reading of its JSON answer.
namespace vormelind {

inline constexpr uint64_t kMaxHaCalendarBytes = 262144;
inline constexpr int kHaCalendarNestingLimit = 6;

// The request for the valid calendar entity at `index` (invalid ids are
// not counted); false when there is none.
bool ha_calendar_request(const CalendarConfig& config, size_t index, int64_t window_start,
                         int64_t window_end, CalHttpRequest& request);

// A "start" or "end" value: a text, or an object with "dateTime" or "date".
// A bare date gives a local day number and sets all_day; a date-time gives
// UTC seconds. Outputs are written only on true.
bool parse_ha_event_time(const TzRule& rule, const Json* value, int64_t& time, bool& all_day);

// Appends the events of one answer, each with `calendar` as its index.
// False, with the reason in error when given, unless the answer is a JSON
// list; elements without a readable start are skipped.
bool parse_ha_calendar_events(const char* data, size_t length, const TzRule& rule,
                              uint8_t calendar, std::vector<CalendarEvent>& events,
                              std::string* error);

}  // namespace vormelind

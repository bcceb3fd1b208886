/*
 * Builds the query for one calendar and turns its JSON answer into CalendarEvent values. The
 * request side picks an entity by its place among the valid ids; the answer side parses the whole
 * text first, then reads the list elements through parse_ha_event_time. An element's start decides
 * between the all-day branch, which works in local day numbers, and the timed one, which works in
 * UTC seconds. Nothing is kept between calls.
 */
#include "weather_calendar/ha_calendar_source.h"

#include <string_view>

#include "core/iso_datetime.h"
#include "core/json.h"

namespace vormelind {
namespace {

constexpr int64_t kDefaultTimedLengthS = 3600;

const std::string* valid_calendar_at(const CalendarConfig& config, size_t index) {
  size_t seen = 0;
  for (const std::string& id : config.calendars) {
    if (!is_calendar_entity(id)) continue;
    // With one invalid id followed by valid ids A and B, index 0 gives A and index 1 gives B.
    if (seen++ == index) return &id;
  }
  return nullptr;
}

}  // namespace

bool ha_calendar_request(const CalendarConfig& config, size_t index, int64_t window_start,
                         int64_t window_end, CalHttpRequest& request) {
  const std::string* id = valid_calendar_at(config, index);
  if (id == nullptr) return false;
  // Nothing needs escaping: the id is [a-z0-9_.], the times [0-9TZ:-].
  request.url = config.ha_url + "/api/calendars/" + *id + "?start=" +
                ha_calendar_time(window_start) + "&end=" + ha_calendar_time(window_end);
  request.token = config.token;
  request.max_bytes = kMaxHaCalendarBytes;
  return true;
}

bool parse_ha_event_time(const TzRule& rule, const Json* value, int64_t& time, bool& all_day) {
  const Json* text = value;
  if (json_is_object(value)) {
    text = json_member(value, "dateTime");
    // dateTime wins; date is looked up when dateTime is missing or not a string.
    if (!json_is_string(text)) text = json_member(value, "date");
  }
  if (!json_is_string(text)) return false;
  int64_t parsed = 0;
  bool date = false;
  if (!parse_iso_datetime(text->get_ref<const std::string&>().c_str(), rule, parsed, &date)) {
    return false;
  }
  time = parsed;
  all_day = date;
  return true;
}

bool parse_ha_calendar_events(const char* data, size_t length, const TzRule& rule,
                              uint8_t calendar, std::vector<CalendarEvent>& events,
                              std::string* error) {
  Json answer;
  const JsonError parsed =
      json_parse(std::string_view(data, length), answer, kHaCalendarNestingLimit);
  if (parsed != JsonError::None) {
    if (error != nullptr) *error = json_error_name(parsed);
    return false;
  }
  if (!answer.is_array()) {
    if (error != nullptr) *error = "not a list";
    return false;
  }
  for (const Json& element : answer) {
    if (!element.is_object()) continue;
    int64_t start = 0;
    bool start_is_date = false;
    if (!parse_ha_event_time(rule, json_member(element, "start"), start, start_is_date)) continue;
    int64_t end = 0;
    bool end_is_date = false;
    const bool has_end = parse_ha_event_time(rule, json_member(element, "end"), end, end_is_date);
    CalendarEvent event;
    const Json* summary = json_member(element, "summary");
    if (json_is_string(summary)) {
      event.title = clean_event_text(summary->get_ref<const std::string&>());
    }
    event.calendar = calendar;
    if (start_is_date) {
      event.all_day = true;
      event.start_day = static_cast<int32_t>(start);
      // The end day is exclusive: start 100 with end 103 covers three days, and a missing, timed
      // or not later end gives one day.
      event.end_day = (has_end && end_is_date && end > start) ? static_cast<int32_t>(end)
                                                              : event.start_day + 1;
      // Each midnight is converted by itself, so a day with a clock change gets its real length.
      event.start = rule.local_to_utc(int64_t{event.start_day} * kSecondsPerDay);
      event.end = rule.local_to_utc(int64_t{event.end_day} * kSecondsPerDay);
    } else {
      event.start = start;
      // An end equal to the start is kept as a zero length; an earlier, missing or date-only end
      // gives one hour.
      event.end = (has_end && !end_is_date && end >= start) ? end : start + kDefaultTimedLengthS;
    }
    events.push_back(std::move(event));
  }
  return true;
}

}  // namespace vormelind

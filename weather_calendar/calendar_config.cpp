/*
 * Copies the calendar module's part of the settings into a CalendarConfig and judges whether it is
 * enough to fetch with. Building never fails: unusable values become an empty address or the
 * fallback zone, and calendar_config_problem finds the missing pieces later.
 */
#include "weather_calendar/calendar_config.h"

#include "core/text_helpers.h"
#include "weather_calendar/calendar_event.h"

namespace vormelind {

CalendarConfig build_calendar_config(const Settings& settings) {
  CalendarConfig config;
  config.enabled = settings.modules.calendar;
  config.source = settings.calendar.source;
  config.ha_enabled = settings.modules.home_assistant;
  std::string url;
  // On failure ha_url stays empty, which calendar_config_problem reports as "ha_off".
  if (normalize_url(settings.home_assistant.url, &url)) config.ha_url = std::move(url);
  config.token = settings.home_assistant.token;
  config.calendars = settings.calendar.calendars;
  config.ical_url = settings.calendar.ical_url;
  config.days = settings.calendar.days;
  // A zone text that is not a rule never fails the calendar.
  if (!parse_posix_tz(whole_c_str(settings.timezone), config.tz)) {
    parse_posix_tz(kFallbackCalendarZone, config.tz);
  }
  return config;
}

bool calendar_config_problem(const CalendarConfig& config, std::string* word) {
  const char* problem = nullptr;
  // Only the first problem is named: access to Home Assistant is checked before the calendar list.
  if (config.source == CalendarSourceKind::Ical) {
    if (config.ical_url.empty()) problem = "no_url";
  } else if (!config.ha_enabled || config.ha_url.empty() || config.token.empty()) {
    problem = "ha_off";
  } else if (count_valid_calendars(config) == 0) {
    problem = "no_calendars";
  }
  if (problem == nullptr) return true;
  if (word != nullptr) *word = problem;
  return false;
}

size_t count_valid_calendars(const CalendarConfig& config) {
  if (config.source == CalendarSourceKind::Ical) return config.ical_url.empty() ? 0 : 1;
  size_t count = 0;
  for (const std::string& id : config.calendars) {
    // Only valid ids use up a place: six valid ones count as 4, and invalid ones between them do
    // not matter.
    if (count == kMaxCalendarSources) break;
    if (is_calendar_entity(id)) ++count;
  }
  return count;
}

}  // namespace vormelind

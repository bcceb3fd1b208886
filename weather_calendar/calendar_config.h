#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar_words.h"
#include "core/settings.h"
#include "core/tz_rule.h"

namespace vormelind {

inline constexpr size_t kMaxCalendarSources = 4;
inline constexpr const char* kFallbackCalendarZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// What the calendar module takes from the settings.
struct CalendarConfig {
  bool enabled = false;
  CalendarSourceKind source = CalendarSourceKind::HomeAssistant;
  bool ha_enabled = false;
  std::string ha_url;  // normalised; empty when the stored address is unusable
  std::string token;
  std::vector<std::string> calendars;  // as stored; filtered by the service
  std::string ical_url;
  uint32_t days = 7;
  TzRule tz;
};

CalendarConfig build_calendar_config(const Settings& settings);

// True when the configuration can fetch; otherwise the reason ("no_url",
// "ha_off", "no_calendars") goes to word when given. The module switch is
// not looked at, so a configuration can be tested while the module is off.
bool calendar_config_problem(const CalendarConfig& config, std::string* word);

// Sources of the configuration, 0..kMaxCalendarSources.
size_t count_valid_calendars(const CalendarConfig& config);

}  // namespace vormelind

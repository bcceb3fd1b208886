#pragma once

#include <cstdint>

// Weather conditions and the weather service's status.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class WeatherCondition : uint8_t {
  Unknown, Clear, PartlyCloudy, Cloudy, Fog, Drizzle, Rain, Sleet, Snow, Thunder
};
// Weather and calendar status (core/calendar_words.h) share one numbering.
enum class WeatherStatus : uint8_t { Off, NoLocation, Loading, Ok, Stale, Error, Simulated };

// Never null; a value outside the enumeration gives its fallback word.
const char* weather_condition_name(WeatherCondition v);
const char* weather_status_name(WeatherStatus v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_weather_condition(const char* word, WeatherCondition* out);

// The journal's weather kind 0..5 of a condition, -1 for unknown ones.
int weather_kind(WeatherCondition c);
bool is_wet_condition(WeatherCondition c);

}  // namespace vormelind

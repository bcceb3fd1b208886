/*
 * A fixed table of named weather situations and a linear search over it by exact name.
 */
#include "weather_calendar/weather_presets.h"

#include <cstring>

namespace vormelind {
namespace {

using C = WeatherCondition;

// Names must be unique, because the search stops at the first match. Wind is in km/h here, unlike
// the m/s of WeatherNow.
constexpr WeatherPreset kPresets[] = {
    {"clear", C::Clear, 18.0f, 8.0f, 0.0f},
    {"hot", C::Clear, 31.0f, 6.0f, 0.0f},
    {"partly_cloudy", C::PartlyCloudy, 15.0f, 10.0f, 0.0f},
    {"cloudy", C::Cloudy, 12.0f, 12.0f, 0.0f},
    {"fog", C::Fog, 6.0f, 3.0f, 0.0f},
    {"drizzle", C::Drizzle, 11.0f, 10.0f, 0.4f},
    {"rain", C::Rain, 12.0f, 12.0f, 2.5f},
    {"cold_rain", C::Rain, 1.0f, 14.0f, 2.0f},
    {"sleet", C::Sleet, 0.5f, 14.0f, 1.5f},
    {"snow", C::Snow, -3.0f, 8.0f, 1.2f},
    {"thunder", C::Thunder, 19.0f, 20.0f, 6.0f},
    {"wind", C::PartlyCloudy, 11.0f, 52.0f, 0.0f},
    {"cold", C::Clear, -5.0f, 10.0f, 0.0f},
};

}  // namespace

// The name must not be null, as strcmp reads it. The result points into the static table, so it
// stays valid and must not be freed.
const WeatherPreset* find_weather_preset(const char* name) {
  for (const WeatherPreset& preset : kPresets) {
    if (std::strcmp(preset.name, name) == 0) return &preset;
  }
  return nullptr;
}

}  // namespace vormelind

#pragma once

#include "core/weather_words.h"

namespace vormelind {

// A named, made-up weather situation for the simulation.
struct WeatherPreset {
  const char* name;
  WeatherCondition condition;
  float temperature_c;
  float wind_kmh;
  float precipitation_mm;
};

// Exact, case-sensitive name; null when there is no such preset.
const WeatherPreset* find_weather_preset(const char* name);

}  // namespace vormelind

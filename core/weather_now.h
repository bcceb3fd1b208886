#pragma once

#include <cstdint>

#include "core/weather_words.h"

namespace vormelind {

// One look ahead in the forecast; hours_ahead 0 marks an empty step.
struct WeatherStep {
  uint8_t hours_ahead = 0;
  WeatherCondition condition = WeatherCondition::Unknown;
  bool is_day = true;
  float temperature_c = 0.0f;
};

inline constexpr int kWeatherStepCount = 4;

// The weather of the current hour as the rest of the system sees it. A
// default-constructed record is the empty one (valid false).
struct WeatherNow {
  bool valid = false;
  WeatherCondition condition = WeatherCondition::Unknown;
  bool is_day = true;
  float temperature_c = 0.0f;
  float feels_like_c = 0.0f;
  float wind_ms = 0.0f;
  float humidity_pct = 0.0f;
  float precipitation_mm = 0.0f;
  uint8_t rain_hours = 0;  // wet hours in a row from the current one
  WeatherStep steps[kWeatherStepCount] = {};
  uint8_t step_count = 0;
};

}  // namespace vormelind

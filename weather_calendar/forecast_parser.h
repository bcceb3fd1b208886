#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/weather_now.h"
#include "core/weather_words.h"

namespace vormelind {

// One forecast hour.
struct WeatherHour {
  int64_t time = 0;  // start of the hour, UTC seconds
  WeatherCondition condition = WeatherCondition::Unknown;
  bool is_day = true;
  float temperature_c = 0.0f;
  float feels_like_c = 0.0f;
  float wind_ms = 0.0f;
  float humidity_pct = 0.0f;
  float precipitation_mm = 0.0f;
};

inline constexpr int kForecastHours = 16;

// Consecutive hours exactly 3600 s apart, the first `count` slots filled.
struct WeatherForecast {
  WeatherHour hours[kForecastHours] = {};
  int32_t count = 0;
};

// Reads a MET Norway locationforecast 2.0 answer in its compact form. On
// failure gives false, leaves `forecast` alone and stores one word in
// *error (when not null): "empty", "json", "no_memory", "no_timeseries",
// "time" or "temperature".
bool parse_forecast(const char* data, size_t length, WeatherForecast& forecast, std::string* error);

// The current-weather record of slot `index`, with the wet run from it and
// the steps 3, 6, 9 and 12 hours ahead; the empty record for a slot that
// does not exist.
WeatherNow make_weather_now(const WeatherForecast& forecast, int32_t index);

}  // namespace vormelind

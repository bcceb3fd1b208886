#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/weather_now.h"
#include "core/weather_words.h"

// What the weather tile shows, apart from how: its options, the condition
// and wind texts, the status words and the forecast columns.
namespace vormelind {

class TimeSource;
class WeatherSource;

enum class WindUnit : uint8_t { Kmh, Ms, Mph };

struct WeatherOptions {
  bool fahrenheit = false;
  WindUnit wind_unit = WindUnit::Kmh;
  bool show_feels = true;
  bool show_forecast = true;
};

// Unreadable text keeps every default; "unit" is Fahrenheit only as "f",
// "wind_unit" knows "ms" and "mph", the flags keep true unless a JSON
// boolean says otherwise.
WeatherOptions parse_weather_options(const char* text);

// The long (full page) or short (small tile) name; a clear sky by day is
// sunny, a condition past the known ones "?".
const char* weather_condition_text(WeatherCondition condition, bool is_day, bool long_form,
                                   bool english);
// "36 km/h", "10 m/s", "22 mph".
std::string wind_text(float wind_ms, WindUnit unit);
// The clock hour of a look-ahead step, or "+3 h" while the hour is unknown.
std::string forecast_hour_text(bool hour_known, int32_t hour, uint8_t hours_ahead, bool english);

struct ForecastColumn {
  std::string hour;
  WeatherCondition condition = WeatherCondition::Unknown;
  bool is_day = true;
  std::string temperature;
};

struct WeatherFace {
  // Shown instead of the weather when not empty: a sentence on the full
  // page, a word on the small tile.
  std::string status;
  WeatherCondition condition = WeatherCondition::Unknown;  // the icon
  bool is_day = true;
  std::string temperature = "--";  // the number; the degree ring is drawn
  // Full page: the long name, marked while stale. Small tile: the short
  // name with the felt temperature when it differs.
  std::string condition_text;
  std::string detail;  // full page: felt temperature and wind
  std::string title;
  std::string provider;
  bool forecast_shown = false;
  int column_count = 0;
  std::array<ForecastColumn, kWeatherStepCount> columns;
};

WeatherFace weather_face(const WeatherSource* weather, const TimeSource* time,
                         const WeatherOptions& options, bool full, bool english);

}  // namespace vormelind

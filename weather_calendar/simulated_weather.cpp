/*
 * Turns a short comma-separated text into a complete weather record without any forecast.
 * parse_weather_spec cuts the text into items: the first non-empty one sets the base values
 * through read_base, and later ones adjust them through read_modifier. They all write to one
 * SpecValues, so of two items with the same key the later wins. make_record runs once, after the
 * last item has been accepted, which is why a failure leaves the caller's record as it was.
 */
#include "weather_calendar/simulated_weather.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/weather_words.h"
#include "weather_calendar/weather_math.h"
#include "weather_calendar/weather_presets.h"

namespace vormelind {
namespace {

constexpr float kKmhPerMs = 3.6f;
constexpr float kSpecHumidityPct = 70.0f;
constexpr float kConditionTemperatureC = 12.0f;
constexpr float kConditionWindMs = 3.0f;
constexpr float kConditionPrecipitationMm = 1.5f;
constexpr uint8_t kSpecWetHours = 4;

struct SpecValues {
  WeatherCondition condition = WeatherCondition::Unknown;
  float temperature_c = 0.0f;
  float wind_ms = 0.0f;
  float precipitation_mm = 0.0f;
  bool is_day = true;
  bool has_feels = false;
  float feels_like_c = 0.0f;
};

bool fail(std::string* error, const char* word) {
  if (error != nullptr) *error = word;
  return false;
}

bool has_precipitation(WeatherCondition c) {
  return is_wet_condition(c) || c == WeatherCondition::Snow;
}

// A preset, or a bare condition word with middling values.
bool read_base(const std::string& item, SpecValues& values) {
  // Presets are tried first, so "rain" gets the table's 2.5 mm and not the 1.5 mm given to bare
  // condition words.
  if (const WeatherPreset* preset = find_weather_preset(item.c_str())) {
    values.condition = preset->condition;
    values.temperature_c = preset->temperature_c;
    values.wind_ms = preset->wind_kmh / kKmhPerMs;
    values.precipitation_mm = preset->precipitation_mm;
    return true;
  }
  WeatherCondition condition = WeatherCondition::Unknown;
  // An item with '=' is no base, so "temp=4" in first place ends as "unknown_preset".
  if (item.find('=') != std::string::npos || !parse_weather_condition(item.c_str(), &condition) ||
      condition == WeatherCondition::Unknown) {
    return false;
  }
  values.condition = condition;
  values.temperature_c = kConditionTemperatureC;
  values.wind_ms = kConditionWindMs;
  values.precipitation_mm = has_precipitation(condition) ? kConditionPrecipitationMm : 0.0f;
  return true;
}

// The whole text must be one finite number (leading blanks allowed).
bool read_float(const char* text, float& out) {
  if (*text == '\0') return false;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  // Refuses text without digits, trailing characters as in "4x", and "inf", "nan" or an
  // overflowing "1e99", which strtof accepts as non-finite values.
  if (end == text || *end != '\0' || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// Gives null once the item is applied, otherwise the error word as a string literal that outlives
// the call.
const char* read_modifier(const std::string& item, SpecValues& values) {
  if (item == "night" || item == "day") {
    values.is_day = item == "day";
    return nullptr;
  }
  const size_t equals = item.find('=');
  if (equals == std::string::npos) return "syntax";
  float number = 0.0f;
  // The number is read before the key is checked: "foo=x" reports "number", "foo=1" reports
  // "unknown_key".
  if (!read_float(item.c_str() + equals + 1, number)) return "number";
  const std::string_view key(item.data(), equals);
  if (key == "temp") {
    values.temperature_c = number;
  } else if (key == "wind") {
    values.wind_ms = number / kKmhPerMs;
  } else if (key == "feels") {
    // The flag is needed because 0 is a valid felt temperature and can't stand for "not given".
    values.has_feels = true;
    values.feels_like_c = number;
  } else if (key == "precip") {
    values.precipitation_mm = number;
  } else {
    return "unknown_key";
  }
  return nullptr;
}

// After rain the outlook clears up in two stages.
WeatherCondition later_condition(WeatherCondition c, WeatherCondition after_wet) {
  return is_wet_condition(c) ? after_wet : c;
}

// The felt temperature is worked out here, after all modifiers, so their order doesn't matter:
// "rain,temp=4" has 12 km/h of wind and feels like about 1 degree.
WeatherNow make_record(const SpecValues& v) {
  WeatherNow now;
  now.valid = true;
  now.condition = v.condition;
  now.is_day = v.is_day;
  now.temperature_c = v.temperature_c;
  now.feels_like_c =
      v.has_feels ? v.feels_like_c : feels_like(v.temperature_c, v.wind_ms, kSpecHumidityPct);
  now.wind_ms = v.wind_ms;
  now.humidity_pct = kSpecHumidityPct;
  now.precipitation_mm = v.precipitation_mm;
  now.rain_hours = is_wet_condition(v.condition) ? kSpecWetHours : 0;
  // The outlook is derived from the final values: at 12 degrees the steps read 13, 11, 10 and 9.
  // The last two are night even when the record itself is day.
  const WeatherStep steps[kWeatherStepCount] = {
      {3, v.condition, v.is_day, v.temperature_c + 1.0f},
      {6, v.condition, v.is_day, v.temperature_c - 1.0f},
      {9, later_condition(v.condition, WeatherCondition::Cloudy), false, v.temperature_c - 2.0f},
      {12, later_condition(v.condition, WeatherCondition::PartlyCloudy), false,
       v.temperature_c - 3.0f},
  };
  for (int i = 0; i < kWeatherStepCount; ++i) now.steps[i] = steps[i];
  now.step_count = kWeatherStepCount;
  return now;
}

}  // namespace

bool parse_weather_spec(const char* spec, WeatherNow& out, std::string* error) {
  if (spec == nullptr || *spec == '\0') return fail(error, "empty");
  SpecValues values;
  bool has_base = false;
  std::string_view rest(spec);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string item(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // Doubled and trailing commas are skipped, so "rain,,night," equals "rain,night"; a text of
    // commas alone falls through to "empty" below.
    if (item.empty()) continue;
    if (!has_base) {
      if (!read_base(item, values)) return fail(error, "unknown_preset");
      has_base = true;
    } else if (const char* fault = read_modifier(item, values)) {
      return fail(error, fault);
    }
  }
  if (!has_base) return fail(error, "empty");
  out = make_record(values);
  return true;
}

}  // namespace vormelind

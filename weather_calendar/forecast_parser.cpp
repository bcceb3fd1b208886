/*
 * Turns a forecast answer into a short run of hourly records and condenses one chosen hour of it
 * into the current-weather record. parse_forecast reads the JSON through a filter, walks the time
 * series in order and lets read_hour fill one slot per entry; the result grows in a local copy
 * that replaces the caller's forecast only on success. make_weather_now works on the finished
 * slots alone and counts hours by index, which is right only because parsing accepts nothing but
 * gapless hours.
 */
#include "weather_calendar/forecast_parser.h"

#include <algorithm>
#include <string_view>

#include "core/json.h"
#include "weather_calendar/forecast_times.h"
#include "weather_calendar/weather_math.h"

namespace vormelind {
namespace {

// The deepest values kept lie inside seven containers: root, properties, timeseries, entry, data,
// instant and details.
constexpr int kForecastNestingLimit = 10;
constexpr int64_t kHourS = 3600;
constexpr int64_t kHalfHourS = 1800;
// The sun's upper edge touches the horizon (refraction included).
constexpr float kSunriseElevationDeg = -0.833f;
constexpr double kFloatLimit = 1e30;

// Of each entry only its time, three instant values, two symbol codes and
// two precipitation amounts are kept while reading.
const Json& forecast_filter() {
  // Built once, on first use. A member that the readers below look up has to be named here as
  // well, or it is dropped while reading and looks missing.
  static const Json filter = [] {
    const Json period = {{"summary", {{"symbol_code", true}}},
                         {"details", {{"precipitation_amount", true}}}};
    const Json entry = {
        {"time", true},
        {"data",
         {{"instant",
           {{"details",
             {{"air_temperature", true}, {"wind_speed", true}, {"relative_humidity", true}}}}},
          {"next_1_hours", period},
          {"next_6_hours", period}}}};
    return Json{{"geometry", {{"coordinates", true}}},
                {"properties", {{"timeseries", Json::array({entry})}}}};
  }();
  return filter;
}

bool fail(std::string* error, const char* word) {
  if (error != nullptr) *error = word;
  return false;
}

// Out-of-range doubles would not convert to float at all.
float to_float(const Json& value) {
  return static_cast<float>(std::clamp(value.get<double>(), -kFloatLimit, kFloatLimit));
}

// Wind, humidity and precipitation may be missing and then count as 0; only the air temperature is
// required.
float number_or_zero(const Json* value) { return json_is_number(value) ? to_float(*value) : 0.0f; }

const Json* path(const Json* value, std::initializer_list<std::string_view> keys) {
  // There is no check between the keys, so json_member has to accept a null parent and hand null
  // on.
  for (std::string_view key : keys) value = json_member(value, key);
  return value;
}

// While known is false, the sun's height is not used to tell day from night.
struct Place {
  bool known = false;
  double lat = 0.0;
  double lon = 0.0;
};

// GeoJSON order: longitude first.
Place read_place(const Json& root) {
  const Json* coordinates = path(&root, {"geometry", "coordinates"});
  // Further values, such as a height, are ignored: [10.5, 59.9, 20] gives latitude 59.9 and
  // longitude 10.5.
  if (!json_is_array(coordinates) || coordinates->size() < 2) return {};
  const Json& lon = (*coordinates)[0];
  const Json& lat = (*coordinates)[1];
  if (!lon.is_number() || !lat.is_number()) return {};
  return {true, lat.get<double>(), lon.get<double>()};
}

// The hour's symbol and precipitation: the next hour's when given, else a
// sixth of the next six hours'.
void read_symbol_and_precipitation(const Json* data, const char*& symbol, float& precipitation) {
  const Json* next_1 = json_member(data, "next_1_hours");
  const Json* next_6 = json_member(data, "next_6_hours");
  const Json* symbol_1 = path(next_1, {"summary", "symbol_code"});
  const Json* amount_6 = path(next_6, {"details", "precipitation_amount"});
  // The symbol alone decides which period is used: a next hour with a symbol but no amount gives 0
  // mm and does not fall back to the six hours. The symbol pointer leads into the parsed JSON and
  // is valid only as long as that lives.
  if (json_is_string(symbol_1)) {
    symbol = symbol_1->get_ref<const std::string&>().c_str();
    precipitation = number_or_zero(path(next_1, {"details", "precipitation_amount"}));
    return;
  }
  const Json* symbol_6 = path(next_6, {"summary", "symbol_code"});
  if (json_is_string(symbol_6)) symbol = symbol_6->get_ref<const std::string&>().c_str();
  // Spread evenly: 3.0 mm over six hours become 0.5 mm for this one.
  precipitation = json_is_object(next_6) ? number_or_zero(amount_6) / 6.0f : 0.0f;
}

bool read_time(const Json& entry, int64_t& time) {
  const Json* value = json_member(entry, "time");
  return json_is_string(value) &&
         parse_iso_time(value->get_ref<const std::string&>().c_str(), time);
}

// Fills `hour` (its time already set) from one entry; false without an air
// temperature.
bool read_hour(const Json& entry, const Place& place, WeatherHour& hour) {
  const Json* data = json_member(entry, "data");
  const Json* details = path(data, {"instant", "details"});
  const Json* temperature = json_member(details, "air_temperature");
  if (!json_is_number(temperature)) return false;
  hour.temperature_c = to_float(*temperature);
  hour.wind_ms = number_or_zero(json_member(details, "wind_speed"));
  hour.humidity_pct = number_or_zero(json_member(details, "relative_humidity"));

  const char* symbol = "";
  read_symbol_and_precipitation(data, symbol, hour.precipitation_mm);
  bool has_suffix = false;
  if (symbol[0] != '\0') hour.condition = symbol_to_condition(symbol, &hour.is_day, &has_suffix);
  // Only a symbol without a day or night suffix needs the sun. It is taken at the middle of the
  // hour, so the hour from 14:00 is judged at 14:30.
  if (!has_suffix && place.known) {
    hour.is_day =
        sun_elevation(place.lat, place.lon, hour.time + kHalfHourS) > kSunriseElevationDeg;
  }
  // Comes last, as it needs temperature, wind and humidity already filled in.
  hour.feels_like_c = feels_like(hour.temperature_c, hour.wind_ms, hour.humidity_pct);
  return true;
}

}  // namespace

bool parse_forecast(const char* data, size_t length, WeatherForecast& forecast,
                    std::string* error) {
  if (data == nullptr || length == 0) return fail(error, "empty");
  Json root;
  const JsonError read = json_parse_filtered(std::string_view(data, length), forecast_filter(),
                                             root, kForecastNestingLimit);
  if (read == JsonError::NoMemory) return fail(error, "no_memory");
  if (read != JsonError::None || !root.is_object()) return fail(error, "json");
  const Json* timeseries = path(&root, {"properties", "timeseries"});
  if (!json_is_array(timeseries) || timeseries->empty()) return fail(error, "no_timeseries");

  const Place place = read_place(root);
  WeatherForecast parsed;
  for (const Json& entry : *timeseries) {
    // Checked before the entry is read, so a malformed entry after the sixteenth hour cannot fail
    // the forecast.
    if (parsed.count == kForecastHours) break;
    WeatherHour hour;
    if (!read_time(entry, hour.time)) return fail(error, "time");
    // A gap ends the hourly run; what follows it does not matter.
    if (parsed.count > 0 && hour.time != parsed.hours[parsed.count - 1].time + kHourS) break;
    // Read only after the gap check: an entry beyond the hourly run may lack a temperature, while
    // one inside the run fails the whole answer.
    if (!read_hour(entry, place, hour)) return fail(error, "temperature");
    parsed.hours[parsed.count++] = hour;
  }
  forecast = parsed;
  return true;
}

WeatherNow make_weather_now(const WeatherForecast& forecast, int32_t index) {
  WeatherNow now;
  if (index < 0 || index >= forecast.count) return now;
  const WeatherHour& hour = forecast.hours[index];
  now.valid = true;
  now.condition = hour.condition;
  now.is_day = hour.is_day;
  now.temperature_c = hour.temperature_c;
  now.feels_like_c = hour.feels_like_c;
  now.wind_ms = hour.wind_ms;
  now.humidity_pct = hour.humidity_pct;
  now.precipitation_mm = hour.precipitation_mm;
  // Counts the unbroken wet hours including this one: 0 when it is dry, and no further than the
  // last slot.
  for (int32_t i = index; i < forecast.count && is_wet_condition(forecast.hours[i].condition);
       ++i) {
    ++now.rain_hours;
  }
  for (int k = 1; k <= kWeatherStepCount; ++k) {
    // Slots are an hour apart, so three slots are three hours. With 16 hours, index 2 gives slots
    // 5, 8, 11 and 14, while index 8 gives only 11 and 14, as 17 is past the end.
    const int32_t slot = index + 3 * k;
    if (slot >= forecast.count) break;
    WeatherStep& step = now.steps[now.step_count++];
    step.hours_ahead = static_cast<uint8_t>(3 * k);
    step.condition = forecast.hours[slot].condition;
    step.is_day = forecast.hours[slot].is_day;
    step.temperature_c = forecast.hours[slot].temperature_c;
  }
  return now;
}

}  // namespace vormelind

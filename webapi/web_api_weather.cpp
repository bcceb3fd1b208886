/*
 * Turns the device's weather report and the weather settings into one JSON answer. get_weather
 * fetches the report, mixes in the settings and lets now_object build the nested current values
 * and forecast. The temperatures go through the two signed rounding helpers, since they can be
 * below zero. No state is kept between requests.
 */
#include "core/json.h"
#include "core/prop_words.h"
#include "core/weather_words.h"
#include "webapi/web_api.h"

// What the weather module knows, for the settings page. Reads only.
namespace vormelind {

namespace {

constexpr uint32_t kShownProps = 12;  // the props after these are not weather props

// Half away from zero, in the record's own single precision; the quotient
// in double so the text shows the rounded decimal.
double one_decimal(float value) {
  // 21.25 becomes 212.5, then 213, and is returned as 21.3. A value such as -0.04 ends as integer
  // 0, so no "-0" reaches the text.
  const float scaled = value * 10.0f;
  const int32_t whole = static_cast<int32_t>(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
  return whole / 10.0;
}

// The cast cuts toward zero, so the half is added or subtracted by sign: -2.5 gives -3.
int32_t whole_degrees(float value) {
  return static_cast<int32_t>(value < 0 ? value - 0.5f : value + 0.5f);
}

Json now_object(const WeatherNow& now) {
  Json object = Json::object();
  object["valid"] = now.valid;
  // Without valid data the object holds just this flag, so a reader must test it before the other
  // members.
  if (!now.valid) return object;
  object["condition"] = weather_condition_name(now.condition);
  object["is_day"] = now.is_day;
  object["temperature_c"] = one_decimal(now.temperature_c);
  object["feels_like_c"] = one_decimal(now.feels_like_c);
  // Adding a half before the cast rounds correctly for values of zero or more: 5 m/s gives 18.
  object["wind_kmh"] = static_cast<int32_t>(now.wind_ms * 3.6f + 0.5f);
  object["humidity_pct"] = static_cast<int32_t>(now.humidity_pct + 0.5f);
  object["precipitation_mm"] = static_cast<int32_t>(now.precipitation_mm * 10.0f + 0.5f) / 10.0;
  Json forecast = Json::array();
  // The second bound keeps a larger step_count from reading past the steps array.
  for (int i = 0; i < now.step_count && i < kWeatherStepCount; ++i) {
    const WeatherStep& step = now.steps[i];
    Json entry = Json::object();
    entry["hours_ahead"] = step.hours_ahead;
    entry["condition"] = weather_condition_name(step.condition);
    entry["is_day"] = step.is_day;
    entry["temperature_c"] = whole_degrees(step.temperature_c);
    forecast.push_back(std::move(entry));
  }
  object["forecast"] = std::move(forecast);
  return object;
}

}  // namespace

ApiResponse WebApi::get_weather(const ApiRequest& /*request*/) {
  const Settings& settings = device_->settings();
  WeatherReport report;
  const bool available = device_->weather(report);
  Json answer = Json::object();
  answer["enabled"] = settings.modules.weather;
  answer["available"] = available;
  answer["state"] = available ? weather_status_name(report.status) : "off";
  answer["place"] = settings.weather.place;
  if (settings.weather.has_location) {
    answer["lat"] = settings.weather.lat;
    answer["lon"] = settings.weather.lon;
  }
  answer["provider"] = "met_norway";
  answer["attribution"] = report.provider;
  answer["license"] = "CC BY 4.0";
  answer["age_s"] = report.age_s;
  answer["next_fetch_s"] = report.next_fetch_s;
  answer["error"] = report.error;
  answer["now"] = now_object(report.now);
  Json outfit = Json::array();
  // The bit's position, not its mask, names the prop: props 5 lists the names of 0 and 2.
  for (uint32_t bit = 0; bit < kShownProps; ++bit) {
    if ((report.outfit.props & (1u << bit)) != 0) outfit.push_back(prop_name(bit));
  }
  answer["outfit"] = std::move(outfit);
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

}  // namespace vormelind

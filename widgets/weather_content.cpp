/*
 * Turns a weather reading, the clock and the tile's options into finished strings and flags, so
 * the drawing code has nothing left to decide about wording. weather_face leads: it fills title
 * and provider, then asks status_text whether a message must stand in for the weather. While that
 * text is empty it goes on to the current reading, the wind and, on the full page, the forecast
 * columns. Nothing is kept between calls; each one builds a fresh face.
 */
#include "widgets/weather_content.h"

#include <algorithm>

#include "core/json.h"
#include "core/time_source.h"
#include "core/weather_source.h"
#include "widgets/clock_content.h"
#include "widgets/tile_kit.h"
#include "widgets/tile_options.h"

namespace vormelind {
namespace {

// 10 m/s becomes 36 km/h, or 22.3694 mph, shown as 22.
constexpr double kKmhPerMs = 3.6;
constexpr double kMphPerMs = 2.23694;

struct ConditionNames {
  const char* long_de;
  const char* short_de;
  const char* long_en;
  const char* short_en;
};

// Indexed by the numeric value of WeatherCondition, so the rows must stay in the order of that
// enum and a new condition needs its row at the matching place.
constexpr ConditionNames kConditionNames[] = {
    {"Unbekannt", "?", "Unknown", "?"},
    {"Klar", "Klar", "Clear", "Clear"},
    {"Leicht bewölkt", "Heiter", "Partly cloudy", "Fair"},
    {"Bewölkt", "Wolkig", "Cloudy", "Cloudy"},
    {"Nebel", "Nebel", "Fog", "Fog"},
    {"Nieselregen", "Niesel", "Drizzle", "Drizzle"},
    {"Regen", "Regen", "Rain", "Rain"},
    {"Schneeregen", "Schneeregen", "Sleet", "Sleet"},
    {"Schnee", "Schnee", "Snow", "Snow"},
    {"Gewitter", "Gewitter", "Thunderstorm", "Storm"},
};

// The status sentence or word; empty while the weather can be shown.
std::string status_text(const WeatherSource* weather, bool full, bool english) {
  // This non-empty answer is also what stops weather_face from dereferencing a null source.
  if (weather == nullptr) return pick_text(english, "Kein Wetter", "No weather");
  switch (weather->status()) {
    case WeatherStatus::Off:
      return full ? pick_text(english,
                              "Wetter ist aus.\nIn der Weboberfläche\nunter Module einschalten.",
                              "Weather is off.\nSwitch it on under\nModules in the web UI.")
                  : pick_text(english, "Wetter aus", "Weather off");
    case WeatherStatus::NoLocation:
      return full ? pick_text(english,
                              "Wo bist du?\nOrt in der Weboberfläche\nunter Module festlegen.",
                              "Where are you?\nSet your place under\nModules in the web UI.")
                  : pick_text(english, "Ort fehlt", "No place");
    case WeatherStatus::Loading:
      return pick_text(english, "Lade …", "Loading …");
    // Other statuses, Stale among them, are judged by has_current() below: an old reading is still
    // shown rather than replaced by a message.
    default:
      break;
  }
  if (weather->has_current()) return "";
  return full ? pick_text(english, "Gerade keine\nWetterdaten.\nIch versuche es weiter.",
                          "No weather data\nright now.\nI keep trying.")
              : pick_text(english, "Keine Daten", "No data");
}

void fill_forecast(WeatherFace& face, const WeatherNow& now, const TimeSource* time,
                   const WeatherOptions& options, bool english) {
  // Leaving here keeps the face's defaults: forecast_shown false and no columns.
  if (!options.show_forecast || now.step_count < 1) return;
  face.forecast_shown = true;
  LocalTime local;
  const bool hour_known = read_clock(time, local);
  // The columns live in a fixed array, so a longer step list is cut to its size; a larger count
  // would write past the end.
  face.column_count = std::min<int>(now.step_count, kWeatherStepCount);
  for (int i = 0; i < face.column_count; ++i) {
    const WeatherStep& step = now.steps[i];
    ForecastColumn& column = face.columns[i];
    column.hour = forecast_hour_text(hour_known, local.hour, step.hours_ahead, english);
    column.condition = step.condition;
    column.is_day = step.is_day;
    // The degree sign is part of the text here, unlike the main temperature, whose ring is a
    // separate object.
    column.temperature = tile_text("%d°", shown_degrees(step.temperature_c, options.fahrenheit));
  }
}

}  // namespace

WeatherOptions parse_weather_options(const char* text) {
  WeatherOptions options;
  Json json;
  if (!read_tile_options(text, json)) return options;
  options.fahrenheit = option_is(json, "unit", "f");
  // Kmh has no branch of its own: it is the default, and an unrecognised unit ends up there too.
  if (option_is(json, "wind_unit", "ms")) {
    options.wind_unit = WindUnit::Ms;
  } else if (option_is(json, "wind_unit", "mph")) {
    options.wind_unit = WindUnit::Mph;
  }
  options.show_feels = option_flag(json, "show_feels", true);
  options.show_forecast = option_flag(json, "show_forecast", true);
  return options;
}

const char* weather_condition_text(WeatherCondition condition, bool is_day, bool long_form,
                                   bool english) {
  const auto index = static_cast<size_t>(condition);
  // The bound is checked before the table is touched. A value past the last row gives "?" in both
  // languages and both lengths.
  if (index >= std::size(kConditionNames)) return "?";
  // Day matters for a clear sky alone, and the same word serves the long and the short form.
  if (condition == WeatherCondition::Clear && is_day) return pick_text(english, "Sonnig", "Sunny");
  const ConditionNames& names = kConditionNames[index];
  if (long_form) return english ? names.long_en : names.long_de;
  return english ? names.short_en : names.short_de;
}

std::string wind_text(float wind_ms, WindUnit unit) {
  switch (unit) {
    case WindUnit::Ms:
      return tile_text("%d m/s", round_half_away(wind_ms));
    case WindUnit::Mph:
      return tile_text("%d mph", round_half_away(wind_ms * kMphPerMs));
    // Leaves the switch for the return below it, which also catches a value outside the enum.
    case WindUnit::Kmh:
      break;
  }
  return tile_text("%d km/h", round_half_away(wind_ms * kKmhPerMs));
}

std::string forecast_hour_text(bool hour_known, int32_t hour, uint8_t hours_ahead, bool english) {
  if (!hour_known) return tile_text("+%d h", hours_ahead);
  // Wraps past midnight: hour 22 with 3 hours ahead gives 25 % 24 = 1, so "01:00" or "1 Uhr".
  const int32_t at = (hour + hours_ahead) % 24;
  return english ? tile_text("%02d:00", at) : tile_text("%d Uhr", at);
}

WeatherFace weather_face(const WeatherSource* weather, const TimeSource* time,
                         const WeatherOptions& options, bool full, bool english) {
  WeatherFace face;
  face.title = pick_text(english, "Wetter", "Weather");
  // Done before the status check, so the provider is named even beside a status message. With no
  // name the field stays empty.
  if (weather != nullptr && weather->provider_name() != nullptr &&
      weather->provider_name()[0] != '\0') {
    face.provider =
        tile_text("%s %s", pick_text(english, "Daten:", "Data:"), weather->provider_name());
  }
  face.status = status_text(weather, full, english);
  // From here on weather is not null. An early return leaves the temperature at "--" and the
  // condition at Unknown.
  if (!face.status.empty()) return face;

  const WeatherNow& now = weather->current();
  face.condition = now.condition;
  face.is_day = now.is_day;
  const int32_t degrees = shown_degrees(now.temperature_c, options.fahrenheit);
  const int32_t felt = shown_degrees(now.feels_like_c, options.fahrenheit);
  face.temperature = tile_text("%d", degrees);
  const char* name = weather_condition_text(now.condition, now.is_day, full, english);
  if (!full) {
    face.condition_text = name;
    // Compares the converted whole degrees, not the raw readings, so two temperatures that would
    // show the same number add no second line.
    if (options.show_feels && felt != degrees) {
      face.condition_text =
          tile_text("%s\n%s %d°", name, pick_text(english, "gef.", "feels"), felt);
    }
    // The small tile ends here, without stale mark, wind or forecast.
    return face;
  }
  face.condition_text = name;
  if (weather->status() == WeatherStatus::Stale) {
    face.condition_text =
        tile_text("%s %s", name, pick_text(english, "(nicht aktuell)", "(not current)"));
  }
  const std::string wind = wind_text(now.wind_ms, options.wind_unit);
  face.detail = options.show_feels
                    ? tile_text("%s %d°  ·  Wind %s", pick_text(english, "gefühlt", "feels"), felt,
                                wind.c_str())
                    : tile_text("Wind %s", wind.c_str());
  fill_forecast(face, now, time, options, english);
  return face;
}

}  // namespace vormelind

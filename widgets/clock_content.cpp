/*
 * Turns the time source, the weather source and the parsed options into the finished texts of a
 * clock tile, without touching any screen object. clock_face ties the steps together: it reads the
 * temperature, then the local time, and passes on whether a temperature is shown, because the date
 * text picks its separator by that. Nothing is kept between calls, so a caller has to ask again
 * when a source changes.
 */
#include "widgets/clock_content.h"

#include <cmath>

#include "core/civil_date.h"
#include "core/json.h"
#include "core/time_source.h"
#include "core/weather_source.h"
#include "widgets/tile_kit.h"
#include "widgets/tile_options.h"

namespace vormelind {

ClockOptions parse_clock_options(const char* text) {
  ClockOptions options;
  Json json;
  if (!read_tile_options(text, json)) return options;
  options.format_24h = option_flag(json, "format_24h", true);
  options.show_date = option_flag(json, "show_date", true);
  options.show_temp = option_flag(json, "show_temp", true);
  options.fahrenheit = option_is(json, "unit", "f");
  return options;
}

TileTemperature read_tile_temperature(const WeatherSource* source, bool fahrenheit) {
  if (source == nullptr || !source->has_current()) return {};
  const WeatherStatus status = source->status();
  if (status != WeatherStatus::Ok && status != WeatherStatus::Stale &&
      status != WeatherStatus::Simulated) {
    return {};
  }
  const WeatherNow& now = source->current();
  // A NaN or infinite reading gives the hidden form before it can reach the conversion to whole
  // degrees.
  if (!std::isfinite(now.temperature_c)) return {};
  return {true, shown_degrees(now.temperature_c, fahrenheit), now.condition, now.is_day};
}

std::string format_tile_temperature(const TileTemperature& temperature) {
  return temperature.shown ? tile_text("%d°", static_cast<int>(temperature.value)) : "";
}

bool read_clock(const TimeSource* time, LocalTime& out) {
  if (time == nullptr || !time->valid()) return false;
  out = time->now();
  return true;
}

std::string clock_time_text(const LocalTime& time, bool format_24h) {
  if (format_24h) return tile_text("%02d:%02d", time.hour, time.minute);
  // 15 % 12 gives 3, while 0 and 12 both give 0 and are shown as 12.
  const int hour = time.hour % 12;
  return tile_text("%d:%02d", hour == 0 ? 12 : hour, time.minute);
}

std::string clock_date_text(const LocalTime& time, WidgetSize size, bool english,
                            bool temperature_shown) {
  const char* weekday = weekday_name(time.weekday, !english);
  // A month outside 1 to 12, such as 0, is taken as 1 before the name lookup.
  const int month = time.month >= 1 && time.month <= 12 ? time.month : 1;
  if (size == WidgetSize::Full) {
    const char* month_text = month_name(month, !english);
    return english ? tile_text("%s\n%s %d", weekday, month_text, time.day)
                   : tile_text("%s\n%d. %s", weekday, time.day, month_text);
  }
  const char* separator = temperature_shown ? " " : "\n";
  // The precision cuts the weekday name to three bytes in English and two in German. For 5 March,
  // English puts the month first, 3/5, and German the day, 5.3.
  return english ? tile_text("%.3s%s%d/%d", weekday, separator, month, time.day)
                 : tile_text("%.2s%s%d.%d.", weekday, separator, time.day, month);
}

ClockFace clock_face(const TimeSource* time, const WeatherSource* weather,
                     const ClockOptions& options, WidgetSize size, bool english) {
  ClockFace face;
  // Read before the clock check, so that the temperature still appears while the time is unknown.
  if (options.show_temp) face.temperature = read_tile_temperature(weather, options.fahrenheit);
  LocalTime local;
  if (!read_clock(time, local)) return face;
  face.time = clock_time_text(local, options.format_24h);
  face.date = clock_date_text(local, size, english, face.temperature.shown);
  return face;
}

}  // namespace vormelind

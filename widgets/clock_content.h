#pragma once

#include <cstdint>
#include <string>

#include "core/local_time.h"
#include "core/weather_words.h"
#include "core/widget_size_words.h"

// What the clock tile shows, apart from how: its options, the time and date
// texts and the temperature beside them. The music tile's idle clock uses
// the same.
namespace vormelind {

class TimeSource;
class WeatherSource;

struct ClockOptions {
  bool format_24h = true;
  bool show_date = true;
  bool show_temp = true;
  bool fahrenheit = false;
};

// Null, empty or unreadable text and a root that is no object give the
// defaults; a flag that is missing or no JSON boolean counts as on; "unit"
// is Fahrenheit only as the string "f".
ClockOptions parse_clock_options(const char* text);

// The current temperature as a tile shows it; the empty form shows nothing.
struct TileTemperature {
  bool shown = false;
  int32_t value = 0;  // whole degrees in the chosen unit
  WeatherCondition condition = WeatherCondition::Unknown;
  bool is_day = true;
};

// Shown only from a source that is ok, stale or simulated and has a current
// record with a finite temperature.
TileTemperature read_tile_temperature(const WeatherSource* source, bool fahrenheit);
// "12°", or empty when not shown.
std::string format_tile_temperature(const TileTemperature& temperature);

// The local time when the source exists and knows the time.
bool read_clock(const TimeSource* time, LocalTime& out);

// "09:05" in the 24-hour format, "9:05" in the 12-hour one (0 shows as 12).
std::string clock_time_text(const LocalTime& time, bool format_24h);
// The full page names weekday and month on two lines; small and wide tiles
// shorten them, with a space before the date while the temperature is
// shown beside them and a line break otherwise.
std::string clock_date_text(const LocalTime& time, WidgetSize size, bool english,
                            bool temperature_shown);

struct ClockFace {
  std::string time = "--:--";
  std::string date;
  TileTemperature temperature;
};

ClockFace clock_face(const TimeSource* time, const WeatherSource* weather,
                     const ClockOptions& options, WidgetSize size, bool english);

}  // namespace vormelind

/*
 * Builds forecast answers as Json for the parser tests. forecast_answer strings together hourly
 * entries from forecast_entry, whose times come from iso_time, and wraps them in a Feature with a
 * position. Tests can change or erase members of the returned value before writing it out as text.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/civil_date.h"
#include "core/json.h"

namespace vormelind::testing {

// 2024-05-01T12:00:00Z, the first hour of the made-up answers.
inline constexpr int64_t kFirstHourS = 19844LL * 86400 + 12 * 3600;

// Division and remainder truncate toward zero, so the time must not lie before 1970. For
// kFirstHourS, 43200 s remain after the whole days, which gives 12:00:00.
inline std::string iso_time(int64_t utc_s) {
  int32_t year = 0, month = 0, day = 0;
  civil_from_days(static_cast<int32_t>(utc_s / 86400), year, month, day);
  const int64_t s = utc_s % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return text;
}

// One timeseries entry as MET writes it, with a few members the reader skips.
inline Json forecast_entry(int64_t utc_s, double temperature, const char* symbol = "cloudy",
                           double precipitation = 0.0) {
  // The one-hour block differs by default from the six-hour one (cloudy and 0.0 against rain and
  // 9.0), so reading the wrong block shows up in the parsed hour.
  return {
      {"time", iso_time(utc_s)},
      {"data",
       {{"instant",
         {{"details",
           {{"air_pressure_at_sea_level", 1012.3},
            {"air_temperature", temperature},
            {"cloud_area_fraction", 99.2},
            {"relative_humidity", 81.5},
            {"wind_from_direction", 200.1},
            {"wind_speed", 4}}}}},
        {"next_12_hours", {{"summary", {{"symbol_code", "rain"}}}, {"details", Json::object()}}},
        {"next_1_hours",
         {{"summary", {{"symbol_code", symbol}}},
          {"details", {{"precipitation_amount", precipitation}}}}},
        {"next_6_hours",
         {{"summary", {{"symbol_code", "rain"}}}, {"details", {{"precipitation_amount", 9.0}}}}}}}};
}

// A compact answer of `hours` consecutive hourly entries from kFirstHourS.
inline Json forecast_answer(int hours, double lat = 59.91, double lon = 10.75) {
  // Entry i has 10 + i degrees, so a temperature identifies its entry: index 15 reads 25.
  Json series = Json::array();
  for (int i = 0; i < hours; ++i)
    series.push_back(forecast_entry(kFirstHourS + 3600LL * i, 10.0 + i));
  // The position lists longitude before latitude, as GeoJSON does, while the parameters take
  // latitude first.
  return {
      {"type", "Feature"},
      {"geometry", {{"type", "Point"}, {"coordinates", {lon, lat, 12}}}},
      {"properties", {{"meta", {{"updated_at", "2024-05-01T11:33:02Z"}}}, {"timeseries", series}}}};
}

}  // namespace vormelind::testing

#pragma once

#include <cstdint>

#include "core/weather_words.h"

namespace vormelind {

// A MET symbol code ("lightrainshowers_day") to a condition. A "_day",
// "_night" or "_polartwilight" suffix sets *is_day (false for the latter
// two) and *has_suffix; without a suffix neither is written. Either pointer
// may be null. `symbol` must not be null.
WeatherCondition symbol_to_condition(const char* symbol, bool* is_day, bool* has_suffix);

// The sun's elevation in degrees above the horizon at a place (degrees,
// north and east positive) and a UTC time in seconds.
float sun_elevation(double lat, double lon, int64_t utc_s);

// Felt temperature: wind chill at 10 degrees and below with more than
// 4.8 km/h of wind, the heat index at 27 degrees and above with at least
// 40 % humidity, otherwise the air temperature.
float feels_like(float temperature_c, float wind_ms, float humidity_pct);

// The nearest whole degree (halves away from zero), in Fahrenheit when asked.
int celsius_to_display(float celsius, bool fahrenheit);

}  // namespace vormelind

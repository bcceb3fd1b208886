#pragma once

#include <string>

#include "core/weather_now.h"

namespace vormelind {

// Reads a weather spec such as "rain,night,temp=4" into a complete record
// with a four-step outlook: a preset or condition word first, then "day",
// "night" and key=value items (temp, wind in km/h, feels, precip). On
// failure gives false, leaves `out` alone and stores one word in *error
// (when not null): "empty", "unknown_preset", "syntax", "number" or
// "unknown_key". `spec` may be null.
bool parse_weather_spec(const char* spec, WeatherNow& out, std::string* error);

}  // namespace vormelind

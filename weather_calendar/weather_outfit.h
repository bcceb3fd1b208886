#pragma once

#include <cstdint>

#include "core/weather_now.h"
#include "core/weather_outfit.h"

namespace vormelind {

// The user's three weather limits from the settings' weather section.
struct WeatherThresholds {
  int8_t cold_c = 3;       // felt temperature below which it is cold
  int8_t hot_c = 26;       // air temperature above which it is hot
  uint8_t windy_kmh = 35;  // wind from which it is windy
};

// What the character wears for this weather; all zero for an invalid
// record or an unknown condition.
WeatherOutfit weather_outfit(const WeatherNow& now, const WeatherThresholds& thresholds);

}  // namespace vormelind

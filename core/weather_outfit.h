#pragma once

#include <cstdint>

namespace vormelind {

// What the character wears for the weather and how strong the weather
// effects are. The App builds it and hands it to the character view.
struct WeatherOutfit {
  uint16_t props = 0;       // bit n: Prop n
  uint8_t rain_level = 0;   // 0 none .. 3 heavy
  uint8_t snow_level = 0;   // 0 none .. 3 heavy
  uint8_t thunder = 0;      // lightning
  uint8_t dry_wind = 0;     // wind without precipitation: blown leaves
  uint8_t fog = 0;
  uint8_t wind_level = 0;   // 0 calm, 1 windy, 2 stormy
  uint8_t long_rain = 0;    // kept for the App, not drawn
};

}  // namespace vormelind

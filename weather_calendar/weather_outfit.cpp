/*
 * Maps a weather record and the user's limits to the props worn and the strength of rain, snow and
 * wind effects. weather_outfit first reduces the record to a few yes/no facts, then derives the
 * prop bits and the levels from these same facts, so both agree. It keeps no state between calls.
 */
#include "weather_calendar/weather_outfit.h"

#include "core/prop_words.h"
#include "core/weather_words.h"

namespace vormelind {
namespace {

constexpr float kKmhPerMs = 3.6f;
constexpr float kFreezingSleetMaxC = 1.0f;
constexpr float kHeavyRainMm = 4.0f;
constexpr float kHeavySnowMm = 2.5f;
constexpr float kStormFactor = 1.6f;
constexpr uint8_t kLongRainHours = 2;

// The enum value is the bit position, so a Prop of 16 or more would be lost in the cast.
uint16_t bit(Prop prop) { return static_cast<uint16_t>(1u << static_cast<unsigned>(prop)); }

uint8_t rain_level(WeatherCondition c, float precipitation_mm) {
  switch (c) {
    case WeatherCondition::Drizzle:
    case WeatherCondition::Sleet:
      return 1;
    case WeatherCondition::Rain:
      return precipitation_mm >= kHeavyRainMm ? 3 : 2;
    case WeatherCondition::Thunder:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

WeatherOutfit weather_outfit(const WeatherNow& now, const WeatherThresholds& thresholds) {
  WeatherOutfit outfit;
  const WeatherCondition c = now.condition;
  if (!now.valid || c == WeatherCondition::Unknown) return outfit;

  const float wind_kmh = now.wind_ms * kKmhPerMs;
  const float windy_kmh = static_cast<float>(thresholds.windy_kmh);
  const bool wet = is_wet_condition(c);
  const bool snow = c == WeatherCondition::Snow;
  // Hot goes by the air temperature and cold by the felt one. Both limits are exclusive, so
  // exactly 26 degrees is not yet hot, while the wind limit is inclusive.
  const bool hot = now.temperature_c > static_cast<float>(thresholds.hot_c);
  const bool cold = now.feels_like_c < static_cast<float>(thresholds.cold_c);
  const bool windy = wind_kmh >= windy_kmh;
  const bool freezing_sleet =
      c == WeatherCondition::Sleet && now.temperature_c <= kFreezingSleetMaxC;
  const bool sunny = c == WeatherCondition::Clear || c == WeatherCondition::PartlyCloudy;

  const struct {
    Prop prop;
    bool worn;
  } props[] = {
      {Prop::Umbrella, wet},
      {Prop::Warm, cold || snow || freezing_sleet},
      {Prop::Snow, snow || freezing_sleet},
      {Prop::Sunglasses, sunny && hot && now.is_day},
      {Prop::Sweat, hot},
      {Prop::Windy, windy},
      {Prop::Thunder, c == WeatherCondition::Thunder},
      {Prop::Fog, c == WeatherCondition::Fog},
      {Prop::Night, !now.is_day},
  };
  for (const auto& p : props) {
    if (p.worn) outfit.props |= bit(p.prop);
  }

  outfit.rain_level = rain_level(c, now.precipitation_mm);
  if (snow) {
    outfit.snow_level = now.precipitation_mm >= kHeavySnowMm ? 3 : 2;
  } else if (freezing_sleet) {
    outfit.snow_level = 1;
  }
  outfit.thunder = c == WeatherCondition::Thunder;
  outfit.dry_wind = windy && (sunny || c == WeatherCondition::Cloudy);
  outfit.fog = c == WeatherCondition::Fog;
  // With the default limit of 35 km/h, level 2 starts at 56 km/h; the "wind" preset with 52 stays
  // at level 1.
  if (windy) outfit.wind_level = wind_kmh >= kStormFactor * windy_kmh ? 2 : 1;
  // The comparison is strict: two hours are not long, three are.
  outfit.long_rain = wet && now.rain_hours > kLongRainHours;
  return outfit;
}

}  // namespace vormelind

/*
 * Checks how a weather record and a set of thresholds become an outfit: a bit mask of props plus
 * levels and flags for the effects. A table runs full records through the default thresholds, a
 * second test moves one threshold at a time, and a third expects an empty outfit for records that
 * can't be used. The two helpers build the inputs and the expected masks, so a row names just what
 * matters to it.
 */
#include "weather_calendar/weather_outfit.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/prop_words.h"

namespace vormelind {
namespace {

using C = WeatherCondition;

// Builds a valid record, by day and without rain hours unless told otherwise. Air and felt
// temperature are separate arguments because the outfit uses them for different decisions.
WeatherNow weather(C condition, float temperature, float feels, float wind_ms, float precipitation,
                   bool is_day = true, uint8_t rain_hours = 0) {
  WeatherNow now;
  now.valid = true;
  now.condition = condition;
  now.temperature_c = temperature;
  now.feels_like_c = feels;
  now.wind_ms = wind_ms;
  now.precipitation_mm = precipitation;
  now.is_day = is_day;
  now.rain_hours = rain_hours;
  return now;
}

// Sets the bit whose position is the numeric value of the prop, so the order in the list doesn't
// matter and a repeated prop changes nothing. The mask has 16 bits; a prop numbered 16 or higher
// would be lost in the cast.
uint16_t props(std::initializer_list<Prop> worn) {
  uint16_t bits = 0;
  for (Prop p : worn) bits |= static_cast<uint16_t>(1u << static_cast<unsigned>(p));
  return bits;
}

TEST(WeatherOutfit, Table) {
  struct Case {
    const char* what;
    WeatherNow now;
    uint16_t props;
    uint8_t rain_level, snow_level, wind_level;
    bool thunder, dry_wind, fog, long_rain;
  };
  using P = Prop;
  // The rows sit close to the limits. Sleet brings snow at 1.0 degrees of air temperature but not
  // at 1.5, while Warm there follows the felt value: 2 gives it, 5 does not. Snow brings Warm even
  // at a felt 5. Long rain is set at 3 hours and not at 2, and stays off for 5 hours of snow. Fog
  // keeps the dry wind off although the wind level is 2.
  const Case cases[] = {
      {"rain", weather(C::Rain, 12, 12, 3, 2.5f), props({P::Umbrella}), 2, 0, 0, false, false,
       false, false},
      {"heavy rain", weather(C::Rain, 12, 12, 3, 4.0f), props({P::Umbrella}), 3, 0, 0, false, false,
       false, false},
      {"heavy snow", weather(C::Snow, -3, -3, 2, 2.5f), props({P::Warm, P::Snow}), 0, 3, 0, false,
       false, false, false},
      {"snow", weather(C::Snow, 5, 5, 2, 1.0f), props({P::Warm, P::Snow}), 0, 2, 0, false, false,
       false, false},
      {"freezing sleet", weather(C::Sleet, 1.0f, 5, 2, 1), props({P::Umbrella, P::Warm, P::Snow}),
       1, 1, 0, false, false, false, false},
      {"cold sleet", weather(C::Sleet, 1.5f, 2, 2, 1), props({P::Umbrella, P::Warm}), 1, 0, 0,
       false, false, false, false},
      {"mild sleet", weather(C::Sleet, 1.5f, 5, 2, 1), props({P::Umbrella}), 1, 0, 0, false, false,
       false, false},
      {"hot day", weather(C::Clear, 30, 30, 1, 0), props({P::Sunglasses, P::Sweat}), 0, 0, 0, false,
       false, false, false},
      {"hot night", weather(C::Clear, 30, 30, 1, 0, false), props({P::Sweat, P::Night}), 0, 0, 0,
       false, false, false, false},
      {"hot cloudy", weather(C::Cloudy, 30, 30, 1, 0), props({P::Sweat}), 0, 0, 0, false, false,
       false, false},
      {"at the hot limit", weather(C::Clear, 26, 26, 1, 0), 0, 0, 0, 0, false, false, false, false},
      {"windy", weather(C::Clear, 15, 15, 10, 0), props({P::Windy}), 0, 0, 1, false, true, false,
       false},
      {"stormy", weather(C::Cloudy, 15, 15, 16, 0), props({P::Windy}), 0, 0, 2, false, true, false,
       false},
      {"foggy storm", weather(C::Fog, 15, 15, 16, 0), props({P::Windy, P::Fog}), 0, 0, 2, false,
       false, true, false},
      {"long thunder", weather(C::Thunder, 15, 15, 3, 5, true, 3), props({P::Umbrella, P::Thunder}),
       3, 0, 0, true, false, false, true},
      {"long snow", weather(C::Snow, 5, 5, 2, 1, true, 5), props({P::Warm, P::Snow}), 0, 2, 0,
       false, false, false, false},
      {"drizzle", weather(C::Drizzle, 10, 10, 2, 0.3f, true, 2), props({P::Umbrella}), 1, 0, 0,
       false, false, false, false},
      {"just cold", weather(C::Cloudy, 5, 2.9f, 2, 0), props({P::Warm}), 0, 0, 0, false, false,
       false, false},
      {"not quite cold", weather(C::Cloudy, 5, 3.0f, 2, 0), 0, 0, 0, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    const WeatherOutfit o = weather_outfit(c.now, WeatherThresholds{});
    // The whole mask is compared, so an extra prop fails a row just as a missing one does.
    EXPECT_EQ(o.props, c.props) << c.what;
    EXPECT_EQ(o.rain_level, c.rain_level) << c.what;
    EXPECT_EQ(o.snow_level, c.snow_level) << c.what;
    EXPECT_EQ(o.wind_level, c.wind_level) << c.what;
    EXPECT_EQ(o.thunder != 0, c.thunder) << c.what;
    EXPECT_EQ(o.dry_wind != 0, c.dry_wind) << c.what;
    EXPECT_EQ(o.fog != 0, c.fog) << c.what;
    EXPECT_EQ(o.long_rain != 0, c.long_rain) << c.what;
  }
}

TEST(WeatherOutfit, ThresholdsComeFromTheSettings) {
  const WeatherNow breeze = weather(C::Clear, 20, 20, 5, 0);  // 18 km/h
  // The values are the cold limit, the hot limit and the wind limit in km/h. The breeze of 18 km/h
  // reaches a limit of 18 but not 19, so the wind limit is inclusive, unlike the hot limit, where
  // exactly 26 degrees stays without Sweat.
  EXPECT_EQ(weather_outfit(breeze, {3, 26, 18}).wind_level, 1);
  EXPECT_EQ(weather_outfit(breeze, {3, 26, 19}).wind_level, 0);
  EXPECT_EQ(weather_outfit(breeze, {3, 19, 35}).props, props({Prop::Sunglasses, Prop::Sweat}));
  EXPECT_EQ(weather_outfit(breeze, {21, 26, 35}).props, props({Prop::Warm}));
}

TEST(WeatherOutfit, NothingForAnInvalidRecordOrUnknownWeather) {
  // Heat, strong wind and night would each add something to a usable record, so an empty result
  // shows that the record was turned down as a whole.
  WeatherNow unknown = weather(C::Unknown, 40, 40, 30, 0, false);
  WeatherNow invalid = weather(C::Rain, 40, 40, 30, 5, false);
  invalid.valid = false;
  for (const WeatherNow& now : {unknown, invalid}) {
    const WeatherOutfit o = weather_outfit(now, WeatherThresholds{});
    EXPECT_EQ(o.props, 0);
    EXPECT_EQ(
        o.rain_level + o.snow_level + o.wind_level + o.thunder + o.dry_wind + o.fog + o.long_rain,
        0);
  }
}

}  // namespace
}  // namespace vormelind

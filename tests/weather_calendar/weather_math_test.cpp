/*
 * Checks four pure weather calculations against fixed numbers: forecast symbols to conditions, the
 * felt temperature, the height of the sun and the rounding for display. None of the tests shares
 * state, so they can run in any order. Tolerances are wide where a formula approximates and exact
 * where the input must be returned unchanged.
 */
#include "weather_calendar/weather_math.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

TEST(SymbolToCondition, Table) {
  using C = WeatherCondition;
  struct Case {
    const char* symbol;
    C condition;
    bool has_suffix;
    bool is_day;
  };
  // The suffix is judged apart from the stem: "tornado_day" and the bare "_day" are Unknown yet
  // still set both flags. A polar twilight counts as a suffix but not as day. "cloudyx" shows that
  // "cloudy" must match in full.
  const Case cases[] = {
      {"lightrainshowers_day", C::Drizzle, true, true},
      {"lightrainshowers", C::Drizzle, false, false},
      {"rainshowers_polartwilight", C::Rain, true, false},
      {"lightsleetshowers_night", C::Sleet, true, false},
      {"heavyrainandthunder", C::Thunder, false, false},
      {"heavysnowshowersandthunder_day", C::Thunder, true, true},
      {"lightsnow", C::Snow, false, false},
      {"fair_day", C::PartlyCloudy, true, true},
      {"partlycloudy_night", C::PartlyCloudy, true, false},
      {"cloudy", C::Cloudy, false, false},
      {"cloudyx", C::Unknown, false, false},
      {"fog", C::Fog, false, false},
      {"clearsky", C::Clear, false, false},
      {"tornado_day", C::Unknown, true, true},
      {"_day", C::Unknown, true, true},
  };
  for (const Case& c : cases) {
    bool is_day = false, has_suffix = false;
    EXPECT_EQ(symbol_to_condition(c.symbol, &is_day, &has_suffix), c.condition) << c.symbol;
    EXPECT_EQ(has_suffix, c.has_suffix) << c.symbol;
    EXPECT_EQ(is_day, c.is_day) << c.symbol;
  }
  EXPECT_EQ(symbol_to_condition("rain_night", nullptr, nullptr), C::Rain);
}

// The limit lies between 47 and 48 characters: "rain" plus 44 fillers makes 48 and is refused,
// while the same text cut to 47 is still found as Rain. A refused stem leaves both flags at false
// although "_day" follows it.
TEST(SymbolToCondition, OverlongStemsAreUnknownAndWriteNoFlags) {
  const std::string long_stem = "rain" + std::string(44, 'x');
  bool is_day = false, has_suffix = false;
  EXPECT_EQ(symbol_to_condition((long_stem + "_day").c_str(), &is_day, &has_suffix),
            WeatherCondition::Unknown);
  EXPECT_FALSE(has_suffix);
  EXPECT_FALSE(is_day);
  EXPECT_EQ(symbol_to_condition(long_stem.c_str(), nullptr, nullptr), WeatherCondition::Unknown);
  EXPECT_EQ(symbol_to_condition(long_stem.substr(0, 47).c_str(), nullptr, nullptr),
            WeatherCondition::Rain);
}

// Wind is given in m/s: 10 m/s is 36 km/h, which at 0 degrees gives the wind chill of -7.05. The
// last four cases lie outside both formulas, for example 39 % humidity at 30 degrees, and must
// return the air temperature.
TEST(FeelsLike, WindChillHeatIndexAndAirTemperature) {
  EXPECT_NEAR(feels_like(0.0f, 10.0f, 80.0f), -7.05f, 0.01f);
  EXPECT_NEAR(feels_like(30.0f, 2.0f, 60.0f), 32.8f, 0.2f);
  EXPECT_FLOAT_EQ(feels_like(20.0f, 25.0f, 90.0f), 20.0f);
  EXPECT_FLOAT_EQ(feels_like(5.0f, 1.0f, 50.0f), 5.0f);
  EXPECT_FLOAT_EQ(feels_like(30.0f, 2.0f, 39.0f), 30.0f);
  EXPECT_FLOAT_EQ(feels_like(25.0f, 10.0f, 70.0f), 25.0f);
}

TEST(SunElevation, NoonSunAndMidnightAtOslo) {
  // 2024-06-21, Oslo (59.91 N, 10.75 E): about 53.5 degrees at noon, -6.7 at midnight.
  const int64_t solstice_noon_s = 1718971200 - 43 * 60;  // 11:17 UTC
  // Noon is shifted by 43 minutes because 10.75 degrees east at 15 degrees an hour is 0.717 h. The
  // expected height is 90 - 59.91 + 23.44 = 53.5.
  EXPECT_NEAR(sun_elevation(59.91, 10.75, solstice_noon_s), 53.5f, 0.5f);
  EXPECT_NEAR(sun_elevation(59.91, 10.75, solstice_noon_s + 12 * 3600), -6.7f, 0.5f);
}

TEST(CelsiusToDisplay, HalvesAwayFromZero) {
  EXPECT_EQ(celsius_to_display(2.5f, false), 3);
  EXPECT_EQ(celsius_to_display(-2.5f, false), -3);
  EXPECT_EQ(celsius_to_display(100.0f, true), 212);
}

}  // namespace
}  // namespace vormelind

/*
 * Checks the short text form that describes made-up weather: a preset name first, then modifiers
 * separated by commas. One test follows a single preset through the record and its outlook, the
 * next covers overrides, and the last pairs bad input with the error word it must give.
 */
#include "weather_calendar/simulated_weather.h"

#include <gtest/gtest.h>

#include <string>

#include "weather_calendar/weather_math.h"

namespace vormelind {
namespace {

using C = WeatherCondition;

// A failure is reported with the spec and the error word, and the test goes on with whatever the
// record holds.
WeatherNow parse_ok(const char* spec) {
  WeatherNow out;
  std::string error;
  EXPECT_TRUE(parse_weather_spec(spec, out, &error)) << spec << ": " << error;
  return out;
}

TEST(WeatherSpec, RainGivesTheWholeRecordAndOutlook) {
  const WeatherNow w = parse_ok("rain");
  EXPECT_TRUE(w.valid);
  EXPECT_EQ(w.condition, C::Rain);
  EXPECT_TRUE(w.is_day);
  EXPECT_FLOAT_EQ(w.temperature_c, 12.0f);
  // Winds are stored in m/s: 12 km/h / 3.6 = 3.33.
  EXPECT_NEAR(w.wind_ms, 3.33f, 0.01f);
  EXPECT_FLOAT_EQ(w.precipitation_mm, 2.5f);
  EXPECT_FLOAT_EQ(w.humidity_pct, 70.0f);
  EXPECT_FLOAT_EQ(w.feels_like_c, 12.0f);
  EXPECT_EQ(w.rain_hours, 4);
  ASSERT_EQ(w.step_count, 4);
  // The outlook temperatures lie around the current 12 degrees: +1, -1, -2 and -3.
  const WeatherStep expected[] = {{3, C::Rain, true, 13.0f},
                                  {6, C::Rain, true, 11.0f},
                                  {9, C::Cloudy, false, 10.0f},
                                  {12, C::PartlyCloudy, false, 9.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w.steps[i].hours_ahead, expected[i].hours_ahead);
    EXPECT_EQ(w.steps[i].condition, expected[i].condition);
    EXPECT_EQ(w.steps[i].is_day, expected[i].is_day);
    EXPECT_FLOAT_EQ(w.steps[i].temperature_c, expected[i].temperature_c);
  }
}

TEST(WeatherSpec, PresetsConditionWordsAndModifiers) {
  const WeatherNow snow = parse_ok("snow,night");
  EXPECT_FALSE(snow.is_day);
  EXPECT_EQ(snow.rain_hours, 0);
  // The night modifier has to reach the outlook steps as well as the current hour.
  for (const WeatherStep& step : snow.steps) {
    EXPECT_EQ(step.condition, C::Snow);
    EXPECT_FALSE(step.is_day);
  }

  const WeatherNow thunder = parse_ok("thunder,temp=25,wind=36");
  EXPECT_FLOAT_EQ(thunder.temperature_c, 25.0f);
  // The modifier is in km/h: 36 / 3.6 = 10 m/s. The felt temperature must then follow from the
  // changed values, not from the preset's.
  EXPECT_FLOAT_EQ(thunder.wind_ms, 10.0f);
  EXPECT_FLOAT_EQ(thunder.feels_like_c, feels_like(25.0f, 10.0f, 70.0f));

  const WeatherNow fog = parse_ok("fog,feels=-2");
  EXPECT_FLOAT_EQ(fog.temperature_c, 6.0f);
  // A given felt temperature replaces the computed one.
  EXPECT_FLOAT_EQ(fog.feels_like_c, -2.0f);

  const WeatherNow wind = parse_ok("wind");
  EXPECT_EQ(wind.condition, C::PartlyCloudy);
  EXPECT_NEAR(wind.wind_ms * 3.6f, 52.0f, 0.001f);

  // Every condition word is also a preset, and the preset wins.
  EXPECT_FLOAT_EQ(parse_ok("partly_cloudy").temperature_c, 15.0f);
  // Of two opposite words the later one wins. A space before a number is accepted, whereas one
  // after it is an error in the next test.
  const WeatherNow cold = parse_ok("cold,night,day,precip=0.5,temp= 4");
  EXPECT_TRUE(cold.is_day);
  EXPECT_FLOAT_EQ(cold.precipitation_mm, 0.5f);
  EXPECT_FLOAT_EQ(cold.temperature_c, 4.0f);

  // Empty pieces between commas are skipped, so the preset need not be at the very start.
  EXPECT_EQ(parse_ok(",,rain").condition, C::Rain);
  EXPECT_EQ(parse_ok("sleet,").condition, C::Sleet);
}

TEST(WeatherSpec, ErrorWordsLeaveTheRecordAlone) {
  struct Case {
    const char* spec;
    const char* word;
  };
  // The value is checked before the key: x=y fails as a number and x=5 as an unknown key. The
  // first word is always taken as a preset, so temp=5 alone is an unknown preset. Names are
  // case-sensitive.
  const Case cases[] = {
      {nullptr, "empty"},
      {"", "empty"},
      {",", "empty"},
      {",,,", "empty"},
      {"rain, night", "syntax"},
      {"rain,windy", "syntax"},
      {"rain,temp=", "number"},
      {"rain,temp=5x", "number"},
      {"rain,temp=5 ", "number"},
      {"rain,x=y", "number"},
      {"rain,temp=nan", "number"},
      {"rain,x=5", "unknown_key"},
      {"unknown", "unknown_preset"},
      {"temp=5", "unknown_preset"},
      {"Rain", "unknown_preset"},
      {"rain=1", "unknown_preset"},
  };
  for (const Case& c : cases) {
    WeatherNow out;
    // A marker that has to survive each failed parse.
    out.temperature_c = 42.0f;
    std::string error;
    EXPECT_FALSE(parse_weather_spec(c.spec, out, &error)) << (c.spec ? c.spec : "null");
    EXPECT_EQ(error, c.word) << (c.spec ? c.spec : "null");
    EXPECT_FLOAT_EQ(out.temperature_c, 42.0f);
  }
  WeatherNow out;
  // The error text is optional, and a null pointer for it must be accepted even on failure.
  EXPECT_FALSE(parse_weather_spec("nope", out, nullptr));
}

}  // namespace
}  // namespace vormelind

/*
 * Checks how weather data, options and clock become the texts of the weather tile, without drawing
 * anything. A test publishes a record through the fake source and asks weather_face() for the
 * finished face, on which status decides the rest: while it holds a message, the weather fields
 * are blanked. The small helpers for wind, options and condition names are tested on their own
 * first. The fake keeps a copy of the record, so a changed record has to be published again.
 */
#include "widgets/weather_content.h"

#include <gtest/gtest.h>

#include "tile_fixture.h"

namespace {

using vormelind::WeatherCondition;
using vormelind::WeatherFace;
using vormelind::WeatherNow;
using vormelind::WeatherStatus;
using vormelind::WindUnit;

// Adds forecast steps at 3, 6, 9 and so on hours ahead, with 10, 11, 12 degrees and daylight for
// the first two. count has to fit the record's steps array, as nothing here limits it.
WeatherNow with_steps(WeatherNow now, int count) {
  for (int i = 0; i < count; ++i) {
    now.steps[i] = {static_cast<uint8_t>(3 * (i + 1)), WeatherCondition::Rain, i < 2,
                    10.0f + static_cast<float>(i)};
  }
  now.step_count = static_cast<uint8_t>(count);
  return now;
}

TEST(WeatherContent, WindInEachUnit) {
  // Speeds come in m/s: 10 * 2.237 is 22.37 mph and 10 * 3.6 is 36 km/h. A half rounds up, so 2.5
  // gives 3.
  EXPECT_EQ(vormelind::wind_text(10.0f, WindUnit::Mph), "22 mph");
  EXPECT_EQ(vormelind::wind_text(10.0f, WindUnit::Kmh), "36 km/h");
  EXPECT_EQ(vormelind::wind_text(2.5f, WindUnit::Ms), "3 m/s");
}

TEST(WeatherContent, Options) {
  EXPECT_EQ(vormelind::parse_weather_options(R"({"wind_unit":"mph"})").wind_unit, WindUnit::Mph);
  EXPECT_EQ(vormelind::parse_weather_options(R"({"wind_unit":"ms"})").wind_unit, WindUnit::Ms);
  // An unknown unit falls back to km/h.
  EXPECT_EQ(vormelind::parse_weather_options(R"({"wind_unit":"knots"})").wind_unit, WindUnit::Kmh);
  const vormelind::WeatherOptions o =
      vormelind::parse_weather_options(R"({"unit":"f","show_feels":false,"show_forecast":"no"})");
  EXPECT_TRUE(o.fahrenheit);
  EXPECT_FALSE(o.show_feels);
  // "no" is a string and not the boolean false, so the forecast stays on. Text that is no JSON
  // leaves the defaults too.
  EXPECT_TRUE(o.show_forecast);
  EXPECT_TRUE(vormelind::parse_weather_options("not json").show_feels);
}

TEST(WeatherContent, ConditionNames) {
  using vormelind::weather_condition_text;
  // The flags after the condition are day, long form and English. Night turns Sunny into Clear,
  // and the short form turns Thunderstorm into Storm.
  EXPECT_STREQ(weather_condition_text(WeatherCondition::Clear, true, true, true), "Sunny");
  EXPECT_STREQ(weather_condition_text(WeatherCondition::Clear, false, true, false), "Klar");
  EXPECT_STREQ(weather_condition_text(WeatherCondition::Clear, true, false, false), "Sonnig");
  EXPECT_STREQ(weather_condition_text(WeatherCondition::PartlyCloudy, true, false, true), "Fair");
  EXPECT_STREQ(weather_condition_text(WeatherCondition::Thunder, true, true, true), "Thunderstorm");
  EXPECT_STREQ(weather_condition_text(WeatherCondition::Thunder, true, false, true), "Storm");
  // A value outside the known conditions gets a question mark instead of a name.
  EXPECT_STREQ(weather_condition_text(static_cast<WeatherCondition>(10), true, true, true), "?");
}

TEST(WeatherContent, StatusWordsWhenThereIsNothingToShow) {
  struct Case {
    WeatherStatus status;
    bool data;
    const char* full;
    const char* small;
  };
  // Off and Loading hide even valid data. Error hides nothing while there is data, so its last row
  // has no message, and Ok without data reads the same as Error without data.
  const Case cases[] = {
      {WeatherStatus::Off, true, "Weather is off.\nSwitch it on under\nModules in the web UI.",
       "Weather off"},
      {WeatherStatus::NoLocation, false,
       "Where are you?\nSet your place under\nModules in the web UI.", "No place"},
      {WeatherStatus::Loading, true, "Loading …", "Loading …"},
      {WeatherStatus::Error, false, "No weather data\nright now.\nI keep trying.", "No data"},
      {WeatherStatus::Ok, false, "No weather data\nright now.\nI keep trying.", "No data"},
      {WeatherStatus::Error, true, "", ""},
  };
  for (const Case& c : cases) {
    FakeWeather weather;
    WeatherNow now = FakeWeather::record(WeatherCondition::Rain, 5.0f);
    // record() marks its data valid, so the row's own flag is put in afterwards.
    now.valid = c.data;
    weather.publish(c.status, now);
    const WeatherFace full = vormelind::weather_face(&weather, nullptr, {}, true, true);
    const WeatherFace small = vormelind::weather_face(&weather, nullptr, {}, false, true);
    EXPECT_EQ(full.status, c.full);
    EXPECT_EQ(small.status, c.small);
    // With no message the face shows real weather, and the blanks checked below do not apply.
    if (full.status.empty()) continue;
    EXPECT_EQ(full.temperature, "--");
    EXPECT_EQ(full.condition, WeatherCondition::Unknown);
    EXPECT_FALSE(full.forecast_shown);
  }
  EXPECT_EQ(vormelind::weather_face(nullptr, nullptr, {}, true, false).status, "Kein Wetter");
  EXPECT_EQ(vormelind::weather_face(nullptr, nullptr, {}, true, false).provider, "");
}

TEST(WeatherContent, FullPageMarksStaleDataAndShowsWind) {
  FakeWeather weather;
  WeatherNow now = FakeWeather::record(WeatherCondition::Clear, 20.0f);
  now.feels_like_c = 20.4f;
  now.wind_ms = 10.0f;
  // Stale data is still shown but gets the "(not current)" note; the same record under Error,
  // further down, carries no note.
  weather.publish(WeatherStatus::Stale, now);
  vormelind::WeatherOptions options;
  options.wind_unit = WindUnit::Mph;
  WeatherFace face = vormelind::weather_face(&weather, nullptr, options, true, true);
  EXPECT_EQ(face.status, "");
  EXPECT_EQ(face.temperature, "20");
  EXPECT_EQ(face.condition_text, "Sunny (not current)");
  // 20.4 rounds to 20, the same as the real temperature, and the full page shows it all the same.
  // The small tile leaves it out.
  EXPECT_EQ(face.detail, "feels 20°  ·  Wind 22 mph");
  EXPECT_EQ(face.provider, "Data: MET Norway");
  EXPECT_EQ(face.title, "Weather");

  weather.publish(WeatherStatus::Error, now);
  options.show_feels = false;
  face = vormelind::weather_face(&weather, nullptr, options, true, false);
  EXPECT_EQ(face.condition_text, "Sonnig");
  // Without the felt temperature the separating dot goes as well.
  EXPECT_EQ(face.detail, "Wind 22 mph");
  EXPECT_EQ(face.provider, "Daten: MET Norway");
}

TEST(WeatherContent, SmallTileShowsFeltTemperatureOnlyWhenItDiffers) {
  FakeWeather weather;
  WeatherNow now = FakeWeather::record(WeatherCondition::Cloudy, 20.0f);
  // The rounded values are compared: 20.4 and 20.0 both read 20, so there is no second line. 18
  // differs and gets one.
  now.feels_like_c = 20.4f;
  weather.publish(WeatherStatus::Ok, now);
  EXPECT_EQ(vormelind::weather_face(&weather, nullptr, {}, false, true).condition_text, "Cloudy");
  now.feels_like_c = 18.0f;
  weather.publish(WeatherStatus::Ok, now);
  EXPECT_EQ(vormelind::weather_face(&weather, nullptr, {}, false, true).condition_text,
            "Cloudy\nfeels 18°");
  EXPECT_EQ(vormelind::weather_face(&weather, nullptr, {}, false, false).condition_text,
            "Wolkig\ngef. 18°");
}

TEST(WeatherContent, ForecastColumnsFollowTheClock) {
  FakeWeather weather;
  FakeTime time;
  time.set(2028, 3, 5, 0, 22, 40);
  weather.publish(WeatherStatus::Ok,
                  with_steps(FakeWeather::record(WeatherCondition::Rain, 5.0f), 4));
  WeatherFace face = vormelind::weather_face(&weather, &time, {}, true, true);
  ASSERT_TRUE(face.forecast_shown);
  ASSERT_EQ(face.column_count, 4);
  // The hour wraps at midnight and the minutes are dropped: 22:40 plus 3 h is 01:00, and plus 12 h
  // is 10:00.
  EXPECT_EQ(face.columns[0].hour, "01:00");
  EXPECT_EQ(face.columns[3].hour, "10:00");
  EXPECT_EQ(face.columns[1].temperature, "11°");
  EXPECT_TRUE(face.columns[1].is_day);
  EXPECT_FALSE(face.columns[2].is_day);
  // German writes the hour without a leading zero.
  EXPECT_EQ(vormelind::weather_face(&weather, &time, {}, true, false).columns[0].hour, "1 Uhr");

  // Two steps and no clock.
  weather.publish(WeatherStatus::Ok,
                  with_steps(FakeWeather::record(WeatherCondition::Rain, 5.0f), 2));
  time.lose();
  face = vormelind::weather_face(&weather, &time, {}, true, true);
  ASSERT_EQ(face.column_count, 2);
  // Without a valid time the columns give the distance from now instead of an hour.
  EXPECT_EQ(face.columns[0].hour, "+3 h");
  EXPECT_EQ(face.columns[1].hour, "+6 h");

  vormelind::WeatherOptions off;
  off.show_forecast = false;
  EXPECT_FALSE(vormelind::weather_face(&weather, &time, off, true, true).forecast_shown);
  // A record without steps hides the forecast even though the option is on.
  weather.publish(WeatherStatus::Ok, FakeWeather::record(WeatherCondition::Rain, 5.0f));
  EXPECT_FALSE(vormelind::weather_face(&weather, &time, {}, true, true).forecast_shown);
}

}  // namespace

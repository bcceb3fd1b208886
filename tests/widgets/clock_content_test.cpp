/*
 * Checks the clock tile's text layer without building a widget: free functions turn a local time,
 * an options text and a weather source into strings and small structs, which are compared with
 * fixed results. Hand-set fakes act as the sources, and the temperature is read anew after each
 * publish(). The last test joins the parts through clock_face().
 */
#include "widgets/clock_content.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tile_fixture.h"

namespace {

using vormelind::ClockOptions;
using vormelind::WeatherCondition;
using vormelind::WeatherStatus;
using vormelind::WidgetSize;

// Sunday 5 March 2028.
vormelind::LocalTime sunday_5_march(int32_t hour = 9, int32_t minute = 5) {
  // The fourth value is the weekday, 0 for Sunday; it is given by hand and has to match the date.
  return {2028, 3, 5, 0, hour, minute, 0};
}

TEST(ClockContent, TimeInBothFormats) {
  EXPECT_EQ(vormelind::clock_time_text(sunday_5_march(9, 5), true), "09:05");
  EXPECT_EQ(vormelind::clock_time_text(sunday_5_march(0, 7), false), "12:07");
  EXPECT_EQ(vormelind::clock_time_text(sunday_5_march(13, 5), false), "1:05");
  EXPECT_EQ(vormelind::clock_time_text(sunday_5_march(12, 30), false), "12:30");
}

TEST(ClockContent, DateBySizeLanguageAndTemperature) {
  struct Case {
    WidgetSize size;
    bool english;
    bool temperature;
    const char* date;
  };
  // On Small a temperature squeezes the date into one line; Full keeps two lines either way.
  const Case cases[] = {
      {WidgetSize::Small, true, true, "Sun 3/5"},
      {WidgetSize::Small, true, false, "Sun\n3/5"},
      {WidgetSize::Wide, false, true, "So 5.3."},
      {WidgetSize::Small, false, false, "So\n5.3."},
      {WidgetSize::Full, true, true, "Sunday\nMarch 5"},
      {WidgetSize::Full, false, false, "Sonntag\n5. März"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vormelind::clock_date_text(sunday_5_march(), c.size, c.english, c.temperature),
              c.date);
  }
  vormelind::LocalTime odd = sunday_5_march();
  // Out-of-range values fall back to the first name instead of wrapping: 9 modulo 7 would be
  // Tuesday, yet Sunday is expected.
  odd.weekday = 9;
  odd.month = 13;
  EXPECT_EQ(vormelind::clock_date_text(odd, WidgetSize::Full, true, false), "Sunday\nJanuary 5");
  EXPECT_EQ(vormelind::clock_date_text(odd, WidgetSize::Small, false, true), "So 5.1.");
}

TEST(ClockContent, OptionsFallBackToDefaults) {
  struct Case {
    const char* text;
    ClockOptions options;
  };
  // Unreadable text gives all defaults, while a wrong type costs just its own field: "no" leaves
  // show_date true, but format_24h is still read as false. The unit has to be a lower-case f.
  const Case cases[] = {
      {nullptr, {}},
      {"", {}},
      {"[1]", {}},
      {"{\"show_date\":", {}},
      {R"({"show_date":"no","format_24h":false})", {false, true, true, false}},
      {R"({"show_date":false,"show_temp":false,"unit":"f"})", {true, false, false, true}},
      {R"({"unit":"F"})", {true, true, true, false}},
      {R"({"unit":1})", {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "null");
    const ClockOptions o = vormelind::parse_clock_options(c.text);
    EXPECT_EQ(o.format_24h, c.options.format_24h);
    EXPECT_EQ(o.show_date, c.options.show_date);
    EXPECT_EQ(o.show_temp, c.options.show_temp);
    EXPECT_EQ(o.fahrenheit, c.options.fahrenheit);
  }
}

TEST(ClockContent, TemperatureOnlyFromUsableWeather) {
  FakeWeather weather;
  EXPECT_FALSE(vormelind::read_tile_temperature(nullptr, false).shown);

  weather.publish(WeatherStatus::Ok, FakeWeather::record(WeatherCondition::Rain, 20.5f, false));
  vormelind::TileTemperature t = vormelind::read_tile_temperature(&weather, true);
  EXPECT_TRUE(t.shown);
  // Conversion comes before rounding: 20.5 × 1.8 + 32 = 68.9 gives 69, while rounding first would
  // give 21 °C, 69.8 °F and so 70.
  EXPECT_EQ(t.value, 69);  // 68.9 °F
  EXPECT_EQ(t.condition, WeatherCondition::Rain);
  EXPECT_FALSE(t.is_day);
  EXPECT_EQ(vormelind::format_tile_temperature(t), "69°");
  EXPECT_EQ(vormelind::read_tile_temperature(&weather, false).value, 21);  // halves away from zero

  weather.publish(WeatherStatus::Stale, FakeWeather::record(WeatherCondition::Clear, -2.5f));
  // A negative half tells this rounding from floor(x + 0.5), which would give -2.
  EXPECT_EQ(vormelind::read_tile_temperature(&weather, false).value, -3);
  weather.publish(WeatherStatus::Simulated, FakeWeather::record(WeatherCondition::Clear, 3.0f));
  EXPECT_TRUE(vormelind::read_tile_temperature(&weather, false).shown);

  // An older record does not show while loading or after an error.
  for (WeatherStatus status : {WeatherStatus::Loading, WeatherStatus::Error, WeatherStatus::Off}) {
    weather.publish(status, FakeWeather::record(WeatherCondition::Clear, 12.0f));
    EXPECT_FALSE(vormelind::read_tile_temperature(&weather, false).shown);
  }
  // Even with status Ok a NaN has to be caught before rounding, as it has no integer value.
  weather.publish(WeatherStatus::Ok, FakeWeather::record(WeatherCondition::Clear, NAN));
  EXPECT_FALSE(vormelind::read_tile_temperature(&weather, false).shown);
  EXPECT_EQ(vormelind::format_tile_temperature({}), "");
}

TEST(ClockContent, FaceWithoutClockShowsDashes) {
  FakeTime time;
  const vormelind::ClockFace face =
      vormelind::clock_face(&time, nullptr, {}, WidgetSize::Small, true);
  // The default options ask for a date, but without a valid time it stays empty.
  EXPECT_EQ(face.time, "--:--");
  EXPECT_EQ(face.date, "");
  EXPECT_EQ(vormelind::clock_face(nullptr, nullptr, {}, WidgetSize::Full, true).time, "--:--");
}

}  // namespace

/*
 * Checks the texts the weather tile shows for a given record, status, clock and set of options.
 * Each test publishes a record to the fake weather source, builds the tile and reads its visible
 * texts in order. A later change to the clock or the record is followed by update(), which brings
 * it to the tile.
 */
#include "widgets/weather_widget.h"

#include <gtest/gtest.h>

#include "tile_fixture.h"

namespace {

using vormelind::WeatherCondition;
using vormelind::WeatherNow;
using vormelind::WeatherStatus;
using vormelind::WidgetSize;

class WeatherWidgetTest : public TileFixture {
 public:
  WeatherWidgetTest() {
    sources_.time = &time_source_;
    sources_.weather = &weather_;
    // The clock stands at 14:00; the expected column times are counted from here.
    time_source_.set(2028, 3, 5, 0, 14, 0);
  }

  WeatherNow forecast(int steps) {
    WeatherNow now = FakeWeather::record(WeatherCondition::Rain, 7.0f);
    now.wind_ms = 10.0f;
    for (int i = 0; i < steps; ++i) {
      // Steps lie 3, 6, 9 and 12 hours ahead with 8 to 11 degrees, so each column has its own time
      // and temperature and a mix-up shows.
      now.steps[i] = {static_cast<uint8_t>(3 * (i + 1)), WeatherCondition::Cloudy, true,
                      8.0f + static_cast<float>(i)};
    }
    now.step_count = static_cast<uint8_t>(steps);
    return now;
  }
};

TEST_F(WeatherWidgetTest, FullPageShowsFourForecastColumns) {
  weather_.publish(WeatherStatus::Ok, forecast(4));
  build(vormelind::make_weather_widget(), WidgetSize::Full, R"({"wind_unit":"mph"})");
  // 10 m/s is 22.4 mph, shown as 22. The fourth step is 14 + 12 = 26 hours, which wraps to 02:00.
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{
                               "Weather", "7", "Rain", "feels 7°  ·  Wind 22 mph", "17:00", "8°",
                               "20:00", "9°", "23:00", "10°", "02:00", "11°", "Data: MET Norway"}));
}

TEST_F(WeatherWidgetTest, ShortForecastHidesTheOtherColumnsAndFollowsTheClock) {
  weather_.publish(WeatherStatus::Ok, forecast(2));
  build(vormelind::make_weather_widget(), WidgetSize::Full, R"({"show_feels":false})");
  EXPECT_TRUE(shows("17:00"));
  EXPECT_TRUE(shows("20:00"));
  EXPECT_FALSE(shows("23:00"));
  // No new record is published: steps hold hours ahead, so moving the clock to 15:00 alone turns
  // the first column into 18:00.
  time_source_.set(2028, 3, 5, 0, 15, 0);
  tile_->update(0);
  EXPECT_TRUE(shows("18:00"));
}

TEST_F(WeatherWidgetTest, MissingDataShowsTheStatusInstead) {
  // Four steps are published on purpose: the status has to hide them even though the record is
  // filled.
  weather_.publish(WeatherStatus::Loading, forecast(4));
  build(vormelind::make_weather_widget(), WidgetSize::Full);
  EXPECT_EQ(shown_texts(),
            (std::vector<std::string>{"Weather", "--", "", "Loading …", "Data: MET Norway"}));
  weather_.publish(WeatherStatus::Stale, forecast(0));
  tile_->update(0);
  // Stale data, unlike loading, keeps the condition and adds a note.
  EXPECT_TRUE(shows("Rain (not current)"));
}

TEST_F(WeatherWidgetTest, SmallTile) {
  WeatherNow now = forecast(0);
  now.feels_like_c = 3.0f;
  weather_.publish(WeatherStatus::Ok, now);
  build(vormelind::make_weather_widget(), WidgetSize::Small, R"({"unit":"f"})");
  // 7 °C is 44.6 °F and 3 °C is 37.4 °F, so both temperatures are converted and rounded to the
  // nearest degree.
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"45", "Rain\nfeels 37°"}));
  sources_.weather = nullptr;
  build(vormelind::make_weather_widget(), WidgetSize::Small);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"--", "No weather"}));
}

}  // namespace

/*
 * Drives the finished clock tile on a test display: the fakes supply time and weather, build()
 * creates the tile, and the visible labels are read back. Changes made to a fake after that reach
 * the labels through tile_->update(), so each test calls it before looking again.
 */
#include "widgets/clock_widget.h"

#include <gtest/gtest.h>

#include "tile_fixture.h"

namespace {

using vormelind::WeatherCondition;
using vormelind::WeatherStatus;
using vormelind::WidgetSize;

class ClockWidgetTest : public TileFixture {
 public:
  // No weather is published here, so a test that wants a temperature has to publish one itself.
  ClockWidgetTest() {
    sources_.time = &time_source_;
    sources_.weather = &weather_;
    time_source_.set(2028, 3, 5, 0, 9, 5);  // Sunday 5 March
  }
};

TEST_F(ClockWidgetTest, SmallEnglishClockWithTemperature) {
  weather_.publish(WeatherStatus::Ok, FakeWeather::record(WeatherCondition::Cloudy, 12.0f));
  build(vormelind::make_clock_widget(), WidgetSize::Small);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"09:05", "Sun 3/5", "12°"}));
  // Date at the top right, temperature at the bottom right.
  const ui::Label* date = label_with("Sun 3/5");
  const ui::Label* degrees = label_with("12°");
  EXPECT_LT(date->coords().y2, degrees->coords().y1);
  // x2 is the last pixel inside the label, hence the extra 1 after the margin of 14.
  EXPECT_EQ(date->coords().x2, kSmallWidth - 14 - 1);
}

TEST_F(ClockWidgetTest, WithoutTemperatureTheDateTakesTwoLines) {
  build(vormelind::make_clock_widget(), WidgetSize::Small);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"09:05", "Sun\n3/5"}));
  weather_.publish(WeatherStatus::Ok, FakeWeather::record(WeatherCondition::Clear, 12.0f));
  // The same tile has to fold its date from two lines into one when a temperature arrives later.
  tile_->update(0);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"09:05", "Sun 3/5", "12°"}));
}

TEST_F(ClockWidgetTest, GermanFullPage) {
  context_.language = "de";
  weather_.publish(WeatherStatus::Ok, FakeWeather::record(WeatherCondition::Clear, 20.5f));
  build(vormelind::make_clock_widget(), WidgetSize::Full, R"({"unit":"f","format_24h":false})");
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"9:05", "Sonntag\n5. März", "69°"}));
  // Time, date and temperature stack downwards.
  EXPECT_LT(label_with("9:05")->coords().y2, label_with("Sonntag\n5. März")->coords().y1);
  EXPECT_LT(label_with("Sonntag\n5. März")->coords().y2, label_with("69°")->coords().y1);
}

TEST_F(ClockWidgetTest, RedrawsOnlyWhenItsSourcesChange) {
  build(vormelind::make_clock_widget(), WidgetSize::Wide, R"({"show_temp":false})");
  // The time changes without the counter: no redraw.
  time_source_.time_.minute = 6;
  tile_->update(0);
  EXPECT_TRUE(shows("09:05"));
  // Weather news do not count while the temperature is off.
  weather_.publish(WeatherStatus::Ok, FakeWeather::record(WeatherCondition::Clear, 12.0f));
  // A redraw here would also reveal the minute changed by hand above, so 09:05 below proves that
  // the weather's change was ignored.
  tile_->update(0);
  EXPECT_TRUE(shows("09:05"));
  EXPECT_FALSE(shows("12°"));
  time_source_.set(2028, 3, 5, 0, 9, 7);
  tile_->update(0);
  EXPECT_TRUE(shows("09:07"));
  time_source_.lose();
  tile_->update(0);
  // The emptied date label still counts as shown; with show_date off, as in the next test, no such
  // entry appears.
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"--:--", ""}));
}

TEST_F(ClockWidgetTest, HiddenDateAndMissingSources) {
  sources_.time = nullptr;
  sources_.weather = nullptr;
  build(vormelind::make_clock_widget(), WidgetSize::Small, R"({"show_date":false})");
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"--:--"}));
}

}  // namespace

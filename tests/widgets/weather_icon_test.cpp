/*
 * Checks weather pictures at three levels: the painted index grid, the palette, and the canvas
 * that carries a grid to the screen. Grids are turned into text and compared with drawings read
 * from a data file, so a failure prints as a picture. The canvas tests use a small display and one
 * canvas per test, which has to be made before it is drawn. They read the pixel buffer directly,
 * colours first and alpha after, to see what was painted.
 */
#include "widgets/weather_icon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/image.h"

namespace {

using vormelind::IconGrid;
using vormelind::WeatherCondition;

// The grid as text: "." for the transparent index, then 1..9, a, b, c.
std::string grid_text(const IconGrid& grid) {
  std::string text;
  for (int32_t y = 0; y < vormelind::kIconGridSize; ++y) {
    // The letter table ends at index 12, so the grid must hold no larger index.
    for (int32_t x = 0; x < vormelind::kIconGridSize; ++x) {
      const uint8_t index = grid[static_cast<size_t>(y) * vormelind::kIconGridSize + x];
      text += index == 0 ? '.' : "0123456789abc"[index];
    }
    text += '\n';
  }
  return text;
}

// data/weather_icons.txt: blocks headed "== name", sixteen rows each.
std::map<std::string, std::string> expected_icons() {
  // A file that cannot be opened gives an empty map rather than an error here; the size check in
  // the test below reports it.
  std::ifstream in(QUILLOP_TEST_DATA "/weather_icons.txt");
  std::map<std::string, std::string> icons;
  std::string line, name;
  while (std::getline(in, line)) {
    // rfind with start 0 can only match at the beginning, so this is a prefix test. Rows before
    // the first heading and blank lines are dropped.
    if (line.rfind("== ", 0) == 0) {
      name = line.substr(3);
    } else if (!name.empty() && !line.empty()) {
      // getline removes the line break; it is put back because grid_text ends each row with one.
      icons[name] += line + '\n';
    }
  }
  return icons;
}

TEST(WeatherIcon, EachConditionPaintsItsPicture) {
  const std::map<std::string, std::string> icons = expected_icons();
  struct Case {
    WeatherCondition condition;
    const char* day;
    const char* night;
  };
  const Case cases[] = {
      {WeatherCondition::Unknown, "unknown", "unknown"},
      {WeatherCondition::Clear, "clear day", "clear night"},
      {WeatherCondition::PartlyCloudy, "partly cloudy day", "partly cloudy night"},
      {WeatherCondition::Cloudy, "cloudy", "cloudy"},
      {WeatherCondition::Fog, "fog", "fog"},
      {WeatherCondition::Drizzle, "drizzle", "drizzle"},
      {WeatherCondition::Rain, "rain", "rain"},
      {WeatherCondition::Sleet, "sleet", "sleet"},
      {WeatherCondition::Snow, "snow", "snow"},
      {WeatherCondition::Thunder, "thunder", "thunder"},
      // Past the known conditions: the question mark.
      {static_cast<WeatherCondition>(10), "unknown", "unknown"},
      {static_cast<WeatherCondition>(200), "unknown", "unknown"},
  };
  // Twelve is the number of distinct names in the table: eight conditions with one picture, and
  // two with a day and a night one. It must be ASSERT, since at() below throws for a missing name.
  ASSERT_EQ(icons.size(), 12u) << "data/weather_icons.txt is incomplete";
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.condition));
    EXPECT_EQ(grid_text(vormelind::paint_weather_grid(c.condition, true)), icons.at(c.day));
    EXPECT_EQ(grid_text(vormelind::paint_weather_grid(c.condition, false)), icons.at(c.night));
  }
}

TEST(WeatherIcon, PaletteIsTransparentOnlyAtZero) {
  EXPECT_EQ(vormelind::icon_palette_colour(1), 0xffc85au);
  EXPECT_EQ(vormelind::icon_palette_colour(9), 0x7fb2ffu);
  EXPECT_EQ(vormelind::icon_palette_colour(12), 0x9aa0c8u);
  // Red 0xff keeps 5 bits (31), green 0xc8 keeps 6 (50), blue 0x5a keeps 5 (11): 0xf800 + 0x640 +
  // 0xb = 0xfe4b.
  EXPECT_EQ(vormelind::rgb565(0xffc85a), 0xfe4b);
}

class IconCanvasTest : public UiFixture {
 public:
  IconCanvasTest() : UiFixture(64, 64) {}
  // Runs before the base fixture is torn down, so the canvas is freed while the fixture still
  // exists.
  ~IconCanvasTest() override { vormelind::free_icon_canvas(icon_); }

  const uint16_t* colours() const { return reinterpret_cast<const uint16_t*>(icon_.canvas.pixels); }
  // The alpha plane follows the colour plane, which takes two bytes per pixel: for side 32 it
  // starts at byte 2048. A wrong side reads colours as alpha.
  const uint8_t* alphas(int32_t side) const { return icon_.canvas.pixels + side * side * 2; }

  vormelind::WeatherIconCanvas icon_;
};

TEST_F(IconCanvasTest, ScaleTwoGivesTwoByTwoBlocksOfTheGrid) {
  ui::Image* image = vormelind::make_icon_canvas(icon_, display_.screen(), 2);
  ASSERT_NE(image->source(), nullptr);
  EXPECT_EQ(image->source()->width, 32);
  // The stride counts only the colour plane: 32 pixels of two bytes.
  EXPECT_EQ(image->source()->stride, 64);
  EXPECT_EQ(image->source()->format, ui::ColorFormat::Rgb565A8);
  vormelind::draw_weather_icon(icon_, WeatherCondition::Rain, true);
  const IconGrid grid = vormelind::paint_weather_grid(WeatherCondition::Rain, true);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      // Integer division maps both pixels of a pair to one cell: x 8 and 9 both give 4.
      const uint8_t index = grid[static_cast<size_t>(y / 2) * 16 + x / 2];
      const size_t at = static_cast<size_t>(y) * 32 + x;
      ASSERT_EQ(alphas(32)[at], index == 0 ? 0 : 255) << x << "," << y;
      if (index != 0) {
        ASSERT_EQ(colours()[at], vormelind::rgb565(vormelind::icon_palette_colour(index)));
      }
    }
  }
  // And the display shows it: a drop cell (4, 13) covers pixels 8..9, 26..27.
  display_.refresh_now();
  // The expected colour takes the same trip through 16 bits, since the low bits of 0x7fb2ff are
  // lost on the way to the display.
  EXPECT_EQ(rgb(9, 27), ui::color_from_rgb565(vormelind::rgb565(0x7fb2ff)));
  EXPECT_EQ(alpha(0, 0), 0u);
}

TEST_F(IconCanvasTest, RepaintsOnlyWhenConditionOrDayChanges) {
  vormelind::make_icon_canvas(icon_, display_.screen(), 1);
  // Two colour bytes and one alpha byte per pixel, 768 in all at scale 1.
  const size_t bytes = 16 * 16 * 3;
  vormelind::draw_weather_icon(icon_, WeatherCondition::Clear, true);
  // Wiping the buffer shows whether the next call paints.
  std::memset(icon_.canvas.pixels, 0, bytes);
  vormelind::draw_weather_icon(icon_, WeatherCondition::Clear, true);
  EXPECT_EQ(alphas(16)[8 * 16 + 4], 0) << "the same pair painted again";
  // Only the day flag differs from the last call, so this paint shows that the flag is part of
  // what is remembered.
  vormelind::draw_weather_icon(icon_, WeatherCondition::Clear, false);
  EXPECT_EQ(alphas(16)[8 * 16 + 4], 255) << "day to night did not repaint";
}

}  // namespace

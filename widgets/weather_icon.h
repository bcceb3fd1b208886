#pragma once

#include <array>
#include <cstdint>

#include "core/weather_words.h"
#include "widgets/pixel_canvas.h"

// The weather condition icons: painted, not loaded. A 16 x 16 grid of
// palette indices is built from discs, bars and a few fixed patterns, then
// scaled by a whole number into an RGB565 picture with an alpha plane.
namespace vormelind {

inline constexpr int32_t kIconGridSize = 16;
inline constexpr int kIconPaletteSize = 13;

// Palette indices, row after row; index 0 is transparent.
using IconGrid = std::array<uint8_t, kIconGridSize * kIconGridSize>;

// 0xRRGGBB of a palette index; 0 for index 0 and indices past the palette.
uint32_t icon_palette_colour(uint8_t index);

// A sun of radius r centred at (cx, cy) in grid cells, with eight rays.
void draw_sun_icon(IconGrid& grid, float cx, float cy, float r);
// The whole icon of a condition by day or night; a condition past the
// known ones shows a question mark.
IconGrid paint_weather_grid(WeatherCondition condition, bool is_day);

struct WeatherIconCanvas {
  PixelCanvas canvas;
  // The pair painted last; a fresh canvas holds a pair no paint has.
  uint8_t last_condition = 255;
  uint8_t last_is_day = 1;
};

// The image is (16 * scale) pixels square.
ui::Image* make_icon_canvas(WeatherIconCanvas& icon, ui::Object& parent, int32_t scale);
// Paints only when the pair differs from the last one painted.
void draw_weather_icon(WeatherIconCanvas& icon, WeatherCondition condition, bool is_day);
void free_icon_canvas(WeatherIconCanvas& icon);

}  // namespace vormelind

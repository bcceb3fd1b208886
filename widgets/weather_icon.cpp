/*
 * Paints the weather icons cell by cell and hands them to a pixel canvas. paint_weather_grid
 * starts from a transparent grid and lays shapes over each other through put, so a later shape
 * covers an earlier one. draw_weather_icon then turns the palette indices into RGB565 colour and
 * alpha, and skips the work when condition and daylight match the last paint. make_icon_canvas has
 * to come first, since a canvas without pixels is left alone.
 */
#include "widgets/weather_icon.h"

#include <cmath>

namespace vormelind {
namespace {

constexpr uint32_t kPalette[kIconPaletteSize] = {
    0x000000,  // transparent
    0xffc85a,  // sun
    0xe0952f,  // sun shade
    0xfff1b8,  // moon
    0xd8c98a,  // moon shade
    0xe9edff,  // light cloud, upper part
    0xb3bdf0,  // light cloud, lower part; question mark
    0x9aa0c8,  // dark cloud, upper part
    0x6f76a8,  // dark cloud, lower part
    0x7fb2ff,  // drops
    0xffffff,  // snow and sleet grains
    0xffd84a,  // lightning
    0x9aa0c8,  // fog lines
};

// Each value is a position in kPalette, counted from 1 because 0 means transparent. Reordering one
// list without the other changes the colours.
enum Ink : uint8_t {
  kSun = 1,
  kSunShade,
  kMoon,
  kMoonShade,
  kLightCloud,
  kLightCloudLow,
  kDarkCloud,
  kDarkCloudLow,
  kDrop,
  kGrain,
  kBolt,
  kFog
};
constexpr uint8_t kQuestionMark = kLightCloudLow;

// Writes outside the grid are dropped, so shifted shapes clip at its edges.
void put(IconGrid& grid, int32_t x, int32_t y, uint8_t index) {
  // Must precede the cast below, which would turn a negative row into a huge index.
  if (x < 0 || x >= kIconGridSize || y < 0 || y >= kIconGridSize) return;
  // Row by row: cell (3, 2) is index 2 * 16 + 3 = 35.
  grid[static_cast<size_t>(y) * kIconGridSize + x] = index;
}

// Squared distance from a cell's centre to a point.
float distance_sq(int32_t x, int32_t y, float cx, float cy) {
  const float dx = static_cast<float>(x) + 0.5f - cx;
  const float dy = static_cast<float>(y) + 0.5f - cy;
  return dx * dx + dy * dy;
}

// A disc with a second disc cut out of it. Radii are stored squared so they compare directly with
// distance_sq, without a square root.
struct Crescent {
  float cx, cy, r_sq;
  float cut_x, cut_y, cut_r_sq;
  float shade;
};
// Both moons share their proportions. With r = 5.6 here and 4.2 below, the cut sits 0.55 r to the
// right and 0.35 r up, its squared radius is 0.62 r², and shade is 0.4 r. Resizing a moon means
// recomputing all of these.
constexpr Crescent kLargeMoon = {8.0f, 8.0f, 31.36f, 11.08f, 6.04f, 19.4432f, 2.24f};
constexpr Crescent kSmallMoon = {6.5f, 5.5f, 17.64f, 8.81f, 4.03f, 10.9368f, 1.68f};

void draw_moon(IconGrid& grid, const Crescent& m) {
  for (int32_t y = 0; y < kIconGridSize; ++y) {
    for (int32_t x = 0; x < kIconGridSize; ++x) {
      if (distance_sq(x, y, m.cx, m.cy) > m.r_sq) continue;
      if (distance_sq(x, y, m.cut_x, m.cut_y) <= m.cut_r_sq) continue;
      // Offset to the right plus offset downwards: 0 on the diagonal through the centre, growing
      // towards the lower right, which is where the shade colour goes.
      const float lean =
          (static_cast<float>(x) + 0.5f - m.cx) + (static_cast<float>(y) + 0.5f - m.cy);
      put(grid, x, y, lean > m.shade ? kMoonShade : kMoon);
    }
  }
}

// A flat bar for the base joined with three discs of radius 2.9, 3.9 and 2.7. Unshifted, the cloud
// spans columns 2 to 14 and rows 3 to 11, which is what the shifts in paint_weather_grid work
// with.
bool in_cloud(int32_t x, int32_t y) {
  if (x >= 3 && x <= 13 && y >= 9 && y <= 11) return true;
  return distance_sq(x, y, 4.8f, 8.6f) <= 8.41f || distance_sq(x, y, 8.6f, 6.6f) <= 15.21f ||
         distance_sq(x, y, 12.0f, 8.9f) <= 7.29f;
}

// The colour follows the cloud's own row, so a shifted cloud keeps its look.
void draw_cloud(IconGrid& grid, bool dark, int32_t dx, int32_t dy) {
  const uint8_t upper = dark ? kDarkCloud : kLightCloud;
  const uint8_t lower = dark ? kDarkCloudLow : kLightCloudLow;
  for (int32_t y = 0; y < kIconGridSize; ++y) {
    for (int32_t x = 0; x < kIconGridSize; ++x) {
      if (in_cloud(x, y)) put(grid, x + dx, y + dy, y <= 9 ? upper : lower);
    }
  }
}

struct Cell {
  int32_t x, y;
};

// The array is taken by reference so its length is deduced and cannot drift from the list.
template <size_t N>
void put_cells(IconGrid& grid, const Cell (&cells)[N], uint8_t index) {
  for (const Cell& c : cells) put(grid, c.x, c.y, index);
}

void draw_drizzle(IconGrid& grid) {
  // These cells stay in the left half because draw_sleet reuses them and sets its grains from
  // column 9 on.
  constexpr Cell kDrops[] = {{4, 13}, {4, 14}, {6, 14}, {6, 15}};
  put_cells(grid, kDrops, kDrop);
}

void draw_rain(IconGrid& grid) {
  // Each drop is two cells tall, so a top in row 14 already reaches the last row, 15.
  constexpr Cell kDropTops[] = {{4, 13}, {6, 14}, {10, 13}, {12, 14}};
  for (const Cell& c : kDropTops) {
    put(grid, c.x, c.y, kDrop);
    put(grid, c.x, c.y + 1, kDrop);
  }
}

void draw_sleet(IconGrid& grid) {
  draw_drizzle(grid);
  constexpr Cell kGrains[] = {{9, 13},  {10, 13}, {9, 14},  {10, 14},
                              {12, 14}, {13, 14}, {12, 15}, {13, 15}};
  put_cells(grid, kGrains, kGrain);
}

void draw_snow(IconGrid& grid) {
  // Upper left corners; each grain fills 2 x 2 cells.
  constexpr Cell kGrainCorners[] = {{3, 13}, {6, 14}, {9, 13}, {12, 14}};
  for (const Cell& c : kGrainCorners) {
    for (int32_t dy = 0; dy < 2; ++dy) {
      for (int32_t dx = 0; dx < 2; ++dx) put(grid, c.x + dx, c.y + dy, kGrain);
    }
  }
}

void draw_bolt(IconGrid& grid) {
  // Each entry paints itself and its right neighbour. The three entries in row 12 overlap into a
  // bar over columns 7 to 10, the kink of the bolt.
  constexpr Cell kLeftCells[] = {{9, 10}, {8, 11}, {7, 12}, {8, 12},
                                 {9, 12}, {8, 13}, {7, 14}, {6, 15}};
  for (const Cell& c : kLeftCells) {
    put(grid, c.x, c.y, kBolt);
    put(grid, c.x + 1, c.y, kBolt);
  }
}

void draw_fog(IconGrid& grid) {
  for (int32_t x = 1; x <= 14; ++x) {
    // Gaps fall at columns 6 and 12 in this line and at 3 and 9 in the lower one, so the two
    // broken lines are staggered.
    if (x % 6 != 0) put(grid, x, 13, kFog);
    if ((x + 3) % 6 != 0) put(grid, x, 15, kFog);
  }
}

void draw_question_mark(IconGrid& grid) {
  // Twelve columns by eight rows, placed at columns 2 to 13 and rows 4 to 11. The inner loop runs
  // to the string's terminator.
  constexpr const char* kRows[] = {
      "....####....", "...##..##...", "........##..", ".......##...",
      ".....##.....", ".....##.....", "............", ".....##.....",
  };
  constexpr int32_t kLeft = 2, kTop = 4;
  for (int32_t row = 0; row < 8; ++row) {
    for (int32_t col = 0; kRows[row][col] != '\0'; ++col) {
      if (kRows[row][col] == '#') put(grid, kLeft + col, kTop + row, kQuestionMark);
    }
  }
}

}  // namespace

uint32_t icon_palette_colour(uint8_t index) {
  return index < kIconPaletteSize ? kPalette[index] : 0;
}

void draw_sun_icon(IconGrid& grid, float cx, float cy, float r) {
  for (int32_t y = 0; y < kIconGridSize; ++y) {
    for (int32_t x = 0; x < kIconGridSize; ++x) {
      if (distance_sq(x, y, cx, cy) > r * r) continue;
      const float lean = (static_cast<float>(x) + 0.5f - cx) + (static_cast<float>(y) + 0.5f - cy);
      put(grid, x, y, lean > 0.55f * r ? kSunShade : kSun);
    }
  }
  constexpr float kRayStep = 0.785398f;  // an eighth of a turn
  for (int k = 0; k < 8; ++k) {
    const float angle = static_cast<float>(k) * kRayStep;
    // Finds the upper left cell of a 2 x 2 ray block 2.2 cells outside the disc. For the sun at
    // (8, 8) with r = 4.4, k = 0 gives floor(14.1) = 14 and k = 4 gives floor(0.9) = 0, so the
    // rays touch both edges evenly.
    const auto x = static_cast<int32_t>(std::floor(std::cos(angle) * (r + 2.2f) + cx - 0.5f));
    const auto y = static_cast<int32_t>(std::floor(std::sin(angle) * (r + 2.2f) + cy - 0.5f));
    put(grid, x, y, kSun);
    put(grid, x + 1, y, kSun);
    put(grid, x, y + 1, kSun);
    put(grid, x + 1, y + 1, kSun);
  }
}

IconGrid paint_weather_grid(WeatherCondition condition, bool is_day) {
  IconGrid grid{};
  switch (condition) {
    case WeatherCondition::Clear:
      if (is_day) {
        draw_sun_icon(grid, 8.0f, 8.0f, 4.4f);
      } else {
        draw_moon(grid, kLargeMoon);
      }
      break;
    case WeatherCondition::PartlyCloudy:
      if (is_day) {
        draw_sun_icon(grid, 6.0f, 6.0f, 3.1f);
      } else {
        draw_moon(grid, kSmallMoon);
      }
      // Drawn after the sun or moon and shifted down and right, so part of it stays visible at the
      // upper left.
      draw_cloud(grid, false, 1, 2);
      break;
    case WeatherCondition::Cloudy:
      // The dark cloud goes first, to lie behind the light one. Shifted by 2, its rightmost column
      // would be 16 and is clipped.
      draw_cloud(grid, true, 2, -2);
      draw_cloud(grid, false, -1, 1);
      break;
    case WeatherCondition::Fog:
      // Moved up one row, the cloud ends at row 10 and leaves the bottom rows free; the
      // precipitation cases do the same.
      draw_cloud(grid, false, 0, -1);
      draw_fog(grid);
      break;
    case WeatherCondition::Drizzle:
      draw_cloud(grid, false, 0, -1);
      draw_drizzle(grid);
      break;
    case WeatherCondition::Rain:
      draw_cloud(grid, false, 0, -1);
      draw_rain(grid);
      break;
    case WeatherCondition::Sleet:
      draw_cloud(grid, false, 0, -1);
      draw_sleet(grid);
      break;
    case WeatherCondition::Snow:
      draw_cloud(grid, false, 0, -1);
      draw_snow(grid);
      break;
    case WeatherCondition::Thunder:
      draw_cloud(grid, true, 0, -1);
      // The bolt starts in row 10, the cloud's last row, so it has to be painted over the cloud.
      draw_bolt(grid);
      break;
    default:
      draw_question_mark(grid);
      break;
  }
  return grid;
}

ui::Image* make_icon_canvas(WeatherIconCanvas& icon, ui::Object& parent, int32_t scale) {
  return make_pixel_canvas(icon.canvas, parent, kIconGridSize, scale);
}

void draw_weather_icon(WeatherIconCanvas& icon, WeatherCondition condition, bool is_day) {
  // Returns before the pair is recorded, so a later call with a buffer still paints.
  if (icon.canvas.pixels == nullptr) return;
  const auto code = static_cast<uint8_t>(condition);
  const uint8_t day = is_day ? 1 : 0;
  if (code == icon.last_condition && day == icon.last_is_day) return;
  icon.last_condition = code;
  icon.last_is_day = day;
  const IconGrid grid = paint_weather_grid(condition, is_day);
  CellPixel cells[kIconGridSize * kIconGridSize];
  for (size_t i = 0; i < grid.size(); ++i) {
    // Opacity depends on the index, not the colour: index 0 is black in the palette but gets alpha
    // 0.
    cells[i] = {rgb565(icon_palette_colour(grid[i])), static_cast<uint8_t>(grid[i] != 0 ? 255 : 0)};
  }
  paint_pixel_canvas(icon.canvas, cells);
}

void free_icon_canvas(WeatherIconCanvas& icon) { free_pixel_canvas(icon.canvas); }

}  // namespace vormelind

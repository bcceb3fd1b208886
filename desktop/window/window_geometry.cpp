/*
 * Turns the scale and text height into the window's size, then places that window, or measures its
 * reach, from where the feet stand.
 */
#include "desktop/window/window_geometry.h"

#include <algorithm>

namespace tavik {

namespace {
constexpr int32_t kWidthInImagePixels = 150;
constexpr int32_t kSideInImagePixels = 43;
}  // namespace

WindowGeometry window_geometry(int32_t scale, int32_t text_px) {
  WindowGeometry g;
  g.scale = scale;
  g.width = kWidthInImagePixels * scale;
  g.margin_x = kSideInImagePixels * scale;
  g.margin_top = std::max(0, 8 * text_px - 4 * scale);
  // At scale 2 and text_px 16 the strip above is 128 - 8 = 120 and the one below 128 - 14 = 114,
  // so the height is 120 + 192 + 114 = 426.
  g.height = g.margin_top + kImageHeight * scale + std::max(0, 8 * text_px - 7 * scale);
  return g;
}

ScreenRect window_rect_for_anchor(const WindowGeometry& g, int32_t anchor_x, int32_t anchor_y) {
  int32_t left = anchor_x - kFeetX * g.scale - g.margin_x;
  int32_t top = anchor_y - kFeetY * g.scale - g.margin_top;
  return ScreenRect{left, top, left + g.width, top + g.height};
}

WindowMargins margins_around_kept_part(const WindowGeometry& g) {
  int32_t feet_x = g.margin_x + kFeetX * g.scale;
  int32_t feet_y = g.margin_top + kFeetY * g.scale;
  WindowMargins m;
  m.left = feet_x - kKeptHalfWidth * g.scale;
  m.right = g.width - (feet_x + kKeptHalfWidth * g.scale);
  m.top = feet_y - kKeptHeightAboveFeet * g.scale;
  m.bottom = g.height - feet_y;
  return m;
}

}  // namespace tavik

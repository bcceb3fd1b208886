#pragma once

#include <cstdint>

#include "desktop/window/monitor_info.h"

namespace tavik {

// The character picture in image pixels, and where its feet are in it.
inline constexpr int32_t kImageWidth = 64;
inline constexpr int32_t kImageHeight = 96;
inline constexpr int32_t kFeetX = 32;
inline constexpr int32_t kFeetY = 92;
// The part of the character that placement keeps inside a work area: this
// far left and right of the feet and up from them, in image pixels.
inline constexpr int32_t kKeptHalfWidth = 21;
inline constexpr int32_t kKeptHeightAboveFeet = 58;

// The character window's size for a pixel scale: the picture with room on
// both sides and, above it, for the speech bubble.
struct WindowGeometry {
  int32_t scale = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t margin_x = 0;
  int32_t margin_top = 0;
};

// text_px: the line height of the text at that scale.
WindowGeometry window_geometry(int32_t scale, int32_t text_px);
// The window's rectangle when the feet stand at the anchor.
ScreenRect window_rect_for_anchor(const WindowGeometry& geometry, int32_t anchor_x,
                                  int32_t anchor_y);

// How far the window reaches beyond its kept part on each side, in pixels.
struct WindowMargins {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};
WindowMargins margins_around_kept_part(const WindowGeometry& geometry);

}  // namespace tavik

#pragma once

#include <cstdint>

#include "character/drawing/dirty_rect.h"

// Scaled copies of a rectangle of the character's picture into a display
// canvas; the renderer's blit_scaled_alpha / blit_scaled call these with its
// current planes.
namespace vormelind {

// The source planes: width x height pixels, row-major.
struct SpritePlanes {
  const uint16_t* colour = nullptr;
  const uint8_t* alpha = nullptr;
  int width = 0;
  int height = 0;
};

// Every source pixel of `rect` becomes a scale x scale block at
// (scale * x, scale * y) of the destination planes (row length dst_stride
// pixels). The rectangle is clipped to the source picture.
void blit_scaled_alpha(const SpritePlanes& src, const DirtyRect& rect, int scale,
                       uint16_t* dst_colour, uint8_t* dst_alpha, int dst_stride);

// The same into a plain RGB565 destination, without alpha.
void blit_scaled(const SpritePlanes& src, const DirtyRect& rect, int scale, uint16_t* dst,
                 int dst_stride);

}  // namespace vormelind

#pragma once

#include <cstdint>

#include "character/character_def.h"

namespace vormelind {

// The ground shadow canvas covers the bottom rows of the sprite.
inline constexpr int32_t kShadowRows = 12;
inline constexpr int32_t kNoShadow = 100;
inline constexpr uint8_t kShadowAlpha = 96;

// Where the shadow is drawn: planes of width * scale by kShadowRows * scale
// pixels (row length width * scale).
struct ShadowCanvas {
  uint16_t* colour = nullptr;
  uint8_t* alpha = nullptr;
  int32_t sprite_width = 0;
  int32_t sprite_height = 0;
  int32_t scale = 0;
};

// Clears the canvas and, for a level below kNoShadow, draws the ellipse of
// `record` for a character that floats `level` pixels above its rest: one
// pixel narrower per pixel of height (never below 4), a row flatter from 4 on.
void draw_ground_shadow(const ShadowCanvas& canvas, const ShadowEllipse* record, int32_t level,
                        uint16_t colour);

}  // namespace vormelind

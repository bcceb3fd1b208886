/*
 * Rasterises the ellipse on the sprite's pixel grid in integer arithmetic and enlarges each
 * covered pixel to a block, so the shadow's edge has the same coarse steps as the enlarged
 * character.
 */
#include "character/view/ground_shadow.h"

#include <algorithm>
#include <cstddef>

namespace vormelind {
namespace {

constexpr int32_t kMinHalfWidth = 4;
constexpr int32_t kFlatterFrom = 4;

// k counts canvas rows from the top, so it must stay below kShadowRows; x is a sprite column.
void fill_block(const ShadowCanvas& c, int32_t x, int32_t k, uint16_t colour) {
  const int32_t stride = c.sprite_width * c.scale;
  for (int32_t dy = 0; dy < c.scale; ++dy) {
    const std::size_t row = static_cast<std::size_t>(k * c.scale + dy) * stride;
    for (int32_t dx = 0; dx < c.scale; ++dx) {
      const std::size_t at = row + static_cast<std::size_t>(x * c.scale + dx);
      c.colour[at] = colour;
      c.alpha[at] = kShadowAlpha;
    }
  }
}

}  // namespace

void draw_ground_shadow(const ShadowCanvas& c, const ShadowEllipse* record, int32_t level,
                        uint16_t colour) {
  const std::size_t pixels =
      static_cast<std::size_t>(c.sprite_width) * c.scale * kShadowRows * c.scale;
  std::fill(c.colour, c.colour + pixels, uint16_t{0});
  std::fill(c.alpha, c.alpha + pixels, uint8_t{0});
  // Leaving only after the clearing is what wipes an earlier shadow.
  if (level >= kNoShadow || record == nullptr) return;
  const int64_t rx = std::max<int32_t>(record->rx - level, kMinHalfWidth);
  const int64_t ry = level >= kFlatterFrom ? record->ry - 1 : record->ry;
  const int64_t limit = 4 * (rx * ry) * (rx * ry);
  for (int32_t k = 0; k < kShadowRows; ++k) {
    const int64_t y = c.sprite_height - kShadowRows + k;
    for (int32_t x = 0; x < c.sprite_width; ++x) {
      // Doubled terms keep the column centre x + 1/2 whole: with rx 4 and cx 10, the row at cy
      // fills x 6 to 13.
      const int64_t across = (2 * x + 1 - 2 * int64_t{record->cx}) * ry;
      const int64_t down = (y - record->cy) * 2 * rx;
      if (across * across + down * down <= limit) fill_block(c, x, k, colour);
    }
  }
}

}  // namespace vormelind

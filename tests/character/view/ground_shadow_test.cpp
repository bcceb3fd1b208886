/*
 * Checks draw_ground_shadow on a small canvas covering the bottom rows of a sprite. The canvas
 * starts full of junk, the function draws an ellipse for a given rise, and the tests read back
 * which columns of a row are covered. They cover the resting shape, its shrinking with the rise,
 * clearing, and enlargement by the scale.
 */
#include "character/view/ground_shadow.h"

#include <gtest/gtest.h>

#include <vector>

namespace vormelind {
namespace {

// Centre (32, 88), half-width 14, half-height 3, then the colour.
constexpr ShadowEllipse kGhostShadow{32, 88, 14, 3, 0x10C8};

struct Canvas {
  // The junk values 0x1234 and 7 make it visible when a pixel is left unwritten instead of
  // cleared. The view points into both vectors, so they are declared before it and must not be
  // resized.
  explicit Canvas(int32_t scale)
      : colour(64 * scale * kShadowRows * scale, 0x1234),
        alpha(colour.size(), 7),
        view{colour.data(), alpha.data(), 64, 96, scale} {}
  std::vector<uint16_t> colour;
  std::vector<uint8_t> alpha;
  ShadowCanvas view;

  uint8_t a(int x, int y) const { return alpha[y * 64 * view.scale + x]; }
  // Columns of one sprite row (shadow row k) that hold shadow.
  std::pair<int, int> span(int k) const {
    int first = -1, last = -1;
    for (int x = 0; x < 64; ++x) {
      if (a(x * view.scale, k * view.scale) == 0) continue;
      if (first < 0) first = x;
      last = x;
    }
    return {first, last};
  }
};

TEST(GroundShadow, RestingGhostCastsA28PixelEllipseOnRows86To90) {
  Canvas c(1);
  draw_ground_shadow(c.view, &kGhostShadow, 0, kGhostShadow.colour);
  // Shadow row k is sprite row 84 + k.
  EXPECT_EQ(c.span(1), std::make_pair(-1, -1));  // row 85
  EXPECT_EQ(c.span(2), std::make_pair(22, 41));  // row 86, the flat top
  // The right edge is left out: 32 - 14 = 18 up to 32 + 14 - 1 = 45.
  EXPECT_EQ(c.span(4), std::make_pair(18, 45));  // row 88: 28 wide
  EXPECT_EQ(c.span(6), std::make_pair(22, 41));  // row 90
  EXPECT_EQ(c.span(7), std::make_pair(-1, -1));  // row 91
  EXPECT_EQ(c.a(30, 4), kShadowAlpha);
  EXPECT_EQ(c.colour[4 * 64 + 30], kGhostShadow.colour);
  EXPECT_EQ(c.a(0, 0), 0);
  EXPECT_EQ(c.colour[0], 0);
}

TEST(GroundShadow, RisingShrinksAndFlattensAndNoShadowClears) {
  Canvas c(1);
  // The half-width loses one pixel per level, 14 - 2 = 12 here, with a floor of 4. The draws share
  // one canvas, so each must also wipe what the larger ellipse before it left behind.
  draw_ground_shadow(c.view, &kGhostShadow, 2, kGhostShadow.colour);
  EXPECT_EQ(c.span(4), std::make_pair(20, 43));  // half-width 12
  EXPECT_NE(c.span(2).first, -1);
  draw_ground_shadow(c.view, &kGhostShadow, 4, kGhostShadow.colour);
  EXPECT_EQ(c.span(4), std::make_pair(22, 41));  // half-width 10
  EXPECT_EQ(c.span(2), std::make_pair(-1, -1));  // one row flatter
  draw_ground_shadow(c.view, &kGhostShadow, 30, kGhostShadow.colour);
  EXPECT_EQ(c.span(4), std::make_pair(28, 35));  // never below 4
  draw_ground_shadow(c.view, &kGhostShadow, kNoShadow, kGhostShadow.colour);
  for (int k = 0; k < kShadowRows; ++k) EXPECT_EQ(c.span(k), std::make_pair(-1, -1));
}

TEST(GroundShadow, EverySpritePixelIsAScaledBlock) {
  Canvas c(3);
  draw_ground_shadow(c.view, &kGhostShadow, 0, kGhostShadow.colour);
  EXPECT_EQ(c.span(4), std::make_pair(18, 45));
  for (int dy = 0; dy < 3; ++dy) {
    // Column 18 is the ellipse's left edge, so its whole 3 x 3 block must be covered while the
    // block beside it stays clear; an ellipse computed in screen pixels would round this edge.
    for (int dx = 0; dx < 3; ++dx) {
      EXPECT_EQ(c.a(18 * 3 + dx, 4 * 3 + dy), kShadowAlpha);
      EXPECT_EQ(c.a(17 * 3 + dx, 4 * 3 + dy), 0);
    }
  }
}

}  // namespace
}  // namespace vormelind

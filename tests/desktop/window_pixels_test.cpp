#include "desktop/window_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

TEST(WindowPixelsTest, Premultiply) {
  EXPECT_EQ(premultiply(0x00FFFFFF), 0x00000000u);
  EXPECT_EQ(premultiply(0xFF123456), 0xFF123456u);
  EXPECT_EQ(premultiply(0x80FF0000), 0x80800000u);  // (255 x 128 + 128) >> 8 = 128
  EXPECT_EQ(premultiply(0x01FFFFFF), 0x01010101u);
}

TEST(WindowPixelsTest, PremultipliesOnlyTheArea) {
  std::vector<uint32_t> source(4 * 3, 0x80FFFFFF);
  std::vector<uint32_t> target(4 * 3, 0xDEADBEEF);
  premultiply_area(source.data(), target.data(), 4, ui::Area{1, 1, 2, 1});
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      bool inside = y == 1 && (x == 1 || x == 2);
      EXPECT_EQ(target[y * 4 + x], inside ? 0x80808080u : 0xDEADBEEFu) << x << "," << y;
    }
  }
}

TEST(InputMaskTest, RunsOfVisiblePixelsJoinedAcrossEqualRows) {
  constexpr int32_t kWidth = 6;
  // Rows 0 and 1 equal, row 2 different, row 3 empty.
  std::vector<uint32_t> pixels = {
      0, 0xFF000000, 0x01000000, 0, 0, 0xFF000000,  //
      0, 0xFF000000, 0x01000000, 0, 0, 0xFF000000,  //
      0x10000000, 0, 0, 0, 0, 0,                    //
      0x00FFFFFF, 0, 0, 0, 0, 0};
  InputMask mask;
  mask.resize(kWidth, 4);
  EXPECT_TRUE(mask.update(pixels.data(), 0, 3));
  std::vector<MaskRect> want = {{1, 0, 3, 2}, {5, 0, 6, 2}, {0, 2, 1, 3}};
  EXPECT_EQ(mask.rects(), want);

  // Unchanged rows report no change; a changed row does.
  EXPECT_FALSE(mask.update(pixels.data(), 0, 3));
  pixels[3 * kWidth + 4] = 0xFF000000;
  EXPECT_FALSE(mask.update(pixels.data(), 0, 2));
  EXPECT_TRUE(mask.update(pixels.data(), 3, 3));
  EXPECT_EQ(mask.rects().back(), (MaskRect{4, 3, 5, 4}));
}

}  // namespace
}  // namespace tavik

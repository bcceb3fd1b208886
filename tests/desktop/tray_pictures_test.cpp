#include "desktop/tray/tray_pictures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavik {
namespace {

uint32_t at(const GlyphImage& image, int32_t x, int32_t y) {
  return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                      static_cast<size_t>(x)];
}

// A slot gets the largest drawing that fits a whole number of times, each
// drawing pixel a block, centred; the rest stays transparent. Not enlarged
// (an embedded icon, which some trays scale down whole), the largest
// drawing that fits stands at its own size.
TEST(TrayPictures, EachSlotGetsTheLargestDrawingInWholeBlocksCentred) {
  struct Case {
    int32_t side;
    bool enlarged;
    int32_t drawing;
    int32_t factor;
  };
  const Case cases[] = {{16, true, 16, 1},  {18, true, 16, 1},  {20, true, 20, 1},
                        {22, true, 20, 1},  {24, true, 24, 1},  {30, true, 24, 1},
                        {32, true, 32, 1},  {40, true, 20, 2},  {48, true, 24, 2},
                        {60, true, 20, 3},  {64, true, 32, 2},  {72, true, 24, 3},
                        {96, true, 32, 3},  {22, false, 20, 1}, {24, false, 24, 1},
                        {40, false, 32, 1}, {128, false, 32, 1}};
  for (const Case& c : cases) {
    GlyphImage picture = tray_picture(2, c.side, c.enlarged);
    ASSERT_EQ(picture.width, c.side);
    ASSERT_EQ(picture.height, c.side);
    ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(c.side * c.side));
    std::vector<uint32_t> drawing = drawn_icon(c.drawing);
    ASSERT_FALSE(drawing.empty());
    int32_t drawn = c.drawing * c.factor;
    int32_t offset = (c.side - drawn) / 2;
    for (int32_t y = 0; y < c.side; ++y) {
      for (int32_t x = 0; x < c.side; ++x) {
        int32_t dx = x - offset;
        int32_t dy = y - offset;
        bool inside = dx >= 0 && dy >= 0 && dx < drawn && dy < drawn;
        uint32_t want =
            inside ? drawing[static_cast<size_t>(dy / c.factor * c.drawing + dx / c.factor)] : 0;
        ASSERT_EQ(at(picture, x, y), want) << "side " << c.side << " at " << x << "," << y;
      }
    }
  }
}

// Every size a panel might ask for keeps whole pixels: none half covered,
// as a smoothly scaled picture has at its edges.
TEST(TrayPictures, EverySideKeepsWholePixels) {
  for (int32_t icon_id : {1, 2, 3}) {
    for (int32_t side = 8; side <= 128; ++side) {
      GlyphImage picture = tray_picture(icon_id, side);
      ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(side * side));
      int32_t opaque = 0;
      for (uint32_t pixel : picture.pixels) {
        uint32_t alpha = pixel >> 24;
        ASSERT_TRUE(alpha == 0 || alpha == 255) << icon_id << " at " << side << " px";
        opaque += alpha == 255;
      }
      EXPECT_GT(opaque, side * side / 4) << icon_id << " at " << side << " px";
    }
  }
}

// Waiting adds an amber dot at the upper right of the drawing and changes
// nothing else; hidden keeps only the outline, faint.
TEST(TrayPictures, WaitingAddsADotAndHiddenKeepsAFaintOutline) {
  constexpr uint32_t kAmber = 0xffffb020;
  constexpr uint32_t kOutline = 0xff4a50a0;
  constexpr uint32_t kFaint = 0x808f98c8;
  for (int32_t side : kTrayIconSizes) {
    GlyphImage normal = tray_picture(2, side);
    GlyphImage waiting = tray_picture(3, side);
    GlyphImage hidden = tray_picture(4, side);
    int32_t dot = 0;
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        uint32_t n = at(normal, x, y);
        uint32_t w = at(waiting, x, y);
        if (w != n) {
          EXPECT_EQ(w, kAmber) << side << " px at " << x << "," << y;
          EXPECT_TRUE(x >= side * 5 / 8 && y < side * 3 / 8) << side << " px at " << x << "," << y;
          ++dot;
        }
        EXPECT_EQ(at(hidden, x, y), n == kOutline ? kFaint : 0u) << side << " px at " << x << "," << y;
      }
    }
    EXPECT_GE(dot, side * side / 40) << side << " px: the dot shows";
  }
}

}  // namespace
}  // namespace tavik

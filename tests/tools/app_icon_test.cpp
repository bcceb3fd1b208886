#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "desktop/tray/app_icon_art.h"
#include "tools/app_icon/panel_preview.h"

namespace app_icon {
namespace {

// The contrast a non-text shape needs to stand out from what is behind it
// (WCAG 2.1, 1.4.11).
constexpr double kShapeContrast = 3.0;

double luminance(uint32_t argb) {
  auto linear = [](uint32_t channel) {
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((argb >> 16) & 0xff) + 0.7152 * linear((argb >> 8) & 0xff) +
         0.0722 * linear(argb & 0xff);
}

double contrast(uint32_t a, uint32_t b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Icon {
  int32_t size;
  std::vector<uint32_t> pixels;
  bool opaque(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < size && y < size && (pixels[size_t(y) * size + x] >> 24) != 0;
  }
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size + x]; }
  // An opaque pixel next to a transparent one (or the icon's border).
  bool edge(int32_t x, int32_t y) const {
    return opaque(x, y) && !(opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) &&
                             opaque(x, y + 1));
  }
};

Icon icon(int32_t size) {
  ArgbPicture art;
  EXPECT_TRUE(tavik::resting_frame(art));
  return Icon{size, tavik::icon_pixels(art, size)};
}

TEST(AppIcon, SmallSizesHaveOnlyWholePixels) {
  for (int32_t size : kPreviewSizes) {
    Icon small = icon(size);
    ASSERT_EQ(small.pixels.size(), size_t(size) * size);
    int32_t opaque = 0;
    for (uint32_t pixel : small.pixels) {
      uint32_t alpha = pixel >> 24;
      EXPECT_TRUE(alpha == 0 || alpha == 255) << size << " px: alpha " << alpha;
      opaque += alpha == 255;
    }
    EXPECT_GT(opaque, size * size / 2) << size << " px: the ghost fills its icon";
  }
}

// Light panel: the outline carries the shape, so every edge pixel stands
// out. Dark panel: the outline sinks into it, so the body just inside it
// must stand out.
TEST(AppIcon, SmallSizesStandOutOnLightAndDarkPanels) {
  for (int32_t size : kPreviewSizes) {
    Icon small = icon(size);
    for (int32_t y = 0; y < size; ++y) {
      for (int32_t x = 0; x < size; ++x) {
        if (!small.edge(x, y)) continue;
        EXPECT_GE(contrast(small.at(x, y), kLightPanel), kShapeContrast)
            << size << " px, edge pixel " << x << "," << y << " on a light panel";
        bool body_shows = false;
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          body_shows |= small.opaque(x + dx, y + dy) && !small.edge(x + dx, y + dy) &&
                        contrast(small.at(x + dx, y + dy), kDarkPanel) >= kShapeContrast;
        }
        EXPECT_TRUE(body_shows) << size << " px, edge pixel " << x << "," << y
                                << " has no body beside it that shows on a dark panel";
      }
    }
  }
}

}  // namespace
}  // namespace app_icon

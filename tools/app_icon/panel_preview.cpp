/*
 * Builds one picture that shows the small icons on each panel colour. A first pass over zooms and
 * sizes measures the sheet; a second pass in the same order fills each panel row and pastes the
 * icons into it. Both passes must step by the same widths and margins, because pasting does no
 * bounds check.
 */
#include "tools/app_icon/panel_preview.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace app_icon {
namespace {

constexpr int32_t kMarginPx = 8;
constexpr int32_t kMagnification = 4;
constexpr uint32_t kPanels[] = {kLightPanel, kDarkPanel};

// Blends top over an opaque bottom; the result is opaque. Adding 127 rounds to nearest: 255 at
// alpha 128 over 45 gives (32640 + 5715 + 127) / 255 = 150.
uint32_t over(uint32_t top, uint32_t bottom) {
  uint32_t alpha = top >> 24;
  uint32_t out = 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t t = (top >> shift) & 0xff, b = (bottom >> shift) & 0xff;
    out |= ((t * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// Each icon pixel as a zoom x zoom block, so the magnified icons show the
// pixels the panel gets.
void paste(ArgbPicture& sheet, const std::vector<uint32_t>& icon, int32_t size, int32_t zoom,
           int32_t left, int32_t top) {
  for (int32_t y = 0; y < size * zoom; ++y) {
    for (int32_t x = 0; x < size * zoom; ++x) {
      uint32_t& pixel = sheet.pixels[size_t(top + y) * sheet.width + left + x];
      pixel = over(icon[size_t(y / zoom) * size + x / zoom], pixel);
    }
  }
}

}  // namespace

ArgbPicture panel_preview(const ArgbPicture& art) {
  int32_t largest = 0;
  ArgbPicture sheet;
  sheet.width = kMarginPx;
  for (int32_t zoom : {1, kMagnification}) {
    for (int32_t size : kPreviewSizes) {
      sheet.width += size * zoom + kMarginPx;
      largest = size * zoom > largest ? size * zoom : largest;
    }
  }
  // With sizes 16, 24 and 32 at zoom 1 and 4, the largest is 128, a row is 144 high and the sheet
  // is 416 x 288.
  int32_t row_height = largest + 2 * kMarginPx;
  sheet.height = row_height * static_cast<int32_t>(std::size(kPanels));
  sheet.pixels.resize(size_t(sheet.width) * sheet.height);
  for (size_t row = 0; row < std::size(kPanels); ++row) {
    int32_t top = static_cast<int32_t>(row) * row_height;
    // The row is filled before pasting, since over() reads the panel colour from the sheet.
    std::fill_n(sheet.pixels.begin() + size_t(top) * sheet.width, size_t(row_height) * sheet.width,
                kPanels[row]);
    int32_t left = kMarginPx;
    for (int32_t zoom : {1, kMagnification}) {
      for (int32_t size : kPreviewSizes) {
        // Centres each icon on the tallest one: a 16 pixel icon in the first row starts at 8 + 56
        // = 64.
        int32_t cell_top = top + kMarginPx + (largest - size * zoom) / 2;
        paste(sheet, tavik::icon_pixels(art, size), size, zoom, left, cell_top);
        left += size * zoom + kMarginPx;
      }
    }
  }
  return sheet;
}

}  // namespace app_icon

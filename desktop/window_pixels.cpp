/*
 * Turns straight-alpha pixels into premultiplied ones and derives from their alpha the rectangles
 * that take the mouse. The mask stores one list of runs per row. resize() sets the row count and
 * must come first, update() rewrites a band of rows, and rects() reads the stored rows back.
 */
#include "desktop/window_pixels.h"

namespace tavik {

uint32_t premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 0xFF) return argb;
  if (a == 0) return 0;
  // Half alpha: 0x80FF0000 gives (255 * 128 + 128) >> 8 = 128, so 0x80800000. Full alpha has to
  // return early, as 255 would come out as 254 here.
  uint32_t r = (((argb >> 16) & 0xFF) * a + 0x80) >> 8;
  uint32_t g = (((argb >> 8) & 0xFF) * a + 0x80) >> 8;
  uint32_t b = ((argb & 0xFF) * a + 0x80) >> 8;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

void premultiply_area(const uint32_t* source, uint32_t* target, int32_t width,
                      const ui::Area& area) {
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    size_t row = static_cast<size_t>(y) * width;
    for (int32_t x = area.x1; x <= area.x2; ++x) target[row + x] = premultiply(source[row + x]);
  }
}

void InputMask::resize(int32_t width, int32_t height) {
  width_ = width;
  rows_.assign(static_cast<size_t>(height), {});
}

bool InputMask::update(const uint32_t* pixels, int32_t y1, int32_t y2) {
  bool changed = false;
  std::vector<Run> runs;
  for (int32_t y = y1; y <= y2; ++y) {
    runs.clear();
    const uint32_t* row = pixels + static_cast<size_t>(y) * width_;
    int32_t x = 0;
    while (x < width_) {
      while (x < width_ && (row[x] >> 24) == 0) ++x;
      if (x == width_) break;
      int32_t left = x;
      while (x < width_ && (row[x] >> 24) != 0) ++x;
      runs.push_back({left, x});
    }
    std::vector<Run>& kept = rows_[static_cast<size_t>(y)];
    if (kept != runs) {
      kept = runs;
      changed = true;
    }
  }
  return changed;
}

std::vector<MaskRect> InputMask::rects() const {
  std::vector<MaskRect> rects;
  size_t height = rows_.size();
  size_t y = 0;
  while (y < height) {
    size_t end = y + 1;
    while (end < height && rows_[end] == rows_[y]) ++end;
    for (const Run& run : rows_[y]) {
      // Equal rows 3 to 5 give top 3 and bottom 6.
      rects.push_back({run.left, static_cast<int32_t>(y), run.right, static_cast<int32_t>(end)});
    }
    y = end;
  }
  return rects;
}

}  // namespace tavik

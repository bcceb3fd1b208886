#pragma once

#include <algorithm>
#include <cstdint>

namespace ui {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// A rectangle of pixels with inclusive corners, as display coordinates.
// An area with x2 < x1 or y2 < y1 is empty.
struct Area {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = -1;
  int32_t y2 = -1;

  static Area from_size(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, x + width - 1, y + height - 1};
  }
  int32_t width() const { return x2 - x1 + 1; }
  int32_t height() const { return y2 - y1 + 1; }
  bool empty() const { return x2 < x1 || y2 < y1; }
  int64_t size() const { return empty() ? 0 : int64_t{width()} * height(); }
  bool contains(Point p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
  bool contains(const Area& a) const {
    return a.x1 >= x1 && a.y1 >= y1 && a.x2 <= x2 && a.y2 <= y2;
  }
  Area intersect(const Area& a) const {
    return {std::max(x1, a.x1), std::max(y1, a.y1), std::min(x2, a.x2), std::min(y2, a.y2)};
  }
  // The smallest area holding both; an empty side is ignored.
  Area join(const Area& a) const {
    if (empty()) return a;
    if (a.empty()) return *this;
    return {std::min(x1, a.x1), std::min(y1, a.y1), std::max(x2, a.x2), std::max(y2, a.y2)};
  }
  Area grow(int32_t by) const { return {x1 - by, y1 - by, x2 + by, y2 + by}; }
  Area moved(int32_t dx, int32_t dy) const { return {x1 + dx, y1 + dy, x2 + dx, y2 + dy}; }
  bool operator==(const Area&) const = default;
};

}  // namespace ui

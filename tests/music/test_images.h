#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Test pictures, made in memory and encoded with stb's writer.
namespace vormelind::testing {

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top

  Picture(int32_t w, int32_t h, uint32_t color = 0) : width(w), height(h), rgb(size_t(w) * h * 3) {
    fill(0, 0, w, h, color);
  }
  // 0xRRGGBB into the rectangle [x, x + w) x [y, y + h).
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color);
  uint32_t at(int32_t x, int32_t y) const;
};

std::string encode_png(const Picture& picture);
std::string encode_jpeg(const Picture& picture, int quality = 90);

}  // namespace vormelind::testing

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ghost_art {

// A picture of palette indices; points outside are ignored on write and read
// as 0.
struct Canvas {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> px;

  Canvas() = default;
  Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  uint8_t at(int x, int y) const { return inside(x, y) ? px[size_t(y) * w + x] : 0; }
  void set(int x, int y, uint8_t c) {
    if (inside(x, y)) px[size_t(y) * w + x] = c;
  }
  void set_if(int x, int y, uint8_t c) {  // only over non-transparent pixels
    if (at(x, y) != 0) set(x, y, c);
  }

  void fill_rect(int x, int y, int rw, int rh, uint8_t c);
  void fill_ellipse(double cx, double cy, double rx, double ry, uint8_t c);
  void ring(double cx, double cy, double rx, double ry, uint8_t c);  // 1-px outline
  void line(int x0, int y0, int x1, int y1, uint8_t c);
  void thick_line(double x0, double y0, double x1, double y1, double r, uint8_t c);
  // Copies non-zero pixels of src with its top left at (x, y).
  void blit(const Canvas& src, int x, int y, bool flip_x = false);
};

// A small sprite written as text: one string per row, each character looked up
// in `key` (a string of pairs "c<index>" is awkward, so key maps the character
// at position i of `chars` to `indices[i]`); '.' and ' ' are transparent.
struct SpriteKey {
  std::string chars;
  std::vector<uint8_t> indices;
};
Canvas sprite(const std::vector<std::string>& rows, const SpriteKey& key);

}  // namespace ghost_art

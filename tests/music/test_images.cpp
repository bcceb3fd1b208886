/*
 * Paints rectangles into an RGB buffer, reads single pixels back, and encodes the buffer as PNG or
 * JPEG into a string held in memory.
 */
#include "test_images.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace vormelind::testing {
namespace {

// The stb writer may call this several times for one image, so each piece is added behind the
// last; context is the output string.
void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

// Nothing is clipped: the rectangle must lie inside the picture.
void Picture::fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color) {
  for (int32_t row = y; row < y + h; ++row) {
    for (int32_t column = x; column < x + w; ++column) {
      // At width 4, column 1 of row 2 starts at byte (2 * 4 + 1) * 3 = 27.
      uint8_t* p = &rgb[(size_t(row) * width + column) * 3];
      p[0] = uint8_t(color >> 16);
      p[1] = uint8_t(color >> 8);
      p[2] = uint8_t(color);
    }
  }
}

uint32_t Picture::at(int32_t x, int32_t y) const {
  const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

std::string encode_png(const Picture& picture) {
  std::string out;
  stbi_write_png_to_func(append, &out, picture.width, picture.height, 3, picture.rgb.data(),
                         picture.width * 3);
  return out;
}

std::string encode_jpeg(const Picture& picture, int quality) {
  std::string out;
  stbi_write_jpg_to_func(append, &out, picture.width, picture.height, 3, picture.rgb.data(),
                         quality);
  return out;
}

}  // namespace vormelind::testing

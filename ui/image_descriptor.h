#pragma once

#include <cstddef>
#include <cstdint>

namespace ui {

enum class ColorFormat : uint8_t {
  Rgb565,    // 2 bytes a pixel, fully opaque
  Rgb565A8,  // the RGB565 plane, then an alpha plane of one byte a pixel
  Argb8888,  // 0xAARRGGBB words, straight alpha
};

// A picture in the caller's memory. stride is the byte length of one row of
// the first plane; the alpha plane of Rgb565A8 has rows of stride / 2 bytes.
// The memory must stay valid while an image shows the descriptor.
struct ImageDescriptor {
  ColorFormat format = ColorFormat::Rgb565;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  const uint8_t* data = nullptr;
  size_t data_size = 0;

  // The data is large enough for the format, size and stride.
  bool valid() const;
};

}  // namespace ui

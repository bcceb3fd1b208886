/*
 * Checks that a picture's data can hold the rows its format, size and stride call for.
 */
#include "ui/image_descriptor.h"

namespace ui {

bool ImageDescriptor::valid() const {
  if (data == nullptr || width <= 0 || height <= 0) return false;
  const int32_t pixel_bytes = format == ColorFormat::Argb8888 ? 4 : 2;
  if (stride < width * pixel_bytes) return false;
  size_t needed = static_cast<size_t>(stride) * height;
  // 10 x 4 pixels with stride 20 need 80 + 40 bytes.
  if (format == ColorFormat::Rgb565A8) needed += static_cast<size_t>(stride / 2) * height;
  return data_size >= needed;
}

}  // namespace ui

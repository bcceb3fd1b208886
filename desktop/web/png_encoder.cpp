/*
 * Passes a pixel buffer to the platform's PNG encoder and returns the file's bytes as a string,
 * empty when the buffer, size or encoding fails.
 */
#include "desktop/web/png_encoder.h"

#include <span>
#include <vector>

#include "platform/png_writer.h"

namespace tavik {

std::string encode_png(const uint32_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || width < 1 || height < 1) return {};
  std::span<const uint32_t> all(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<uint8_t> png;
  if (!sim::encode_png_argb8888(all, width, height, png)) return {};
  return std::string(png.begin(), png.end());
}

}  // namespace tavik

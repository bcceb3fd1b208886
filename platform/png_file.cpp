/*
 * Encodes a picture as PNG in memory and only then writes it to the path, so a picture the encoder
 * refuses leaves the file alone; either failure returns false.
 */
#include "platform/file_bytes.h"
#include "platform/png_writer.h"

namespace sim {

bool write_png_file(const std::string& path, std::span<const uint16_t> pixels, int32_t width,
                    int32_t height) {
  std::vector<uint8_t> image;
  return encode_png_rgb565(pixels, width, height, image) && write_file_bytes(path, image);
}

bool write_png_argb8888_file(const std::string& path, std::span<const uint32_t> pixels,
                             int32_t width, int32_t height) {
  std::vector<uint8_t> image;
  return encode_png_argb8888(pixels, width, height, image) && write_file_bytes(path, image);
}

}  // namespace sim

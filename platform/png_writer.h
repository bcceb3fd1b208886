#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// PNG images written without compression: the zlib stream holds stored
// deflate blocks. A picture needs width and height of at least 1 and
// width * height pixels; anything else is refused (false, output untouched).

// RGB565 pixels (row-major, top row first) as an 8-bit RGB PNG.
bool encode_png_rgb565(std::span<const uint16_t> pixels, int32_t width, int32_t height,
                       std::vector<uint8_t>& out);
bool write_png_file(const std::string& path, std::span<const uint16_t> pixels, int32_t width,
                    int32_t height);

// 0xAARRGGBB pixels with straight (not premultiplied) alpha as an 8-bit RGBA PNG.
bool encode_png_argb8888(std::span<const uint32_t> pixels, int32_t width, int32_t height,
                         std::vector<uint8_t>& out);
bool write_png_argb8888_file(const std::string& path, std::span<const uint32_t> pixels,
                             int32_t width, int32_t height);

// One chunk: data length, the 4-byte type, the data, CRC-32 of type and data.
void write_png_chunk(std::vector<uint8_t>& out, std::string_view type,
                     const std::vector<uint8_t>& data);
void put_be32(std::vector<uint8_t>& out, uint32_t value);

}  // namespace sim

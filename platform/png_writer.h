#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sim {

// The one PNG encoder. By default the zlib stream holds stored deflate
// blocks, so the same pixels always give the same bytes. A picture needs
// width and height of at least 1 and width * height pixels; anything else
// (or a packer that fails) is refused (false, output untouched).

// Packs the filtered scanlines into a zlib stream, for pictures that should
// be small; without one the blocks are stored.
using PngPacker =
    std::function<bool(const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib)>;

// zlib at its default level: drawn pictures come out a tenth of their
// stored size or less, for about the time storing them takes. One deflater
// keeps its working memory (a quarter of a megabyte) from picture to
// picture: asked for and given back for each small picture, that memory
// costs more than the packing.
class PngDeflater {
 public:
  PngDeflater();
  ~PngDeflater();
  PngDeflater(const PngDeflater&) = delete;
  PngDeflater& operator=(const PngDeflater&) = delete;

  bool pack(const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib);
  // A packer that uses this deflater; valid while it lives.
  PngPacker packer();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// One picture packed by a deflater of its own.
bool pack_png_deflate(const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib);

// RGB565 pixels (row-major, top row first) as an 8-bit RGB PNG.
bool encode_png_rgb565(std::span<const uint16_t> pixels, int32_t width, int32_t height,
                       std::vector<uint8_t>& out);
bool write_png_file(const std::string& path, std::span<const uint16_t> pixels, int32_t width,
                    int32_t height);

// 0xRRGGBB pixels as an 8-bit RGB PNG.
bool encode_png_rgb888(std::span<const uint32_t> pixels, int32_t width, int32_t height,
                       std::vector<uint8_t>& out, PngPacker pack = nullptr);

// 0xAARRGGBB pixels with straight (not premultiplied) alpha as an 8-bit RGBA PNG.
bool encode_png_argb8888(std::span<const uint32_t> pixels, int32_t width, int32_t height,
                         std::vector<uint8_t>& out, PngPacker pack = nullptr);
bool write_png_argb8888_file(const std::string& path, std::span<const uint32_t> pixels,
                             int32_t width, int32_t height);

}  // namespace sim

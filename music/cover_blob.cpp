/*
 * Converts a cover image to a byte string of fixed size and back. The layout is a four-byte mark,
 * the colour count, the palette with two bytes a colour, then one palette index per pixel.
 * read_cover accepts only what passes is_cover_blob and then checks the count and the indexes
 * itself.
 */
#include "music/cover_image.h"

namespace vormelind {
namespace {

constexpr std::string_view kCoverMagic = "CVR1";
constexpr size_t kCountOffset = 4;
constexpr size_t kPaletteOffset = 5;
constexpr size_t kPixelsOffset = kPaletteOffset + 2 * kCoverMaxColors;

}  // namespace

std::string pack_cover(const CoverImage& image) {
  std::string blob(kCoverMagic);
  blob.reserve(kCoverBlobBytes);
  blob += static_cast<char>(image.count);
  // The whole palette is written, whatever the count, so the pixels start at the same offset in
  // every blob. The low byte goes first: 0x1234 is stored as 0x34, 0x12.
  for (uint16_t color : image.palette) {
    blob += static_cast<char>(color & 0xFF);
    blob += static_cast<char>(color >> 8);
  }
  blob.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
  return blob;
}

bool is_cover_blob(std::string_view bytes) {
  // The exact length is what lets read_cover index the bytes without further bounds checks.
  return bytes.size() == kCoverBlobBytes && bytes.substr(0, kCoverMagic.size()) == kCoverMagic;
}

bool read_cover(std::string_view bytes, CoverImage& out) {
  if (!is_cover_blob(bytes)) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Filled locally first, so `out` keeps its old content when a later check fails.
  CoverImage image;
  image.count = data[kCountOffset];
  if (image.count < 1 || image.count > kCoverMaxColors) return false;
  for (size_t i = 0; i < kCoverMaxColors; ++i) {
    image.palette[i] = static_cast<uint16_t>(data[kPaletteOffset + 2 * i] |
                                             (data[kPaletteOffset + 2 * i + 1] << 8));
  }
  for (size_t i = 0; i < kCoverPixels; ++i) {
    image.pixels[i] = data[kPixelsOffset + i];
    // An index at or above the count would point past the colours in use: with a count of 4, only
    // 0 to 3 pass.
    if (image.pixels[i] >= image.count) return false;
  }
  out = image;
  return true;
}

}  // namespace vormelind

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ha_http_result.h"

namespace vormelind {

inline constexpr int kCoverSide = 32;
inline constexpr size_t kCoverPixels = kCoverSide * kCoverSide;
inline constexpr size_t kCoverMaxColors = 12;
inline constexpr size_t kCoverBlobBytes = 4 + 1 + 2 * kCoverMaxColors + kCoverPixels;  // 1053

// A 32 x 32 cover thumbnail of at most 12 colours. All zero means blank.
struct CoverImage {
  uint8_t count = 0;                                // 1..12; 0 only when blank
  std::array<uint16_t, kCoverMaxColors> palette{};  // RGB565; unused entries 0
  std::array<uint8_t, kCoverPixels> pixels{};       // row by row, each below count

  bool operator==(const CoverImage&) const = default;
};

uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b);

// Decodes a JPEG or PNG image and makes its thumbnail. On failure `error`
// (when given) becomes "format", "too_large" or "decode"; `out` is then
// left untouched.
bool decode_cover(const uint8_t* bytes, size_t size, CoverImage& out, std::string* error);

// The thumbnail of an 8-bit RGB image (3 bytes a pixel, rows without gaps):
// dark borders cropped, centre square, 32 x 32 averages, colour boost,
// median cut to at most 12 colours.
bool make_cover_thumbnail(const uint8_t* rgb, int32_t width, int32_t height, CoverImage& out);

// The "CVR1" blob: magic, count, 12 little-endian palette entries, indices.
std::string pack_cover(const CoverImage& image);
// Checks and unpacks a blob; `out` is written only on success.
bool read_cover(std::string_view bytes, CoverImage& out);
// Size and magic only; read_cover checks the rest.
bool is_cover_blob(std::string_view bytes);

// Image callback of a cover download, run on the transport's worker thread:
// a 200 answer's image becomes its blob, or an empty body with the decoder's
// word as error; the download's memory is released either way.
void on_cover_fetched(HaHttpResult& result);

}  // namespace vormelind

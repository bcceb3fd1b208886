#pragma once

#include <cstdint>
#include <string>

namespace tavik {

// The character window's pixels (width x height words 0xAARRGGBB, straight
// alpha, rows top-down) as an uncompressed RGBA PNG file; empty when the
// size is not a picture.
std::string encode_png(const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace tavik

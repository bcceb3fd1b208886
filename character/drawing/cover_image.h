#pragma once

#include <cstdint>

namespace vormelind {

// The 32 x 32 cover thumbnail of the current track, as the music side hands
// it over: up to 12 colours and one palette index per pixel, top row first.
struct CoverImage {
  static constexpr int kSize = 32;
  static constexpr int kMaxColours = 12;

  uint8_t colour_count = 0;  // 0: no picture
  uint8_t spare = 0;
  uint16_t colours[kMaxColours] = {};  // RGB565
  uint8_t indices[kSize * kSize] = {};
};

}  // namespace vormelind

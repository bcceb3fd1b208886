#pragma once

#include <cstdint>

namespace vormelind {

// A rectangle of sprite pixels.
struct DirtyRect {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
};

}  // namespace vormelind

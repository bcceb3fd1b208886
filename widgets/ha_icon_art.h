#pragma once

#include <array>
#include <cstdint>

#include "home_assistant/ha_display.h"

// The pixels of the sixteen Home Assistant icons.
namespace vormelind {

inline constexpr int32_t kHaIconCells = 16;

struct HaIconArt {
  std::array<const char*, kHaIconCells> rows;  // kHaIconCells characters each
};

extern const HaIconArt kHaIconArt[kHaIconCount];

}  // namespace vormelind

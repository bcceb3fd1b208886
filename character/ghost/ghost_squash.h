#pragma once

#include <cstdint>

#include "character/character_def.h"

// The rows and column pairs the ghost's squash and stretch doubles or drops,
// most important first. Header-only data, so that the art generator shows
// its contact sheets squashed exactly as the renderer squashes.
namespace vormelind::ghost {

inline constexpr uint8_t kSquashRows[] = {61, 65, 59, 67};
inline constexpr BytePair kSquashColumns[] = {{22, 41}, {20, 43}};

}  // namespace vormelind::ghost

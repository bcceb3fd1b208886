#pragma once

#include <cstdint>

namespace vormelind {

// One step of the 32-bit xorshift generator (shifts 13, 17, 5): the new
// state, also returned. A state of 0 stays 0.
inline uint32_t xorshift32(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace vormelind

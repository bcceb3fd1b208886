#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ghost_art {

// Run-length stream the engine decodes: 0x00..0x7F n = repeat the next byte
// n + 1 times; 0x80..0xFF n = copy the next n - 127 bytes.
std::vector<uint8_t> rle_encode(const std::vector<uint8_t>& px);
std::vector<uint8_t> rle_decode(const std::vector<uint8_t>& stream, size_t count);

}  // namespace ghost_art

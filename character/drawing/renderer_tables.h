#pragma once

#include <array>
#include <cstdint>

// Fixed patterns and numbers of the renderer's drawn-in-code effects.
namespace vormelind::renderer_tables {

// Ordered 4 x 4 dither thresholds, indexed [row % 4][column % 4].
inline constexpr uint8_t kDither[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Sideways wobble of falling things, one step per time slice.
inline constexpr std::array<int8_t, 8> kWobble = {0, 1, 1, 1, 0, -1, -1, -1};

// Glint centres in 64 x 96 design units.
struct DesignPoint {
  int16_t x;
  int16_t y;
};
inline constexpr std::array<DesignPoint, 3> kGlintPoints = {{{30, 50}, {19, 64}, {46, 40}}};

inline constexpr std::array<uint16_t, 5> kConfettiColours = {0xFE4B, 0xFC76, 0x7E9F, 0x8F11,
                                                             0xCD1F};

struct Rocket {
  uint16_t start_ms;
  int16_t x;  // burst point, 64 x 96 design units
  int16_t y;
  uint16_t colour_a;
  uint16_t colour_b;
};
inline constexpr std::array<Rocket, 5> kRockets = {{
    {0, 9, 30, 0xFEC9, 0xFFB9},
    {550, 54, 27, 0xFB76, 0xFE9C},
    {1200, 11, 44, 0x5F3C, 0xD7DF},
    {1800, 52, 41, 0x8F0D, 0xE7FA},
    {2600, 32, 25, 0xFD49, 0xFF99},
}};

// Spark directions, 16 = one radius unit.
struct Direction {
  int8_t dx;
  int8_t dy;
};
inline constexpr std::array<Direction, 12> kSparkDirections = {{
    {16, 0}, {14, 8}, {8, 14}, {0, 16}, {-8, 14}, {-14, 8},
    {-16, 0}, {-14, -8}, {-8, -14}, {0, -16}, {8, -14}, {14, -8},
}};

// The 32-bit mixer that gives every effect piece its fixed pattern.
inline constexpr uint32_t effect_hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

inline constexpr std::array<uint8_t, 4> kRainDrops = {0, 8, 13, 15};
inline constexpr std::array<uint8_t, 4> kSnowFlakes = {0, 8, 14, 22};
inline constexpr std::array<uint16_t, 3> kLeafColours = {0xE445, 0xC2A3, 0xF608};

}  // namespace vormelind::renderer_tables

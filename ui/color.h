#pragma once

#include <cstdint>

namespace ui {

// Colours are 0xRRGGBB; opacity is 0 (transparent) .. 255 (covering).
using Color = uint32_t;
using Opa = uint8_t;

constexpr Opa kOpaTransparent = 0;
constexpr Opa kOpaCover = 255;

// Display pixels are 0xAARRGGBB words with straight (not premultiplied) alpha.
constexpr uint32_t argb(Color color, Opa alpha) {
  return (uint32_t{alpha} << 24) | (color & 0xFFFFFF);
}

// Opacity a scaled by b, both 0..255.
constexpr Opa opa_mix(uint32_t a, uint32_t b) {
  return static_cast<Opa>((a * b + 127) / 255);
}

// RGB565 to 0xRRGGBB, spreading each channel over the full 8 bits.
constexpr Color color_from_rgb565(uint16_t c) {
  const uint32_t r = (c >> 11) & 0x1F;
  const uint32_t g = (c >> 5) & 0x3F;
  const uint32_t b = c & 0x1F;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// dst with a colour of partial alpha blended over it, dst itself partly
// covered.
uint32_t blend_over(uint32_t dst, Color color, Opa alpha);

// Blends a colour with the given alpha over one display pixel. The common
// cases, nothing, a covering colour and an empty pixel, stay inline.
inline void blend_pixel(uint32_t& dst, Color color, Opa alpha) {
  if (alpha == 0) return;
  if (alpha == 255 || (dst >> 24) == 0) {
    dst = argb(color, alpha);
    return;
  }
  dst = blend_over(dst, color, alpha);
}

}  // namespace ui

/*
 * Finds glyphs in a bitmap font, unpacks their pixels and decodes UTF-8 text. A caller steps
 * through a string with next_codepoint and passes the result to find or advance; coverage then
 * turns one packed pixel of a glyph into 0..255.
 */
#include "ui/font.h"

#include <algorithm>

namespace ui {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

const Glyph* Font::find(uint32_t codepoint) const {
  const Glyph* end = glyphs + glyph_count;
  // A binary search, which relies on the glyphs being sorted.
  const Glyph* it = std::lower_bound(
      glyphs, end, codepoint, [](const Glyph& g, uint32_t cp) { return g.codepoint < cp; });
  if (it == end || it->codepoint != codepoint) return nullptr;
  return it;
}

int32_t Font::advance(uint32_t codepoint) const {
  const Glyph* glyph = find(codepoint);
  return glyph ? glyph->advance : 0;
}

uint8_t Font::coverage(const Glyph& glyph, int32_t x, int32_t y) const {
  // At 2 bits per pixel and width 5, pixel (1, 1) is number 6 and starts at bit 12: byte 1, shift
  // 2. A value of 2 then gives 170.
  const uint32_t bit = static_cast<uint32_t>(y * glyph.width + x) * bits_per_pixel;
  const uint8_t byte = bitmaps[glyph.bitmap_offset + bit / 8];
  const uint32_t shift = 8 - bits_per_pixel - bit % 8;
  const uint32_t max = (1u << bits_per_pixel) - 1;
  const uint32_t value = (byte >> shift) & max;
  return static_cast<uint8_t>(value * 255 / max);
}

uint32_t next_codepoint(std::string_view text, size_t& pos) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  size_t length = 0;
  uint32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(text[pos + i]);
    // Moving on by one byte lets a valid character right behind a broken sequence still be
    // decoded.
    if (!is_continuation(byte)) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (byte & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below 0x80.
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return cp;
}

}  // namespace ui

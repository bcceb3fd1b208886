#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ui {

// One glyph of a bitmap font. The box is width x height pixels, placed
// offset_x to the right of the pen and top rows below the top of the line.
// Its pixels are packed row after row, most significant bits first, with
// the font's bits per pixel; a glyph's rows run on without padding.
struct Glyph {
  uint32_t codepoint;
  uint32_t bitmap_offset;  // byte offset into Font::bitmaps
  uint8_t advance;         // pen movement in pixels
  uint8_t width;
  uint8_t height;
  int8_t offset_x;
  int8_t top;
};

// A compiled-in bitmap font. Glyphs are sorted by codepoint.
struct Font {
  const char* name;
  int16_t line_height;  // pixels from one line's top to the next
  int16_t base_line;    // pixels from the line's bottom up to the base line
  uint8_t bits_per_pixel;  // 1 or 2
  uint16_t glyph_count;
  const Glyph* glyphs;
  const uint8_t* bitmaps;

  // Null when the font has no glyph for the codepoint.
  const Glyph* find(uint32_t codepoint) const;
  // Zero for a missing glyph.
  int32_t advance(uint32_t codepoint) const;
  // Coverage 0..255 of one pixel of a glyph's box.
  uint8_t coverage(const Glyph& glyph, int32_t x, int32_t y) const;
};

// Decodes one UTF-8 sequence at text[pos] and moves pos past it. A byte that
// starts no valid sequence gives U+FFFD and moves on by one byte.
uint32_t next_codepoint(std::string_view text, size_t& pos);

}  // namespace ui

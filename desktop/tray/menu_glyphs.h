#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The 8 x 8 pixel-art glyphs of the context menu, as 0xAARRGGBB pixels row
// by row.
namespace tavik {

enum class MenuGlyph : uint8_t {
  Timer, Size, Screen, Settings, Sound, Autostart, About, BringBack, Hide, Quit
};

struct GlyphImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The glyph with each pixel an f x f block, centred in a bitmap 38 pixels
// wide (76 from 168 DPI on), so that every item's text lines up with the
// header's face.
GlyphImage menu_item_bitmap(MenuGlyph glyph, int32_t dpi);

}  // namespace tavik

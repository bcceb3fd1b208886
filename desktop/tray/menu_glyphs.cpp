/*
 * Draws the menu's glyphs from small character grids into ARGB bitmaps. menu_item_bitmap chooses a
 * whole-number scale from the dpi, centres the glyph in a transparent bitmap and looks up each
 * grid character in palette. The bitmaps of one dpi share a width, whichever glyph is asked for.
 */
#include "desktop/tray/menu_glyphs.h"

#include <cstddef>

namespace tavik {

namespace {

constexpr int32_t kGlyphSize = 8;
constexpr int32_t kNarrowWidth = 38;
constexpr int32_t kWideWidth = 76;
constexpr int32_t kWideDpi = 168;

// Every other character (the dot) is transparent.
uint32_t palette(char c) {
  switch (c) {
    case 'd': return 0xff4a50a0;
    case 'y': return 0xffffc85a;
    case 'w': return 0xffe9edff;
    case 'k': return 0xff1b1338;
    case 'b': return 0xff6cb6ff;
    case 'g': return 0xff8f98c8;
    case 'p': return 0xffff8fb0;
    case 'P': return 0xffffc4d6;
    case 'o': return 0xffc98a4a;
    default: return 0;
  }
}

using GlyphRows = const char* const[kGlyphSize];

// Indexed by the value of MenuGlyph, so the order here must follow that enum. Each row needs
// kGlyphSize characters, as menu_item_bitmap reads that many without checking.
const GlyphRows kGlyphs[] = {
    {".dddddd.", ".dyyyyd.", "..dyyd..", "...dd...", "..dwwd..", ".dwyywd.", ".dyyyyd.",
     ".dddddd."},
    {"..dddd..", ".dwwwwd.", "dwwwwwwd", "dwkwwkwd", "dwwwwwwd", "dwwwwwwd", "dwwwwwwd",
     "dd.dd.dd"},
    {"dddddddd", "dbbbbbbd", "dbwbbbbd", "dbbbbbbd", "dbbbbbbd", "dddddddd", "...dd...",
     "..dddd.."},
    {"..yy....", "ggyygggg", "..yy....", "........", ".....yy.", "gggggyyg", ".....yy.",
     "........"},
    {"...dd..b", "..dwd.b.", "dddwd..b", "dwwwd.b.", "dwwwd.b.", "dddwd..b", "..dwd.b.",
     "...dd..b"},
    {"...dd...", ".d.gg.d.", "dg.gg.gd", "dg.gg.gd", "dg....gd", "dgg..ggd", ".dggggd.",
     "..dddd.."},
    {"..dddd..", ".dpppPd.", "dpppPPPd", "dppppppd", "dppppppd", ".dppppd.", "..dppd..",
     "...dd..."},
    {"...y....", "...y....", ".y.w.y..", "..www...", "yywwwyy.", "..www...", ".y.w.y..",
     "...y...."},
    {"..d.d...", ".d...d..", "d..w...d", "..w.w...", "d......d", ".w.d..w.", "d..d.d.d",
     "..d.d..."},
    {"dddddd..", "dooood..", "doooodd.", "doooodyd", "doykodyd", "doooodd.", "dooood..",
     "dddddd.."},
};

}  // namespace

GlyphImage menu_item_bitmap(MenuGlyph glyph, int32_t dpi) {
  // This is dpi / 48 rounded to the nearest whole number: 96 gives 120 / 48 = 2 and 144 gives 168
  // / 48 = 3. Below 24 the division would give 0 and an empty image, hence the fixed 1.
  int32_t f = dpi < 24 ? 1 : (dpi + 24) / 48;
  GlyphImage image;
  image.width = dpi >= kWideDpi ? kWideWidth : kNarrowWidth;
  image.height = kGlyphSize * f;
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
  // At 96 dpi the glyph is 16 pixels wide in a bitmap of 38, which leaves 11 on each side.
  int32_t left = (image.width - kGlyphSize * f) / 2;
  const GlyphRows& rows = kGlyphs[static_cast<size_t>(glyph)];
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < kGlyphSize * f; ++x) {
      // Dividing by f repeats each grid character over a block of f by f pixels, so the edges stay
      // sharp.
      uint32_t colour = palette(rows[y / f][x / f]);
      image.pixels[static_cast<size_t>(y * image.width + left + x)] = colour;
    }
  }
  return image;
}

}  // namespace tavik

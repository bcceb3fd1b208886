#include "desktop/tray/menu_glyphs.h"

#include <cstddef>

namespace tavik {

namespace {

constexpr int32_t kGlyphSize = 8;
constexpr int32_t kNarrowWidth = 38;
constexpr int32_t kWideWidth = 76;
constexpr int32_t kWideDpi = 168;
constexpr int32_t kTraySize = 16;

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

// The character for the tray: a ghost with two eyes, 'o' its outline.
const char* const kTrayGhost[kTraySize] = {
    "................", ".....oooooo.....", "....owwwwwwo....", "...owwwwwwwwo...",
    "..owwwwwwwwwwo..", "..owwkwwwwkwwo..", "..owwkwwwwkwwo..", "..owwwwwwwwwwo..",
    "..owwwwppwwwwo..", "..owwwwwwwwwwo..", "..owwwwwwwwwwo..", "..owwwwwwwwwwo..",
    "..owwwwwwwwwwo..", "..owwowwwowwwo..", "..oo.oo.oo.oo...", "................",
};

constexpr uint32_t kOutline = 0xff4a50a0;
constexpr uint32_t kBadge = 0xff1b2a5a;
constexpr uint32_t kAmber = 0xffffb020;
constexpr uint32_t kFaint = 0x808f98c8;

uint32_t ghost_pixel(char c) { return c == 'o' ? kOutline : palette(c); }

}  // namespace

GlyphImage menu_item_bitmap(MenuGlyph glyph, int32_t dpi) {
  int32_t f = dpi < 24 ? 1 : (dpi + 24) / 48;
  GlyphImage image;
  image.width = dpi >= kWideDpi ? kWideWidth : kNarrowWidth;
  image.height = kGlyphSize * f;
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
  int32_t left = (image.width - kGlyphSize * f) / 2;
  const GlyphRows& rows = kGlyphs[static_cast<size_t>(glyph)];
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < kGlyphSize * f; ++x) {
      uint32_t colour = palette(rows[y / f][x / f]);
      image.pixels[static_cast<size_t>(y * image.width + left + x)] = colour;
    }
  }
  return image;
}

GlyphImage tray_picture(int32_t icon_id) {
  GlyphImage image;
  image.width = kTraySize;
  image.height = kTraySize;
  image.pixels.assign(kTraySize * kTraySize, 0);
  for (int32_t y = 0; y < kTraySize; ++y) {
    for (int32_t x = 0; x < kTraySize; ++x) {
      char c = kTrayGhost[y][x];
      uint32_t colour = ghost_pixel(c);
      if (icon_id == 4) colour = c == 'o' ? kFaint : 0;
      if (icon_id == 1 && colour == 0) {
        int32_t dx = 2 * x - (kTraySize - 1);
        int32_t dy = 2 * y - (kTraySize - 1);
        if (dx * dx + dy * dy <= kTraySize * kTraySize) colour = kBadge;
      }
      image.pixels[static_cast<size_t>(y * kTraySize + x)] = colour;
    }
  }
  if (icon_id == 3) {
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = kTraySize - 5; x < kTraySize; ++x) {
        int32_t dx = 2 * x - (2 * kTraySize - 6);
        int32_t dy = 2 * y - 4;
        if (dx * dx + dy * dy <= 20) image.pixels[static_cast<size_t>(y * kTraySize + x)] = kAmber;
      }
    }
  }
  return image;
}

}  // namespace tavik

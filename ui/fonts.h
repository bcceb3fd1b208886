#pragma once

#include "ui/font.h"

// The program's bitmap fonts, rasterised from Jersey 10 at build time.
namespace ui {

// Text fonts: printable ASCII, U+00A0..U+00BB, U+00BF..U+00FF and
// "–", "“", "„", "…".
extern const Font kFontText19;  // 1 bit per pixel, base line 4
extern const Font kFontText29;  // 2 bits per pixel, base line 6
extern const Font kFontText38;  // 2 bits per pixel, base line 8

// Digit fonts: space, "-", ".", "0".."9", ":" only.
extern const Font kFontDigits30;  // 1 bit per pixel
extern const Font kFontDigits60;  // 1 bit per pixel

}  // namespace ui

#pragma once

#include <cstdint>
#include <vector>

#include "desktop/tray/menu_glyphs.h"

// The ghost at the sizes a panel or menu shows it, drawn pixel by pixel: a
// scaled-down ghost blurs into a pale smudge there, so these keep a dark
// outline (it reads on light panels) around a light body (it reads on dark
// ones), and every pixel is either opaque or transparent. The tray icon's
// pictures for any slot are made from these drawings without blurring them.
// Free of the toolkit, so the build's icon tool draws the same pixels.
namespace tavik {

inline constexpr int32_t kDrawnIconSizes[] = {16, 20, 24, 32};
// What a StatusNotifier panel is offered: the drawings and their doubles.
inline constexpr int32_t kTrayIconSizes[] = {16, 20, 24, 32, 40, 48, 64};

// size x size pixels as 0xAARRGGBB, row by row; empty when the size has no
// drawing of its own.
std::vector<uint32_t> drawn_icon(int32_t size);

// The tray icon for a square slot of side pixels: 1 the application (on a
// dark badge), 2 normal, 3 waiting (an amber dot at the upper right), 4
// hidden (a faint outline). The largest drawing that fits, each of its
// pixels a whole block, centred; below 16 pixels the smallest drawing
// with pixels left out. Not enlarged, the largest drawing that fits stands
// at its own size in the middle (for a tray that scales the whole slot
// down to what it shows).
GlyphImage tray_picture(int32_t icon_id, int32_t side, bool enlarged = true);

}  // namespace tavik

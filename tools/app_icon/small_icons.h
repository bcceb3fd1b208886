#pragma once

#include <cstdint>
#include <vector>

// The icon at the sizes a panel or menu shows it, drawn pixel by pixel: a
// scaled-down ghost blurs into a pale smudge there, so these keep a dark
// outline (it reads on light panels) around a light body (it reads on dark
// ones), and every pixel is either opaque or transparent.
namespace app_icon {

// size x size pixels as 0xAARRGGBB, row by row; empty when the size has no
// drawing of its own.
std::vector<uint32_t> small_icon(int32_t size);

}  // namespace app_icon

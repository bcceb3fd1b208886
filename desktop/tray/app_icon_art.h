#pragma once

#include <cstdint>
#include <vector>

// The program's icon, drawn from the built-in character's resting frame:
// every window carries it, and the build's icon tool writes the launcher's
// icon files from it. Free of the toolkit, as the tray's drawings are.
namespace tavik {

// Pixels as 0xAARRGGBB, row by row.
struct ArgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The resting frame's opaque pixels, cropped to the box around them; false
// when the frame is empty.
bool resting_frame(ArgbPicture& out);

// The icon of size x size pixels: the small sizes drawn pixel by pixel
// (tray_pictures.h), every other size scaled from the art.
std::vector<uint32_t> icon_pixels(const ArgbPicture& art, int32_t size);

}  // namespace tavik

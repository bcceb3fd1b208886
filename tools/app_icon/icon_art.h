#pragma once

#include <cstdint>
#include <vector>

// The program's icon, drawn from the built-in character's resting frame.
namespace app_icon {

// Pixels as 0xAARRGGBB, row by row.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The resting frame's opaque pixels, cropped to the box around them; false
// when the frame is empty.
bool resting_frame(Picture& out);

// The icon of size x size pixels: the small sizes drawn pixel by pixel
// (desktop/tray/tray_pictures.h), every other size scaled from the art.
std::vector<uint32_t> icon_pixels(const Picture& art, int32_t size);

}  // namespace app_icon

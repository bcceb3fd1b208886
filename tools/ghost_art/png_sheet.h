#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace ghost_art {

// Lays pictures out in a grid on a dark background, scaled up, and writes an
// RGB PNG. Returns false when the file cannot be written.
bool write_sheet(const std::string& path, const std::vector<Canvas>& pictures,
                 const std::vector<uint16_t>& palette, int columns, int scale);

// Writes a 0xRRGGBB image as an RGB PNG.
bool write_rgb_png(const std::string& path, int w, int h, const std::vector<uint32_t>& rgb);

}  // namespace ghost_art

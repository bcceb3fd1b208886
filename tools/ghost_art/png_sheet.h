#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace ghost_art {

// The desktop colours a sheet is drawn on: the ghost must read on both.
struct Desktop {
  const char* name;  // file name suffix
  uint32_t background, text;
};
inline constexpr Desktop kDarkDesktop{"dark", 0x22265A, 0xE9EDFF};
inline constexpr Desktop kLightDesktop{"light", 0xF2F2EE, 0x1B1338};

struct SheetStyle {
  std::string caption;      // above every row, e.g. the clip's number and name
  int columns = 12;
  int scale = 2;
  bool outline = false;     // the renderer's outline around bright pixels
  Desktop desktop = kDarkDesktop;
};

// Lays pictures out in a grid, scaled up, every row under its caption and
// every picture under its index, and writes an RGB PNG. Returns false when
// the file cannot be written.
bool write_sheet(const std::string& path, const std::vector<Canvas>& pictures,
                 const std::vector<uint16_t>& palette, const SheetStyle& style);

// Writes a 0xRRGGBB image as an RGB PNG.
bool write_rgb_png(const std::string& path, int w, int h, const std::vector<uint32_t>& rgb);

}  // namespace ghost_art

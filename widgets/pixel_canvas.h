#pragma once

#include <cstdint>

#include "ui/image_descriptor.h"

namespace ui {
class Image;
class Object;
}  // namespace ui

// A square pixel-art picture: a grid of cells, each shown as a scale x scale
// block of an RGB565 colour with an alpha byte. The tiles' weather icons and
// phase pictures are drawn this way.
namespace vormelind {

struct CellPixel {
  uint16_t rgb565 = 0;
  uint8_t alpha = 0;
};

// 0xRRGGBB to RGB565, keeping the high bits of each channel.
constexpr uint16_t rgb565(uint32_t colour) {
  return static_cast<uint16_t>(((colour >> 8) & 0xf800) | ((colour >> 5) & 0x7e0) |
                               ((colour >> 3) & 0x1f));
}

// Writes cells x cells CellPixels (row after row) into a picture of
// (cells * scale) squared pixels: the RGB565 plane, then the alpha plane.
void scale_cells(const CellPixel* grid, int32_t cells, int32_t scale, uint8_t* pixels);

struct PixelCanvas {
  uint8_t* pixels = nullptr;  // from sim::alloc_large, released with free
  ui::ImageDescriptor image_dsc;
  ui::Image* image = nullptr;
  int32_t cells = 0;
  int32_t scale = 1;
};

// Creates the image under the parent and its buffer, cleared to fully
// transparent. Without memory the image stays without a source and the
// canvas is never painted.
ui::Image* make_pixel_canvas(PixelCanvas& canvas, ui::Object& parent, int32_t cells, int32_t scale);
// Paints cells x cells CellPixels and has the image redrawn; nothing
// without a buffer.
void paint_pixel_canvas(PixelCanvas& canvas, const CellPixel* grid);
void free_pixel_canvas(PixelCanvas& canvas);

}  // namespace vormelind

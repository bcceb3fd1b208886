/*
 * Turns a small grid of coloured cells into the pixel buffer of an image, enlarged by a whole
 * factor. make_pixel_canvas has to come first, since it records the sizes and allocates the buffer
 * that paint_pixel_canvas refills and free_pixel_canvas releases. The image reads that same
 * buffer, so a repaint needs only an invalidate.
 */
#include "widgets/pixel_canvas.h"

#include <cstdlib>
#include <cstring>

#include "core/platform_services.h"
#include "ui/image.h"

namespace vormelind {

void scale_cells(const CellPixel* grid, int32_t cells, int32_t scale, uint8_t* pixels) {
  const int32_t side = cells * scale;
  // The colours take two bytes a pixel, so 12 cells at scale 5 (side 60) put the alpha plane at
  // byte 7200 of 10800.
  uint8_t* alpha = pixels + static_cast<size_t>(side) * side * 2;
  for (int32_t y = 0; y < side; ++y) {
    const CellPixel* row = grid + static_cast<size_t>(y / scale) * cells;
    for (int32_t x = 0; x < side; ++x) {
      const CellPixel& cell = row[x / scale];
      const size_t at = static_cast<size_t>(y) * side + x;
      // The plane is read as native 16-bit words, as the image expects.
      std::memcpy(pixels + at * 2, &cell.rgb565, 2);
      alpha[at] = cell.alpha;
    }
  }
}

ui::Image* make_pixel_canvas(PixelCanvas& canvas, ui::Object& parent, int32_t cells,
                             int32_t scale) {
  canvas.cells = cells;
  canvas.scale = scale;
  canvas.image = ui::Image::create(parent);
  const int32_t side = cells * scale;
  const size_t bytes = static_cast<size_t>(side) * side * 3;
  canvas.pixels = static_cast<uint8_t*>(sim::alloc_large(bytes));
  if (canvas.pixels == nullptr) return canvas.image;
  std::memset(canvas.pixels, 0, bytes);
  canvas.image_dsc = {ui::ColorFormat::Rgb565A8, side, side, side * 2, canvas.pixels, bytes};
  canvas.image->set_source(&canvas.image_dsc);
  return canvas.image;
}

void paint_pixel_canvas(PixelCanvas& canvas, const CellPixel* grid) {
  if (canvas.pixels == nullptr) return;
  scale_cells(grid, canvas.cells, canvas.scale, canvas.pixels);
  canvas.image->invalidate();
}

void free_pixel_canvas(PixelCanvas& canvas) {
  std::free(canvas.pixels);
  canvas.pixels = nullptr;
}

}  // namespace vormelind

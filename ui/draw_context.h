#pragma once

#include <cstdint>

#include "ui/area.h"
#include "ui/color.h"

namespace ui {

struct Font;
struct Glyph;
struct ImageDescriptor;

// The software renderer: draws shapes, glyphs and pictures into a display
// buffer with alpha blending, never outside the given clip area.
class DrawContext {
 public:
  DrawContext(uint32_t* pixels, int32_t stride) : pixels_(pixels), stride_(stride) {}

  // Sets the area to fully transparent.
  void clear(const Area& area);
  // A rectangle, its corners rounded with the radius (anti-aliased).
  void fill(const Area& rect, int32_t radius, Color color, Opa opa, const Area& clip);
  // The inside band of the given width along the rectangle's edge.
  void border(const Area& rect, int32_t radius, int32_t width, Color color, Opa opa,
              const Area& clip);
  // A glyph with its box's top left corner at (x, y).
  void glyph(const Font& font, const Glyph& glyph, int32_t x, int32_t y, Color color, Opa opa,
             const Area& clip);
  // A picture with its top left corner at (x, y).
  void image(const ImageDescriptor& image, int32_t x, int32_t y, Opa opa, const Area& clip);

 private:
  uint32_t& at(int32_t x, int32_t y) { return pixels_[static_cast<size_t>(y) * stride_ + x]; }

  uint32_t* pixels_;
  int32_t stride_;
};

}  // namespace ui

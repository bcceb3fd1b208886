#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/area.h"
#include "ui/color.h"

namespace ui {

struct Font;
struct Glyph;
struct ImageDescriptor;

// Display-sized scratch buffers for drawing a translucent group of objects
// as one picture. Each depth is allocated on first use and then kept.
class LayerPool {
 public:
  static constexpr int32_t kMaxDepth = 3;

  // Null when the depth is too deep; the caller then blends piece by piece.
  uint32_t* buffer(int32_t depth, int32_t width, int32_t height);

 private:
  std::vector<uint32_t> buffers_[kMaxDepth];
};

// The software renderer: draws shapes, glyphs and pictures into a display
// buffer with alpha blending, never outside the given clip area.
class DrawContext {
 public:
  DrawContext(uint32_t* pixels, int32_t stride, int32_t rows, LayerPool* layers = nullptr,
              int32_t depth = 0)
      : pixels_(pixels), stride_(stride), rows_(rows), layers_(layers), depth_(depth) {}

  // A cleared layer over the area, to draw a group into; false when none
  // is left.
  bool push_layer(const Area& area, DrawContext& layer);
  // Blends the layer's area onto this buffer with the opacity.
  void blend_layer(const DrawContext& layer, const Area& area, Opa opa);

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
  int32_t rows_;
  LayerPool* layers_;
  int32_t depth_;
};

}  // namespace ui

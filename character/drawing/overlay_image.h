#pragma once

#include <cstdint>

namespace vormelind {

// The screen object that shows the dream overlay's canvas. The overlay lives
// below the UI toolkit, so it reaches its image object through this; the
// character view's library implements it on the toolkit.
class OverlayImage {
 public:
  virtual ~OverlayImage() = default;

  // Creates the image over an RGB565A8 canvas (the colour plane, then the
  // alpha plane) of width x height pixels at (x, y) of its parent: not
  // clickable, not scrollable, gestures passed on, and hidden.
  virtual bool create(const uint8_t* canvas, int32_t width, int32_t height, int32_t x,
                      int32_t y) = 0;
  virtual void set_hidden(bool hidden) = 0;
  virtual void invalidate() = 0;
  // Corners inclusive, in the parent's coordinates.
  virtual void invalidate_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
};

}  // namespace vormelind

#pragma once

#include <cstdint>
#include <vector>

#include "ui/area.h"

// The step from the toolkit's straight-alpha buffer to what the screen gets:
// premultiplied pixels of the changed area, and the rows of opaque runs that
// decide where the window takes the mouse. No windowing calls here.
namespace tavik {

// One pixel 0xAARRGGBB, straight alpha, to premultiplied alpha.
uint32_t premultiply(uint32_t argb);
// Copies the area of source into target premultiplied; both width words a row.
void premultiply_area(const uint32_t* source, uint32_t* target, int32_t width,
                      const ui::Area& area);

// A run of pixels that take the mouse: [left, right) on rows [top, bottom).
struct MaskRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const MaskRect&) const = default;
};

// The window's input mask from its alpha: the runs of each row with alpha
// above zero, kept per row so that a present recomputes only the rows it
// changed and the mask is handed on only when it really changed.
class InputMask {
 public:
  void resize(int32_t width, int32_t height);
  // Recomputes rows y1..y2 of the straight-alpha buffer; true when any changed.
  bool update(const uint32_t* pixels, int32_t y1, int32_t y2);
  // The runs, equal rows below each other joined into one rectangle.
  std::vector<MaskRect> rects() const;

 private:
  struct Run {
    int32_t left;
    int32_t right;
    bool operator==(const Run&) const = default;
  };
  int32_t width_ = 0;
  std::vector<std::vector<Run>> rows_;
};

}  // namespace tavik

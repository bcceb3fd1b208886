#pragma once

#include <vector>

#include "canvas.h"

namespace ghost_art {

// Opaque pixels on the picture's outermost rows and columns: a frame that
// touches the edge is cut by it, unless its clip means to leave the picture.
int pixels_on_edge(const Canvas& shown);

// Opaque islands (8-connected) of at most max_pixels: specks that read as
// dust, detached from the body and its props.
struct Island {
  int x = 0, y = 0;  // its first pixel, row by row
  int pixels = 0;
};
std::vector<Island> small_islands(const Canvas& shown, int max_pixels);

}  // namespace ghost_art

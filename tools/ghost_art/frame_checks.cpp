/*
 * Works on opacity alone: one check counts opaque pixels on the border, the other flood-fills each
 * connected group and reports the small ones, and neither changes the canvas.
 */
#include "frame_checks.h"

#include <utility>

namespace ghost_art {

int pixels_on_edge(const Canvas& shown) {
  int n = 0;
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x) {
      // One test joined by "or" counts a corner pixel once, so a solid 4 x 3 canvas gives 10, not
      // 14.
      const bool edge = x == 0 || y == 0 || x == shown.w - 1 || y == shown.h - 1;
      if (edge && shown.at(x, y)) ++n;
    }
  return n;
}

std::vector<Island> small_islands(const Canvas& shown, int max_pixels) {
  std::vector<Island> out;
  std::vector<bool> seen(shown.px.size(), false);
  std::vector<std::pair<int, int>> todo;
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x) {
      if (!shown.at(x, y) || seen[size_t(y) * shown.w + x]) continue;
      Island island{x, y, 0};
      seen[size_t(y) * shown.w + x] = true;
      todo.assign(1, {x, y});
      while (!todo.empty()) {
        auto [cx, cy] = todo.back();
        todo.pop_back();
        ++island.pixels;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            // The opacity test comes first because nx and ny can lie outside the canvas; it relies
            // on at() reading 0 there, which keeps the index into seen valid.
            if (!shown.at(nx, ny) || seen[size_t(ny) * shown.w + nx]) continue;
            // Marked when pushed, not when popped, so no pixel is queued or counted twice.
            seen[size_t(ny) * shown.w + nx] = true;
            todo.push_back({nx, ny});
          }
      }
      if (island.pixels <= max_pixels) out.push_back(island);
    }
  return out;
}

}  // namespace ghost_art

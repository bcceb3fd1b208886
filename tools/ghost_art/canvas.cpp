/*
 * Rasterises filled shapes, outlines, lines and text sprites into grids of palette indices.
 * Drawing goes through set(), which drops points outside the grid, so shapes may overhang any edge
 * without clipping first. Index 0 counts as empty: blit skips it and sprite leaves it where no
 * character matches.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ghost_art {

void Canvas::fill_rect(int x, int y, int rw, int rh, uint8_t c) {
  for (int j = y; j < y + rh; ++j)
    for (int i = x; i < x + rw; ++i) set(i, j, c);
}

// The early return avoids dividing by a zero radius. Centres may be fractional: radius 2 around 5
// spans columns 3 to 7, around 5.5 only 4 to 7.
void Canvas::fill_ellipse(double cx, double cy, double rx, double ry, uint8_t c) {
  if (rx <= 0 || ry <= 0) return;
  for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y) {
    for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
      double dx = (x - cx) / rx, dy = (y - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) set(x, y, c);
    }
  }
}

// Fills a scratch mask, then keeps mask pixels with an empty neighbour above, below or beside.
// Outside reads as 0, so a shape cut by the canvas edge is outlined along that edge too.
void Canvas::ring(double cx, double cy, double rx, double ry, uint8_t c) {
  Canvas m(w, h);
  m.fill_ellipse(cx, cy, rx, ry, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m.at(x, y) && (!m.at(x - 1, y) || !m.at(x + 1, y) || !m.at(x, y - 1) || !m.at(x, y + 1)))
        set(x, y, c);
}

void Canvas::line(int x0, int y0, int x1, int y1, uint8_t c) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    // Taken once, before err changes, so both tests can pass and give a diagonal step.
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

void Canvas::thick_line(double x0, double y0, double x1, double y1, double r, uint8_t c) {
  double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
  int minx = int(std::floor(std::min(x0, x1) - r)), maxx = int(std::ceil(std::max(x0, x1) + r));
  int miny = int(std::floor(std::min(y0, y1) - r)), maxy = int(std::ceil(std::max(y0, y1) + r));
  for (int y = miny; y <= maxy; ++y) {
    for (int x = minx; x <= maxx; ++x) {
      // Position of the nearest point along the segment; clamping it rounds the ends, and a
      // zero-length segment becomes a disc.
      double t = len2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      double ex = x - (x0 + t * vx), ey = y - (y0 + t * vy);
      if (ex * ex + ey * ey <= r * r) set(x, y, c);
    }
  }
}

void Canvas::blit(const Canvas& src, int x, int y, bool flip_x) {
  for (int j = 0; j < src.h; ++j)
    for (int i = 0; i < src.w; ++i) {
      uint8_t c = src.at(flip_x ? src.w - 1 - i : i, j);
      if (c) set(x + i, y + j, c);
    }
}

// The longest row sets the width, and shorter rows stay empty on the right. indices must be at
// least as long as chars.
Canvas sprite(const std::vector<std::string>& rows, const SpriteKey& key) {
  int w = 0;
  for (const auto& r : rows) w = std::max(w, int(r.size()));
  Canvas c(w, int(rows.size()));
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < int(rows[y].size()); ++x) {
      size_t k = key.chars.find(rows[y][x]);
      if (k != std::string::npos) c.set(x, y, key.indices[k]);
    }
  return c;
}

}  // namespace ghost_art

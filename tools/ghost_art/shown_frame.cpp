/*
 * Builds the displayed form of a canvas by listing its source rows and columns, with some dropped
 * or doubled, and then turning the lists into one source index per output cell. A positive squash
 * drops rows and doubles columns; a negative one does the reverse. Cells left at -1 have no source
 * and are not drawn.
 */
#include <cstdlib>
#include <iterator>

#include "art_set.h"
#include "character/ghost/ghost_squash.h"

namespace ghost_art {

// The picture as the renderer would show it: squash, cue offset and the dot.
Canvas as_shown(const Canvas& f, const Cue& cue, bool with_dot) {
  using vormelind::ghost::kSquashColumns;
  using vormelind::ghost::kSquashRows;
  // Squash 1 takes the first half of each list, squash 2 all of it.
  const size_t a = size_t(std::abs(int(cue.squash)));
  auto row_listed = [&](int r) {
    for (size_t i = 0; i < 2 * a && i < std::size(kSquashRows); ++i)
      if (kSquashRows[i] == r) return true;
    return false;
  };
  auto column_listed = [&](int c) {
    for (size_t i = 0; i < a && i < std::size(kSquashColumns); ++i)
      if (kSquashColumns[i].first == c || kSquashColumns[i].second == c) return true;
    return false;
  };
  std::vector<int> rows, cols, row_map(kH, -1), col_map(kW, -1);
  for (int r = 0; r < kH; ++r) {
    bool l = row_listed(r);
    if (cue.squash > 0 && l) continue;
    rows.push_back(r);
    if (cue.squash < 0 && l) rows.push_back(r);
  }
  for (int c = 0; c < kW; ++c) {
    bool l = column_listed(c);
    if (cue.squash < 0 && l) continue;
    cols.push_back(c);
    if (cue.squash > 0 && l) cols.push_back(c);
  }
  int nr = int(rows.size()), nc = int(cols.size());
  for (int i = 0; i < kH; ++i) {
    // The picture stays on its bottom edge: with 4 rows dropped, output row 4 shows the first kept
    // row.
    int k = i - (kH - nr);
    if (k >= 0 && k < nr) row_map[size_t(i)] = rows[size_t(k)];
  }
  for (int j = 0; j < kW; ++j) {
    // The width stays centred: 2 extra columns give k = j + 1, which cuts one from each side.
    int k = j + (nc - kW) / 2;
    if (k >= 0 && k < nc) col_map[size_t(j)] = cols[size_t(k)];
  }
  Canvas out(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (row_map[size_t(y)] >= 0 && col_map[size_t(x)] >= 0)
        out.set(x + cue.dx, y + cue.dy, f.at(col_map[size_t(x)], row_map[size_t(y)]));
  // The dot moves with the offset, but the squash does not remap it.
  if (with_dot && cue.ax != kNone)
    out.fill_rect(cue.ax + cue.dx, cue.ay + cue.dy, 2, 2, 27);
  return out;
}

}  // namespace ghost_art

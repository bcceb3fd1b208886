#pragma once

#include <cstdint>
#include <vector>

#include "ui/area.h"

// The step from the toolkit's straight-alpha buffer to what the screen gets:
// the pixels of the changed area, premultiplied for a compositing manager or
// opaque inside the window's shape without one, and the rows of visible runs
// that decide where the window takes the mouse and, without a compositing
// manager, what the window covers. No windowing calls here.
namespace tavik {

// Without a compositing manager the window is cut to the pixels of at least
// this alpha; softer pixels (the ground shadow, smoothed edges) are left out.
inline constexpr uint32_t kShapeAlpha = 128;

// One pixel 0xAARRGGBB, straight alpha, to premultiplied alpha.
uint32_t premultiply(uint32_t argb);

// Rows y1..y2; empty when y2 < y1.
struct RowSpan {
  int32_t y1 = 0;
  int32_t y2 = -1;
  bool empty() const { return y2 < y1; }
};

// Keeps in `inside` whether each pixel of the area lies in a shape, that is
// has an alpha of at least min_alpha, one byte a pixel (source and inside
// width pixels a row); gives the rows where a pixel came in or went out.
// Alpha changes that stay on one side change no shape and are not looked at
// again.
RowSpan track_shape(const uint32_t* source, uint8_t* inside, int32_t width, const ui::Area& area,
                    uint32_t min_alpha);

// Copies the area of source (width words a row) into target, whose rows of
// target_width words hold the area alone from their first word on:
// premultiplied, or with opaque its own colour at full alpha where the alpha
// reaches kShapeAlpha and nothing elsewhere.
void shown_area(const uint32_t* source, int32_t width, const ui::Area& area, bool opaque,
                uint32_t* target, int32_t target_width);

// The smallest part of the area (source width words a row) that holds every
// pixel of at least min_alpha; empty when there is none.
ui::Area shape_bounds(const uint32_t* source, int32_t width, const ui::Area& area,
                      uint32_t min_alpha);

// track_shape, then shown_area into the same place of target (both width
// words a row).
RowSpan present_area(const uint32_t* source, uint8_t* inside, uint32_t* target, int32_t width,
                     const ui::Area& area, bool opaque, uint32_t min_alpha);

// A run of pixels inside a mask: [left, right) on rows [top, bottom).
struct MaskRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const MaskRect&) const = default;
};

inline ui::Area to_area(const MaskRect& rect) {
  return {rect.left, rect.top, rect.right - 1, rect.bottom - 1};
}

// Which parts of a window changed since they were last put, from a hash of
// each block of a row: the toolkit redraws whole areas where only a few
// pixels differ (the character moving by one pixel), and a present puts the
// changed blocks alone. Two contents of one block with the same 64-bit hash
// would leave the older up until the block changes again; that chance is
// left aside.
class ChangedBlocks {
 public:
  static constexpr int32_t kBlockPixels = 32;

  void resize(int32_t width, int32_t height);
  // Nothing is known to be on the screen: every block counts as changed.
  void forget();
  // The parts of the area (straight-alpha buffer, width words a row) that
  // changed since the last call, whole blocks wide; each run of rows with a
  // change is one rectangle as wide as its widest row.
  const std::vector<MaskRect>& update(const uint32_t* pixels, const ui::Area& area);

 private:
  int32_t width_ = 0;
  int32_t blocks_ = 0;  // a row
  std::vector<uint64_t> hashes_;  // 0: not known
  std::vector<MaskRect> changed_;  // the last answer, kept for its room
};

// A window shape from its alpha: the runs of each row with alpha of at least
// min_alpha, kept per row so that a present recomputes only the rows it
// changed and the shape is handed on only when it really changed.
class AlphaMask {
 public:
  explicit AlphaMask(uint32_t min_alpha = 1) : min_alpha_(min_alpha) {}
  uint32_t min_alpha() const { return min_alpha_; }
  void resize(int32_t width, int32_t height);
  // Recomputes rows y1..y2 of the straight-alpha buffer; true when any changed.
  bool update(const uint32_t* pixels, int32_t y1, int32_t y2);
  // The same where only the area's pixels may have changed: a row is read
  // only from the start of the run that reaches into the area to the end of
  // the one that reaches out of it.
  bool update(const uint32_t* pixels, const ui::Area& area);
  // The runs, equal rows below each other joined into one rectangle.
  std::vector<MaskRect> rects() const;

 private:
  struct Run {
    int32_t left;
    int32_t right;
    bool operator==(const Run&) const = default;
  };
  // Appends the runs of row[from, to).
  void read_runs(const uint32_t* row, int32_t from, int32_t to, std::vector<Run>& runs) const;

  uint32_t min_alpha_;
  int32_t width_ = 0;
  std::vector<std::vector<Run>> rows_;
  std::vector<Run> scratch_;  // a row being read again, kept for its room
};

}  // namespace tavik

/*
 * Computes sizes bottom up and positions top down. measure asks content_extent for the size of the
 * children, which calls measure on each of them; place then stores the coords and hands the
 * content area to place_children, which measures each child again and places it. measure stores
 * nothing, so the same available size must be passed in both passes to get the same result. Areas
 * that move are invalidated on the way down, with the clip narrowed as in drawing.
 */
#include "ui/object.h"

#include <algorithm>

#include "ui/display.h"
#include "ui/text_layout.h"

namespace ui {
namespace {

// For other alignments the offset is relative to a middle, right or bottom edge, which depends on
// the parent size still being computed, so content_extent leaves it out.
bool counts_offset(Align a) { return a == Align::Default || a == Align::TopLeft; }

int32_t resolve(const Length& length, int32_t avail) {
  // Integer division drops the fraction: 50 percent of 101 is 50.
  if (length.kind == Length::Kind::Percent) return avail * length.value / 100;
  return length.value;
}

// Used for both axes: for the whole row along the main axis and for each child across it. With
// start 10, space 100 and size 40, Center gives 40, End gives 70 and other values give 10.
int32_t cross_position(FlexAlign place, int32_t start, int32_t space, int32_t size) {
  if (place == FlexAlign::Center) return start + (space - size) / 2;
  if (place == FlexAlign::End) return start + space - size;
  return start;
}

}  // namespace

Object::Size Object::measure(int32_t avail_width, int32_t avail_height) const {
  const int32_t frame_w = frame_left() + frame_right();
  const int32_t frame_h = frame_top() + frame_bottom();
  Size size;
  if (width_.kind == Length::Kind::Content) {
    int32_t inner = content_extent(avail_width - frame_w, avail_height - frame_h).width;
    if (has_self_size()) {
      // The limit is for the text inside the frame. With max_width 200 and padding 10 on both
      // sides, text wraps at 180 and the object is at most 200 wide.
      const int32_t limit = layout_.max_width > 0 ? layout_.max_width - frame_w : kNoWidthLimit;
      inner = std::max(inner, self_size(limit).width);
    }
    size.width = inner + frame_w;
  } else {
    size.width = resolve(width_, avail_width);
  }
  // Applies to pixel and percent widths too, not just content widths.
  if (layout_.max_width > 0) size.width = std::min(size.width, layout_.max_width);
  size.width = std::max(size.width, 0);

  if (height_.kind == Length::Kind::Content) {
    // Height comes after the final width, because wrapped text and percentage children depend on
    // it.
    int32_t inner = content_extent(size.width - frame_w, avail_height - frame_h).height;
    if (has_self_size()) inner = std::max(inner, self_size(size.width - frame_w).height);
    size.height = inner + frame_h;
  } else {
    size.height = resolve(height_, avail_height);
  }
  size.height = std::max(size.height, 0);
  return size;
}

Object::Size Object::content_extent(int32_t avail_width, int32_t avail_height) const {
  Size extent;
  const bool row = layout_.flex_flow == FlexFlow::Row;
  int32_t items = 0;
  for (const auto& child : children_) {
    if (child->has_flag(ObjectFlag::Hidden)) continue;
    const Size s = child->measure(avail_width, avail_height);
    if (row) {
      // The gap goes only between visible children: widths 50, 30 and 20 with a gap of 5 give 110.
      // Offsets play no part in a row.
      extent.width += s.width + (items > 0 ? layout_.pad_column : 0);
      extent.height = std::max(extent.height, s.height);
    } else {
      const bool offset = counts_offset(child->align_);
      extent.width = std::max(extent.width, (offset ? child->x_ : 0) + s.width);
      extent.height = std::max(extent.height, (offset ? child->y_ : 0) + s.height);
    }
    ++items;
  }
  return extent;
}

void Object::place(int32_t x, int32_t y, Size size, const Area& clip, bool visible) {
  const Area old = coords_;
  // Children are placed from coords_, so the translation moves the whole subtree.
  coords_ = Area::from_size(x, y + layout_.translate_y, size.width, size.height);
  const bool shown = visible && !has_flag(ObjectFlag::Hidden);
  if (shown && old != coords_) invalidate_move(old, clip);
  // Children are placed even when hidden, which keeps their coords current; shown only suppresses
  // the invalidation.
  place_children(coords_.intersect(clip), shown);
}

void Object::place_children(const Area& clip, bool visible) {
  const Area content = content_area();
  const int32_t cw = content.width();
  const int32_t ch = content.height();
  if (layout_.flex_flow != FlexFlow::Row) {
    for (const auto& child : children_) {
      const Size s = child->measure(cw, ch);
      const Point p = aligned_position(content, child->align_, s, child->x_, child->y_);
      child->place(p.x, p.y, s, clip, visible);
    }
    return;
  }
  // The total is needed first to align the row as one group. With 200 pixels, children of 50 and
  // 30 and a gap of 10, the total is 90, so Center starts at 55 and the second child lands at 115.
  const Size total = content_extent(cw, ch);
  int32_t cursor = cross_position(layout_.flex_main, content.x1, cw, total.width);
  for (const auto& child : children_) {
    const Size s = child->measure(cw, ch);
    if (child->has_flag(ObjectFlag::Hidden)) {
      // A hidden child still gets coords but does not advance the cursor, matching content_extent.
      child->place(content.x1, content.y1, s, clip, false);
      continue;
    }
    const int32_t y = cross_position(layout_.flex_cross, content.y1, ch, s.height);
    child->place(cursor, y, s, clip, visible);
    cursor += s.width + layout_.pad_column;
  }
}

Point Object::aligned_position(const Area& base, Align where, Size size, int32_t dx,
                               int32_t dy) {
  const int32_t bw = base.width();
  const int32_t bh = base.height();
  const int32_t left = base.x1;
  const int32_t top = base.y1;
  // x2 and y2 are inclusive, so one is added to get the edge just past the area. For a base from 0
  // to 99 and a width of 20, TopRight gives 80 and OutRightTop gives 100.
  const int32_t right = base.x2 + 1;
  const int32_t bottom = base.y2 + 1;
  const int32_t mid_x = left + (bw - size.width) / 2;
  const int32_t mid_y = top + (bh - size.height) / 2;
  Point p{left, top};
  switch (where) {
    case Align::Default:
    case Align::TopLeft: p = {left, top}; break;
    case Align::TopMid: p = {mid_x, top}; break;
    case Align::TopRight: p = {right - size.width, top}; break;
    case Align::LeftMid: p = {left, mid_y}; break;
    case Align::Center: p = {mid_x, mid_y}; break;
    case Align::RightMid: p = {right - size.width, mid_y}; break;
    case Align::BottomLeft: p = {left, bottom - size.height}; break;
    case Align::BottomMid: p = {mid_x, bottom - size.height}; break;
    case Align::BottomRight: p = {right - size.width, bottom - size.height}; break;
    case Align::OutTopLeft: p = {left, top - size.height}; break;
    case Align::OutTopMid: p = {mid_x, top - size.height}; break;
    case Align::OutTopRight: p = {right - size.width, top - size.height}; break;
    case Align::OutBottomLeft: p = {left, bottom}; break;
    case Align::OutBottomMid: p = {mid_x, bottom}; break;
    case Align::OutBottomRight: p = {right - size.width, bottom}; break;
    case Align::OutLeftTop: p = {left - size.width, top}; break;
    case Align::OutLeftMid: p = {left - size.width, mid_y}; break;
    case Align::OutLeftBottom: p = {left - size.width, bottom - size.height}; break;
    case Align::OutRightTop: p = {right, top}; break;
    case Align::OutRightMid: p = {right, mid_y}; break;
    case Align::OutRightBottom: p = {right, bottom - size.height}; break;
  }
  return {p.x + dx, p.y + dy};
}

}  // namespace ui

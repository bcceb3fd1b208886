/*
 * Collects the parts of the display that changed and redraws just those. Changes reach invalidate
 * or mark_layout_dirty, which wake the refresh timer; its callback runs refresh_now, which settles
 * the layout, merges the areas, draws them and pauses the timer once nothing is pending.
 */
#include "ui/display.h"

#include "ui/draw_context.h"
#include "ui/fonts.h"
#include "ui/object.h"
#include "ui/runtime.h"

namespace ui {

Display::Display(Runtime& runtime, int32_t width, int32_t height)
    : runtime_(runtime),
      refresh_timer_(runtime.create_timer(&Display::on_refresh_timer, kDefaultRefreshPeriodMs,
                                          this)),
      width_(width),
      height_(height),
      default_font_(&kFontText19) {
  bottom_layer_.reset(new Object(*this));
  screen_.reset(new Object(*this));
  bottom_layer_->coords_ = area();
  screen_->coords_ = area();
  refresh_timer_->make_ready();
}

Display::~Display() {
  // The objects go before the timer, so a wake during their teardown would still find it.
  screen_.reset();
  bottom_layer_.reset();
  runtime_.delete_timer(refresh_timer_);
}

void Display::set_buffer(uint32_t* pixels, int32_t width, int32_t height) {
  pixels_ = pixels;
  set_resolution(width, height);
  // Needed even at an unchanged size, where set_resolution returns early, because the new buffer
  // has none of the drawn content yet.
  invalidate_all();
}

void Display::set_resolution(int32_t width, int32_t height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // Stored areas were clipped to the old size and could reach outside the new one.
  invalid_count_ = 0;
  mark_layout_dirty();
  invalidate_all();
}

void Display::set_default_font(const Font* font) {
  default_font_ = font;
  mark_layout_dirty();
  invalidate_all();
}

void Display::wake() {
  if (refresh_timer_->paused()) refresh_timer_->resume();
}

void Display::mark_layout_dirty() {
  layout_dirty_ = true;
  wake();
}

void Display::invalidate(const Area& requested) {
  const Area area = requested.intersect(this->area());
  if (area.empty()) return;
  for (size_t i = 0; i < invalid_count_; ++i)
    if (invalid_[i].contains(area)) return;
  if (invalid_count_ == kMaxInvalidAreas) {
    // Too many pieces: redraw the whole display once.
    invalid_[0] = this->area();
    invalid_count_ = 1;
  } else {
    invalid_[invalid_count_++] = area;
  }
  wake();
}

void Display::update_layout() {
  if (!layout_dirty_) return;
  // Cleared before placing, so a change marked during the pass stays pending.
  layout_dirty_ = false;
  const Object::Size full{width_, height_};
  bottom_layer_->place(0, 0, full, area(), true);
  screen_->place(0, 0, full, area(), true);
}

void Display::join_invalid_areas() {
  // Two areas become one when their union costs no more than both apart.
  bool joined = true;
  // Each join lowers the count, so the loop ends; it rescans because a grown area may now pair
  // with one already checked. Two 10x10 areas side by side join, as 200 is not above 200, while
  // two touching only at a corner need 400 and stay apart.
  while (joined) {
    joined = false;
    for (size_t i = 0; i < invalid_count_ && !joined; ++i) {
      for (size_t j = i + 1; j < invalid_count_; ++j) {
        const Area both = invalid_[i].join(invalid_[j]);
        if (both.size() > invalid_[i].size() + invalid_[j].size()) continue;
        invalid_[i] = both;
        invalid_[j] = invalid_[--invalid_count_];
        joined = true;
        break;
      }
    }
  }
}

void Display::draw_area(const Area& area) {
  DrawContext ctx(pixels_, width_, height_, &layers_);
  // The buffer keeps its old pixels, so they are wiped first or translucent drawing would build up
  // on them.
  ctx.clear(area);
  bottom_layer_->draw(ctx, area, kOpaCover);
  screen_->draw(ctx, area, kOpaCover);
}

void Display::refresh_now() {
  // Turns away a nested call, such as one from a flush callback.
  if (refreshing_) return;
  refreshing_ = true;
  // Layout runs first so that areas it invalidates are drawn in this same pass.
  update_layout();
  join_invalid_areas();
  // A flush callback may invalidate again; that waits for the next refresh.
  const std::array<Area, kMaxInvalidAreas> areas = invalid_;
  const size_t count = invalid_count_;
  invalid_count_ = 0;
  if (pixels_ != nullptr) {
    for (size_t i = 0; i < count; ++i) {
      draw_area(areas[i]);
      if (flush_ != nullptr) flush_(*this, areas[i]);
    }
  }
  refreshing_ = false;
  // Anything invalidated while flushing keeps the timer running.
  if (invalid_count_ == 0 && !layout_dirty_) refresh_timer_->pause();
}

void Display::on_refresh_timer(Timer& timer) {
  static_cast<Display*>(timer.user_data())->refresh_now();
}

}  // namespace ui

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/area.h"
#include "ui/display.h"
#include "ui/object.h"
#include "ui/runtime.h"

// A display over its own buffer, a hand-driven clock and a record of every
// flushed area.
class UiFixture : public ::testing::Test {
 public:
  explicit UiFixture(int32_t width = 120, int32_t height = 80)
      : runtime_([this] { return now_ms_; }),
        display_(runtime_.create_display(width, height)),
        pixels_(static_cast<size_t>(width) * height, 0) {
    display_.set_buffer(pixels_.data(), width, height);
    display_.set_user_data(this);
    flushed_.reserve(ui::Display::kMaxInvalidAreas);
    display_.set_flush_callback([](ui::Display& d, const ui::Area& a) {
      static_cast<UiFixture*>(d.user_data())->flushed_.push_back(a);
    });
  }

  uint32_t pixel(int32_t x, int32_t y) const {
    return pixels_[static_cast<size_t>(y) * display_.width() + x];
  }
  uint32_t alpha(int32_t x, int32_t y) const { return pixel(x, y) >> 24; }
  uint32_t rgb(int32_t x, int32_t y) const { return pixel(x, y) & 0xFFFFFF; }

  // A plain object, as the tiles and screens build theirs: no styles, not
  // clickable, not scrollable.
  ui::Object* plain(ui::Object& parent) {
    ui::Object* o = ui::Object::create(parent);
    o->remove_flag(ui::ObjectFlag::Clickable);
    o->remove_flag(ui::ObjectFlag::Scrollable);
    return o;
  }
  ui::Object* filled(ui::Object& parent, int32_t x, int32_t y, int32_t w, int32_t h,
                     ui::Color color) {
    ui::Object* o = plain(parent);
    o->set_pos(x, y);
    o->set_size(w, h);
    o->set_bg_color(color);
    o->set_bg_opa(ui::kOpaCover);
    return o;
  }

  // Lets a refresh period pass and runs the timer handler, as the owner's
  // loop does.
  uint32_t refresh() {
    flushed_.clear();
    advance(display_.refresh_timer().period());
    return runtime_.timer_handler();
  }

  void advance(uint32_t ms) { now_ms_ += ms; }

  uint32_t now_ms_ = 1000;
  ui::Runtime runtime_;
  ui::Display& display_;
  std::vector<uint32_t> pixels_;
  std::vector<ui::Area> flushed_;
};

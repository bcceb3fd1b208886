#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/area.h"
#include "ui/draw_context.h"

namespace ui {

class Object;
class Runtime;
class Timer;
struct Font;

// A display in direct mode: the toolkit draws straight into one caller-owned
// buffer of width x height 0xAARRGGBB words (straight alpha, rows top-down,
// no padding), which keeps its content between refreshes. A refresh redraws
// only the invalid areas and reports each of them to the flush callback.
// It holds two root objects: the bottom layer and, above it, the screen.
class Display {
 public:
  using FlushCallback = void (*)(Display& display, const Area& area);

  static constexpr uint32_t kDefaultRefreshPeriodMs = 33;
  static constexpr size_t kMaxInvalidAreas = 32;

  Display(Runtime& runtime, int32_t width, int32_t height);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Runtime& runtime() const { return runtime_; }

  // Sets the buffer and the resolution together; the whole display is
  // drawn anew at the next refresh. A null buffer stops drawing.
  void set_buffer(uint32_t* pixels, int32_t width, int32_t height);
  void set_resolution(int32_t width, int32_t height);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t* buffer() const { return pixels_; }
  Area area() const { return Area::from_size(0, 0, width_, height_); }

  void set_flush_callback(FlushCallback callback) { flush_ = callback; }
  // The timer that refreshes the display; it sleeps while nothing is invalid.
  Timer& refresh_timer() const { return *refresh_timer_; }

  // The font of text that sets none.
  void set_default_font(const Font* font);
  const Font* default_font() const { return default_font_; }

  Object& screen() const { return *screen_; }
  Object& bottom_layer() const { return *bottom_layer_; }

  void invalidate(const Area& area);
  void invalidate_all() { invalidate(area()); }
  // Computes positions and sizes now (a refresh does it too).
  void update_layout();
  // Lays out and redraws the invalid areas now.
  void refresh_now();

  void set_user_data(void* data) { user_data_ = data; }
  void* user_data() const { return user_data_; }

 private:
  friend class Object;

  static void on_refresh_timer(Timer& timer);
  void mark_layout_dirty();
  void wake();
  void join_invalid_areas();
  void draw_area(const Area& area);

  Runtime& runtime_;
  Timer* refresh_timer_;
  int32_t width_;
  int32_t height_;
  uint32_t* pixels_ = nullptr;
  FlushCallback flush_ = nullptr;
  const Font* default_font_;
  void* user_data_ = nullptr;
  std::unique_ptr<Object> bottom_layer_;
  std::unique_ptr<Object> screen_;
  LayerPool layers_;
  std::array<Area, kMaxInvalidAreas> invalid_{};
  size_t invalid_count_ = 0;
  bool layout_dirty_ = true;
  bool refreshing_ = false;
};

}  // namespace ui

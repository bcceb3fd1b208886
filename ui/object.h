#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/area.h"
#include "ui/color.h"
#include "ui/event.h"
#include "ui/length.h"
#include "ui/style.h"

namespace ui {

class DrawContext;
class Display;
class Runtime;
struct Font;

enum class ObjectFlag : uint32_t {
  Hidden = 1u << 0,
  Clickable = 1u << 1,
  Scrollable = 1u << 4,
  GestureBubble = 1u << 15,  // gestures go on to the parent
};

// The base object of the tree: a rectangle with local styles, flags,
// position, size and alignment, children and event callbacks. A new object
// has no styles (nothing is drawn), content size, and is clickable,
// scrollable and passes gestures to its parent. Objects belong to their
// parent; the screens belong to their display.
class Object {
 public:
  static Object* create(Object& parent);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // --- tree
  // Deletes the object and its children. Never call it on a screen.
  void destroy();
  // Deletes every child.
  void clean();
  Object* parent() const { return parent_; }
  size_t child_count() const { return children_.size(); }
  Object* child(size_t index) const;
  // Puts the object last among its siblings, so that it is drawn on top.
  void move_to_foreground();
  Display& display() const { return *display_; }
  Runtime& runtime() const;

  // --- flags and state
  void add_flag(ObjectFlag flag);
  void remove_flag(ObjectFlag flag);
  bool has_flag(ObjectFlag flag) const { return (flags_ & static_cast<uint32_t>(flag)) != 0; }
  // Neither the object nor any parent is hidden.
  bool is_visible() const;
  bool has_state(State state) const;

  // --- position and size (in pixels, relative to the parent's content area)
  void set_pos(int32_t x, int32_t y);
  void set_x(int32_t x) { set_pos(x, y_); }
  void set_y(int32_t y) { set_pos(x_, y); }
  void set_size(Length width, Length height);
  void set_width(Length width) { set_size(width, height_); }
  void set_height(Length height) { set_size(width_, height); }
  // Aligns to the parent's content area; the position becomes an offset.
  void align(Align where, int32_t x_offset = 0, int32_t y_offset = 0);
  void center() { align(Align::Center); }
  // Places the object once relative to another object's current area.
  void align_to(const Object& base, Align where, int32_t x_offset, int32_t y_offset);
  // Presses this many pixels outside the object still hit it.
  void set_ext_click_area(int32_t pixels);
  // The area as of the last layout, in display coordinates.
  const Area& coords() const { return coords_; }
  int32_t width() const { return coords_.width(); }
  int32_t height() const { return coords_.height(); }
  // Position relative to the parent's content area, as of the last layout.
  int32_t x() const;
  int32_t y() const;
  // Computes the positions and sizes of the whole display now.
  void update_layout();

  // --- layout styles
  void set_flex_flow(FlexFlow flow);
  void set_flex_align(FlexAlign main, FlexAlign cross);
  void set_padding(int32_t all);
  void set_padding(int32_t left, int32_t right, int32_t top, int32_t bottom);
  void set_pad_column(int32_t gap);
  void set_max_width(int32_t pixels);
  void set_translate_y(int32_t pixels);
  int32_t translate_y() const { return layout_.translate_y; }
  const LayoutStyle& layout_style() const { return layout_; }

  // --- local styles, for the default or the pressed state
  // Removes every local style, the layout ones (padding, flex, translation)
  // included.
  void clear_styles();
  void set_bg_color(Color color, State state = State::Default);
  void set_bg_opa(Opa opa, State state = State::Default);
  void set_border_color(Color color, State state = State::Default);
  void set_border_width(int32_t width, State state = State::Default);
  void set_radius(int32_t radius, State state = State::Default);
  void set_text_color(Color color, State state = State::Default);
  void set_text_font(const Font* font, State state = State::Default);
  void set_text_align(TextAlign align, State state = State::Default);
  void set_text_opa(Opa opa, State state = State::Default);
  void set_opa(Opa opa, State state = State::Default);

  // Style values for the current state; text values come from the parents
  // when the object has none of its own.
  Color bg_color() const;
  Opa bg_opa() const;
  Color border_color() const;
  int32_t border_width() const;
  int32_t radius() const;
  Color text_color() const;
  const Font* text_font() const;
  TextAlign text_align() const;
  Opa text_opa() const;
  Opa opa() const;

  // Fades the object in from transparent over duration_ms.
  void fade_in(uint32_t duration_ms, uint32_t delay_ms = 0);

  // --- drawing
  // Marks the visible part of the object for redrawing.
  void invalidate();
  // Marks part of the object for redrawing; the area is in display
  // coordinates and is cut to the object.
  void invalidate_area(const Area& area);
  // The same with an area relative to the object's top left corner.
  void invalidate_local_area(const Area& area);

  // --- events
  void add_event_callback(EventCallback callback, EventCode code, void* user_data);
  // Runs the callbacks registered for the code. False when a callback
  // deleted the object.
  bool send_event(EventCode code, InputDevice* input = nullptr);

  void set_user_data(void* data) { user_data_ = data; }
  void* user_data() const { return user_data_; }

 protected:
  struct Size {
    int32_t width = 0;
    int32_t height = 0;
  };

  explicit Object(Object& parent);
  explicit Object(Display& display);  // a screen or layer

  template <class T>
  static T* adopt(Object& parent, std::unique_ptr<T> child) {
    T* raw = child.get();
    parent.children_.push_back(std::move(child));
    raw->mark_layout_dirty();
    return raw;
  }

  // Objects with content of their own (text, pictures) report its size.
  // max_width limits the width of wrapped content.
  virtual bool has_self_size() const { return false; }
  virtual Size self_size(int32_t max_width) const;
  virtual void draw_content(DrawContext& ctx, const Area& clip, Opa opa) const;
  // After a move from `from` to the current coords: what must be redrawn,
  // both places, within clip.
  virtual void invalidate_move(const Area& from, const Area& clip);

  // The area inside border and padding.
  Area content_area() const;
  void mark_layout_dirty();
  void style_changed(bool affects_layout);

 private:
  friend class Display;
  friend class InputDevice;

  struct Callback {
    EventCallback callback;
    EventCode code;
    void* user_data;
  };

  const StyleValues* pick(StyleValues::Property p) const;
  StyleValues& values_for(State state) { return state == State::Pressed ? pressed_ : main_; }
  // The layout uses the default state's border, so a press moves nothing.
  int32_t layout_border() const { return main_.has(StyleValues::kBorderWidth) ? main_.border_width : 0; }
  int32_t frame_left() const { return layout_.pad_left + layout_border(); }
  int32_t frame_right() const { return layout_.pad_right + layout_border(); }
  int32_t frame_top() const { return layout_.pad_top + layout_border(); }
  int32_t frame_bottom() const { return layout_.pad_bottom + layout_border(); }

  void set_pressed(bool pressed);
  // Layout: measure gives the size inside a parent content area of the
  // given size, place puts the object and its children.
  Size measure(int32_t avail_width, int32_t avail_height) const;
  Size content_extent(int32_t avail_width, int32_t avail_height) const;
  void place(int32_t x, int32_t y, Size size, const Area& clip, bool visible);
  void place_children(const Area& clip, bool visible);
  static Point aligned_position(const Area& base, Align where, Size size, int32_t dx,
                                int32_t dy);
  Area visible_area() const;
  void draw(DrawContext& ctx, const Area& clip, Opa parent_opa) const;
  void draw_self(DrawContext& ctx, const Area& area, Opa opa) const;
  Object* hit(Point p);
  Area click_area() const { return coords_.grow(ext_click_); }

  Display* display_;
  Object* parent_;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<Callback> callbacks_;
  void* user_data_ = nullptr;
  uint32_t flags_;
  bool pressed_state_ = false;
  int32_t x_ = 0;
  int32_t y_ = 0;
  Length width_ = content_size();
  Length height_ = content_size();
  Align align_ = Align::Default;
  int32_t ext_click_ = 0;
  Area coords_;
  StyleValues main_;
  StyleValues pressed_;
  LayoutStyle layout_;
};

}  // namespace ui

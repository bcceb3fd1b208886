/*
 * Keeps a tree of rectangles, changes it, draws it and routes points and events into it. Setters
 * that affect geometry store a value and mark the display's layout dirty; coords_ changes when the
 * layout pass runs place, so x(), width() and the like lag behind until update_layout. Drawing and
 * hit testing walk the same child list in opposite directions, so what is drawn last is found
 * first. Ownership runs down the tree through unique_ptr, and a dying object reports to the
 * Runtime, which lets send_event notice that its target is gone.
 */
#include "ui/object.h"

#include <algorithm>

#include "ui/animation.h"
#include "ui/display.h"
#include "ui/draw_context.h"
#include "ui/input_device.h"
#include "ui/runtime.h"

namespace ui {
namespace {

constexpr uint32_t kNewObjectFlags = static_cast<uint32_t>(ObjectFlag::Clickable) |
                                     static_cast<uint32_t>(ObjectFlag::Scrollable) |
                                     static_cast<uint32_t>(ObjectFlag::GestureBubble);
constexpr uint32_t kRootFlags = static_cast<uint32_t>(ObjectFlag::Clickable);

}  // namespace

Object* Object::create(Object& parent) {
  return adopt(parent, std::unique_ptr<Object>(new Object(parent)));
}

Object::Object(Object& parent)
    : display_(parent.display_), parent_(&parent), flags_(kNewObjectFlags) {}

Object::Object(Display& display) : display_(&display), parent_(nullptr), flags_(kRootFlags) {}

Object::~Object() {
  // Without this clear the children would be destroyed after the body, when forget_object has
  // already run for their parent.
  children_.clear();
  display_->runtime().forget_object(this);
}

Runtime& Object::runtime() const { return display_->runtime(); }

// --- tree

void Object::destroy() {
  if (parent_ == nullptr) return;
  // The area must be marked while the object is still in the tree, because visible_area walks the
  // parents. The object is deleted when destroy returns, so callers must drop their pointers to
  // it.
  invalidate();
  mark_layout_dirty();
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const std::unique_ptr<Object>& c) { return c.get() == this; });
  if (it == siblings.end()) return;
  // Take it out of the list before it goes, so nothing sees it half deleted.
  std::unique_ptr<Object> self = std::move(*it);
  siblings.erase(it);
}

void Object::clean() {
  if (children_.empty()) return;
  invalidate();
  mark_layout_dirty();
  std::vector<std::unique_ptr<Object>> old;
  // After the swap children_ is already empty while the old children are being destroyed.
  old.swap(children_);
  old.clear();
}

Object* Object::child(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

void Object::move_to_foreground() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const std::unique_ptr<Object>& c) { return c.get() == this; });
  if (it == siblings.end() || it + 1 == siblings.end()) return;
  // Rotating by one keeps the order of the other siblings: moving A in A, B, C gives B, C, A. In a
  // row flow the list order is also the position, hence the layout mark below.
  std::rotate(it, it + 1, siblings.end());
  invalidate();
  mark_layout_dirty();
}

// --- flags and state

void Object::add_flag(ObjectFlag flag) {
  if (has_flag(flag)) return;
  // Hiding invalidates before the flag is set, because invalidate does nothing for a hidden
  // object. remove_flag invalidates after clearing the flag for the same reason.
  if (flag == ObjectFlag::Hidden) {
    invalidate();
    mark_layout_dirty();
  }
  flags_ |= static_cast<uint32_t>(flag);
}

void Object::remove_flag(ObjectFlag flag) {
  if (!has_flag(flag)) return;
  flags_ &= ~static_cast<uint32_t>(flag);
  if (flag == ObjectFlag::Hidden) {
    invalidate();
    mark_layout_dirty();
  }
}

bool Object::is_visible() const {
  for (const Object* o = this; o != nullptr; o = o->parent_)
    if (o->has_flag(ObjectFlag::Hidden)) return false;
  return true;
}

bool Object::has_state(State state) const {
  return state == State::Pressed ? pressed_state_ : !pressed_state_;
}

void Object::set_pressed(bool pressed) {
  if (pressed_state_ == pressed) return;
  pressed_state_ = pressed;
  // Without pressed styles both states look the same, so no redraw is needed.
  if (pressed_.set != 0) invalidate();
}

// --- position and size

void Object::set_pos(int32_t x, int32_t y) {
  if (x_ == x && y_ == y) return;
  x_ = x;
  y_ = y;
  // No redraw is marked here; place compares the old and new coords during layout and invalidates
  // both areas.
  mark_layout_dirty();
}

void Object::set_size(Length width, Length height) {
  if (width_ == width && height_ == height) return;
  width_ = width;
  height_ = height;
  mark_layout_dirty();
}

void Object::align(Align where, int32_t x_offset, int32_t y_offset) {
  align_ = where;
  set_pos(x_offset, y_offset);
  // set_pos returns early when the offsets are unchanged, so a change of align_ alone needs its
  // own mark.
  mark_layout_dirty();
}

void Object::align_to(const Object& base, Align where, int32_t x_offset, int32_t y_offset) {
  if (parent_ == nullptr) return;
  // Both areas must be current before they are read. The result is in display coordinates, so the
  // parent's content origin is subtracted: p.x 120 with content.x1 20 stores x_ 100. It is a
  // one-time placement, and later moves of base are not followed.
  update_layout();
  const Size size{width(), height()};
  const Point p = aligned_position(base.coords_, where, size, x_offset, y_offset);
  const Area content = parent_->content_area();
  align_ = Align::Default;
  set_pos(p.x - content.x1, p.y - content.y1);
}

void Object::set_ext_click_area(int32_t pixels) { ext_click_ = std::max(pixels, 0); }

int32_t Object::x() const {
  if (parent_ == nullptr) return coords_.x1;
  return coords_.x1 - parent_->content_area().x1;
}

int32_t Object::y() const {
  if (parent_ == nullptr) return coords_.y1;
  // place adds translate_y to the coords, so it is taken off again to give the untranslated
  // position.
  return coords_.y1 - layout_.translate_y - parent_->content_area().y1;
}

void Object::update_layout() { display_->update_layout(); }

void Object::mark_layout_dirty() { display_->mark_layout_dirty(); }

// --- layout styles

void Object::set_flex_flow(FlexFlow flow) {
  layout_.flex_flow = flow;
  mark_layout_dirty();
}

void Object::set_flex_align(FlexAlign main, FlexAlign cross) {
  layout_.flex_main = main;
  layout_.flex_cross = cross;
  mark_layout_dirty();
}

void Object::set_padding(int32_t all) { set_padding(all, all, all, all); }

void Object::set_padding(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  layout_.pad_left = left;
  layout_.pad_right = right;
  layout_.pad_top = top;
  layout_.pad_bottom = bottom;
  // Padding can shift the content while coords_ stay the same, a case place does not invalidate,
  // so the redraw is marked here as well.
  style_changed(true);
}

void Object::set_pad_column(int32_t gap) {
  layout_.pad_column = gap;
  mark_layout_dirty();
}

void Object::set_max_width(int32_t pixels) {
  // Zero means no limit, since measure applies max_width only when it is positive.
  layout_.max_width = std::max(pixels, 0);
  mark_layout_dirty();
}

void Object::set_translate_y(int32_t pixels) {
  if (layout_.translate_y == pixels) return;
  layout_.translate_y = pixels;
  mark_layout_dirty();
}

// --- drawing

Area Object::content_area() const {
  return {coords_.x1 + frame_left(), coords_.y1 + frame_top(), coords_.x2 - frame_right(),
          coords_.y2 - frame_bottom()};
}

Area Object::visible_area() const {
  Area area = coords_;
  // The cut is at each ancestor's full coords_, not its content area, so a child may show over its
  // parent's padding.
  for (const Object* o = parent_; o != nullptr; o = o->parent_) area = area.intersect(o->coords_);
  return area;
}

void Object::invalidate() {
  if (!is_visible()) return;
  display_->invalidate(visible_area());
}

void Object::invalidate_area(const Area& area) {
  if (!is_visible()) return;
  display_->invalidate(area.intersect(visible_area()));
}

void Object::invalidate_local_area(const Area& area) {
  invalidate_area(area.moved(coords_.x1, coords_.y1));
}

void Object::fade_in(uint32_t duration_ms, uint32_t delay_ms) {
  Animation fade;
  fade.target = this;
  fade.setter = &animate_opa;
  fade.from = kOpaTransparent;
  fade.to = kOpaCover;
  fade.duration_ms = duration_ms;
  fade.delay_ms = delay_ms;
  runtime().start_animation(fade);
}

void Object::draw_content(DrawContext&, const Area&, Opa) const {}

void Object::invalidate_move(const Area& from, const Area& clip) {
  display_->invalidate(from.intersect(clip));
  display_->invalidate(coords_.intersect(clip));
}

Object::Size Object::self_size(int32_t) const { return {}; }

void Object::draw(DrawContext& ctx, const Area& clip, Opa parent_opa) const {
  if (has_flag(ObjectFlag::Hidden)) return;
  const Area area = coords_.intersect(clip);
  if (area.empty()) return;
  // Opacity multiplies down the tree, so a result of 0 lets the whole subtree be skipped.
  const Opa opa = opa_mix(parent_opa, this->opa());
  if (opa == 0) return;
  // A translucent group is drawn whole first, so that its overlapping parts
  // do not show through each other.
  DrawContext layer(nullptr, 0, 0);
  // Inside the layer everything is drawn at full cover, and opa is applied once by blend_layer. If
  // push_layer fails, drawing falls through to the direct path with opa applied to each part.
  if (opa < kOpaCover && !children_.empty() && ctx.push_layer(area, layer)) {
    draw_self(layer, area, kOpaCover);
    ctx.blend_layer(layer, area, opa);
    return;
  }
  draw_self(ctx, area, opa);
}

void Object::draw_self(DrawContext& ctx, const Area& area, Opa opa) const {
  const int32_t r = radius();
  const Opa bg = opa_mix(bg_opa(), opa);
  // Back to front: background, border, own content, then children, so later siblings cover earlier
  // ones.
  if (bg != 0) ctx.fill(coords_, r, bg_color(), bg, area);
  const int32_t border = border_width();
  if (border > 0) ctx.border(coords_, r, border, border_color(), opa, area);
  draw_content(ctx, area, opa);
  for (const auto& child : children_) child->draw(ctx, area, opa);
}

// --- events

void Object::add_event_callback(EventCallback callback, EventCode code, void* user_data) {
  if (callback == nullptr) return;
  callbacks_.push_back({callback, code, user_data});
}

bool Object::send_event(EventCode code, InputDevice* input) {
  Runtime& rt = runtime();
  // The frame lives on the stack and is linked into the Runtime, where forget_object sets deleted
  // if the target dies during a callback. Nested send_event calls chain through outer, and rt is a
  // local because this may be gone by the end.
  Runtime::EventFrame frame{this, false, rt.event_frames_};
  rt.event_frames_ = &frame;
  Event event(code, *this, input);
  // Callbacks may add callbacks; walk by index and stop if we are deleted.
  for (size_t i = 0; i < callbacks_.size(); ++i) {
    // A copy, because a callback that adds another can reallocate callbacks_.
    const Callback cb = callbacks_[i];
    if (cb.code != code && cb.code != EventCode::All) continue;
    event.user_data_ = cb.user_data;
    cb.callback(event);
    if (frame.deleted) break;
  }
  rt.event_frames_ = frame.outer;
  return !frame.deleted;
}

// --- hit test

Object* Object::hit(Point p) {
  if (has_flag(ObjectFlag::Hidden)) return nullptr;
  const bool on_area = coords_.contains(p);
  // Children are searched only for points inside coords_, so a child's extended click area does
  // not reach beyond its parent. The object's own click area, tested last, may.
  if (on_area) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
      if (Object* found = (*it)->hit(p)) return found;
  }
  if (has_flag(ObjectFlag::Clickable) && click_area().contains(p)) return this;
  return nullptr;
}

}  // namespace ui

/*
 * Turns pointer reads into events for the object under the press. read() compares the new button
 * state with the last one and goes to press, hold or release. pressed_ carries the target between
 * reads and can become null during a callback, through reset() or forget(). hold also looks for
 * swipes.
 */
#include "ui/input_device.h"

#include <cstdlib>

#include "ui/display.h"
#include "ui/object.h"
#include "ui/runtime.h"

namespace ui {

InputDevice::InputDevice(Display& display) : display_(display) {}

void InputDevice::read() {
  if (read_ == nullptr) return;
  // Preset to the last point and not pressed, so a callback that changes nothing counts as a
  // release.
  PointerData data{point_, false};
  read_(*this, data);
  Runtime& rt = display_.runtime();
  // Kept so that a read() made from inside another device's callback puts the outer device back.
  InputDevice* outer = rt.active_input_;
  rt.active_input_ = this;
  const uint32_t now = rt.now();
  point_ = data.point;
  if (!data.pressed) {
    release(data.point, now);
  } else if (!wait_release_) {
    if (was_pressed_) hold(data.point, now);
    else press(data.point, now);
  }
  // Set after the handlers, since detect_gesture measures its step from the previous point.
  last_point_ = data.point;
  rt.active_input_ = outer;
}

void InputDevice::reset() {
  if (pressed_ != nullptr) pressed_->set_pressed(false);
  pressed_ = nullptr;
  was_pressed_ = false;
  long_sent_ = false;
  gesture_sent_ = false;
  gesture_sum_ = {};
  wait_release_ = true;
}

void InputDevice::press(Point p, uint32_t now) {
  was_pressed_ = true;
  press_ms_ = now;
  long_sent_ = false;
  gesture_sent_ = false;
  gesture_sum_ = {};
  gesture_dir_ = Direction::None;
  // The hit test needs current positions, so the layout is brought up to date first.
  display_.update_layout();
  pressed_ = display_.screen().hit(p);
  if (pressed_ == nullptr) pressed_ = display_.bottom_layer().hit(p);
  if (pressed_ == nullptr) return;
  pressed_->set_pressed(true);
  send(pressed_, EventCode::Pressed);
}

void InputDevice::hold(Point p, uint32_t now) {
  if (pressed_ == nullptr) return;
  detect_gesture(p);
  // The gesture's callback may have cleared pressed_.
  if (pressed_ == nullptr) return;
  if (!long_sent_) {
    // Unsigned subtraction stays right when the millisecond counter wraps.
    if (now - press_ms_ < kLongPressMs) return;
    long_sent_ = true;
    repeat_ms_ = now;
    send(pressed_, EventCode::LongPressed);
    return;
  }
  if (now - repeat_ms_ < kLongPressRepeatMs) return;
  repeat_ms_ = now;
  send(pressed_, EventCode::LongPressedRepeat);
}

void InputDevice::release(Point p, uint32_t now) {
  wait_release_ = false;
  const bool was = was_pressed_;
  was_pressed_ = false;
  Object* target = pressed_;
  if (!was || target == nullptr) return;
  target->set_pressed(false);
  // A false result ends the release before target is used again.
  if (!send(target, EventCode::Released)) return;
  // With sparse reads the long-press time may pass unseen; a held press is
  // still a long press, never a click.
  if (!long_sent_ && now - press_ms_ >= kLongPressMs) {
    long_sent_ = true;
    send(target, EventCode::LongPressed);
  } else if (!long_sent_ && target->is_visible() && target->click_area().contains(p)) {
    send(target, EventCode::ShortClicked);
  }
  pressed_ = nullptr;
}

void InputDevice::detect_gesture(Point p) {
  if (gesture_sent_) return;
  const Point step{p.x - last_point_.x, p.y - last_point_.y};
  if (std::abs(step.x) < kGestureMinStepPx && std::abs(step.y) < kGestureMinStepPx) {
    // A slow drag is no swipe.
    gesture_sum_ = {};
    return;
  }
  gesture_sum_.x += step.x;
  gesture_sum_.y += step.y;
  // The sum has to exceed the limit: 50 pixels are not enough, 51 are. Equal sums on both axes
  // count as vertical.
  if (std::abs(gesture_sum_.x) <= kGestureLimitPx && std::abs(gesture_sum_.y) <= kGestureLimitPx)
    return;
  gesture_sent_ = true;
  if (std::abs(gesture_sum_.x) > std::abs(gesture_sum_.y))
    gesture_dir_ = gesture_sum_.x > 0 ? Direction::Right : Direction::Left;
  else
    gesture_dir_ = gesture_sum_.y > 0 ? Direction::Bottom : Direction::Top;
  Object* target = pressed_;
  while (target->has_flag(ObjectFlag::GestureBubble) && target->parent() != nullptr)
    target = target->parent();
  send(target, EventCode::Gesture);
}

bool InputDevice::send(Object* target, EventCode code) {
  if (target == nullptr) return false;
  return target->send_event(code, this);
}

void InputDevice::forget(const Object* object) {
  if (pressed_ == object) pressed_ = nullptr;
}

}  // namespace ui

#pragma once

#include <cstdint>

#include "ui/area.h"
#include "ui/event.h"

namespace ui {

class Display;
class Object;

// What a pointer reports at one read.
struct PointerData {
  Point point;
  bool pressed = false;
};

// A pointer in event mode: it is read only when the owner calls read(),
// typically on every mouse press and release and on every tick while the
// button is held. From the reads it sends the pressed object Pressed,
// Released, ShortClicked (released on the object before the long-press
// time), LongPressed (held for kLongPressMs), LongPressedRepeat (then every
// kLongPressRepeatMs) and Gesture (moved kGestureLimitPx in one direction;
// the event goes to the first parent without the gesture-bubble flag).
class InputDevice {
 public:
  using ReadCallback = void (*)(InputDevice& input, PointerData& data);

  static constexpr uint32_t kLongPressMs = 400;
  static constexpr uint32_t kLongPressRepeatMs = 100;
  static constexpr int32_t kGestureLimitPx = 50;
  static constexpr int32_t kGestureMinStepPx = 3;

  explicit InputDevice(Display& display);
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  Display& display() const { return display_; }
  void set_read_callback(ReadCallback callback) { read_ = callback; }
  void set_user_data(void* data) { user_data_ = data; }
  void* user_data() const { return user_data_; }

  // Reads the pointer once and sends the events that follow from it.
  void read();
  // Forgets the current press without any further event: it never becomes a
  // click, and a button still held is ignored until it is released.
  void reset();

  // The point of the last read.
  Point point() const { return point_; }
  // The direction of the gesture of the current or last press.
  Direction gesture_direction() const { return gesture_dir_; }
  // Whether the button was down at the last read.
  bool pressed() const { return was_pressed_; }
  // The object the current press started on, else null.
  Object* pressed_object() const { return pressed_; }

 private:
  friend class Runtime;

  void press(Point p, uint32_t now);
  void hold(Point p, uint32_t now);
  void release(Point p, uint32_t now);
  void detect_gesture(Point p);
  bool send(Object* target, EventCode code);
  void forget(const Object* object);

  Display& display_;
  ReadCallback read_ = nullptr;
  void* user_data_ = nullptr;
  Point point_;
  Point last_point_;
  bool was_pressed_ = false;
  bool wait_release_ = false;
  Object* pressed_ = nullptr;
  uint32_t press_ms_ = 0;
  uint32_t repeat_ms_ = 0;
  bool long_sent_ = false;
  bool gesture_sent_ = false;
  Point gesture_sum_;
  Direction gesture_dir_ = Direction::None;
};

}  // namespace ui

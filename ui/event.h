#pragma once

#include <cstdint>

namespace ui {

class InputDevice;
class Object;

enum class EventCode : uint8_t {
  All,  // only for registering: the callback sees every event
  Pressed,
  Released,
  ShortClicked,
  LongPressed,
  LongPressedRepeat,
  Gesture,
};

enum class Direction : uint8_t { None, Left, Right, Top, Bottom };

class Event {
 public:
  Event(EventCode code, Object& target, InputDevice* input)
      : code_(code), target_(&target), input_(input) {}

  EventCode code() const { return code_; }
  // The object the event was sent to.
  Object& target() const { return *target_; }
  // The user data given with the callback that is running.
  void* user_data() const { return user_data_; }
  // The pointer that caused the event; null for events sent by code.
  InputDevice* input_device() const { return input_; }

 private:
  friend class Object;
  EventCode code_;
  Object* target_;
  InputDevice* input_;
  void* user_data_ = nullptr;
};

using EventCallback = void (*)(Event& event);

}  // namespace ui

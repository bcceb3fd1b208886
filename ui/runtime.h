#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/animation.h"
#include "ui/timer.h"

namespace ui {

class Display;
class InputDevice;
class Object;

// The toolkit's state: displays, input devices, timers and animations, and
// the millisecond clock they all read. Everything runs on the caller's
// thread; nothing here starts a thread or waits.
class Runtime {
 public:
  using TickSource = std::function<uint32_t()>;

  static constexpr uint32_t kNoTimerReady = 0xFFFFFFFF;
  static constexpr uint32_t kDefaultAnimationPeriodMs = 12;

  explicit Runtime(TickSource tick);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  uint32_t now() const { return tick_(); }

  // Displays and input devices live as long as the Runtime.
  Display& create_display(int32_t width, int32_t height);
  InputDevice& create_input_device(Display& display);

  Timer* create_timer(Timer::Callback callback, uint32_t period_ms, void* user_data);
  void delete_timer(Timer* timer);

  // Runs every due timer (display refreshes, animations, the caller's own)
  // and gives the milliseconds until the next one is due, or kNoTimerReady
  // when no timer runs.
  uint32_t timer_handler();

  // Lays out and redraws every display at once.
  void refresh_now();

  void start_animation(const Animation& animation);
  bool stop_animations(const Object* target);
  size_t animation_count() const { return animations_.size(); }

  // The input device whose read is running, else null.
  InputDevice* active_input_device() const { return active_input_; }

 private:
  friend class Object;
  friend class InputDevice;

  struct EventFrame {
    const Object* target;
    bool deleted;
    EventFrame* outer;
  };

  static void run_animations(Timer& timer);
  uint32_t run_due_timers();
  uint32_t time_until_next() const;
  void forget_object(const Object* object);

  TickSource tick_;
  std::vector<std::unique_ptr<Timer>> timers_;
  Animations animations_;
  Timer* animation_timer_ = nullptr;
  std::vector<std::unique_ptr<Display>> displays_;
  std::vector<std::unique_ptr<InputDevice>> inputs_;
  InputDevice* active_input_ = nullptr;
  EventFrame* event_frames_ = nullptr;
  bool in_handler_ = false;
  bool timers_deleted_ = false;
};

}  // namespace ui

#pragma once

#include <cstdint>

namespace ui {

class Runtime;

// A periodic callback run by Runtime::timer_handler. Timers belong to their
// Runtime: create them with Runtime::create_timer, end them with
// Runtime::delete_timer.
class Timer {
 public:
  using Callback = void (*)(Timer& timer);

  Timer(Runtime& runtime, Callback callback, uint32_t period_ms, void* user_data);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  uint32_t period() const { return period_ms_; }
  void set_period(uint32_t period_ms) { period_ms_ = period_ms; }
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool paused() const { return paused_; }
  // Runs at the next handler call, whatever the period says.
  void make_ready();
  // Starts the period anew from now.
  void reset();
  void* user_data() const { return user_data_; }
  void set_user_data(void* user_data) { user_data_ = user_data; }

 private:
  friend class Runtime;

  Runtime& runtime_;
  Callback callback_;
  void* user_data_;
  uint32_t period_ms_;
  uint32_t last_run_ms_;
  bool paused_ = false;
  bool deleted_ = false;
};

}  // namespace ui

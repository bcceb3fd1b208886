#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// How long the user has not touched mouse or keyboard, from the X server's
// screen-saver extension.
namespace tavik {

// False when that is unknown: not on X11, or the server lacks the extension.
bool user_idle_ms(uint32_t& idle_ms);

// Tells of the user's next input (keys, buttons, pointer), from an alarm on
// the X server's idle-time counter (no polling): after `arm`, `on_input` is
// called once, at the next input, and the server sends nothing more until
// the next `arm`. Main thread only.
class NextInputWatch {
 public:
  NextInputWatch();
  ~NextInputWatch();
  NextInputWatch(const NextInputWatch&) = delete;
  NextInputWatch& operator=(const NextInputWatch&) = delete;

  // False off X11 or without the server's idle-time counter: the caller
  // asks for itself then.
  bool arm(std::function<void()> on_input);
  void disarm();
  bool armed() const;

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
  bool unavailable_ = false;
};

}  // namespace tavik

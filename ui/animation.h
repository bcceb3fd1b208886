#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

class Object;

enum class AnimationPath : uint8_t { Linear, EaseOut };

// Applies an animated value to the target object.
using AnimationSetter = void (*)(Object& target, int32_t value);

// One value moving from `from` to `to` over duration_ms after delay_ms.
// The start value applies at once when the animation starts.
struct Animation {
  Object* target = nullptr;
  AnimationSetter setter = nullptr;
  int32_t from = 0;
  int32_t to = 0;
  uint32_t duration_ms = 0;
  uint32_t delay_ms = 0;
  AnimationPath path = AnimationPath::Linear;

  // The value elapsed_ms after the start (delay included).
  int32_t value_at(uint32_t elapsed_ms) const;
};

// Ready-made setters.
void animate_translate_y(Object& target, int32_t value);
void animate_opa(Object& target, int32_t value);

// The running animations of a Runtime.
class Animations {
 public:
  Animations();

  // Replaces a running animation of the same target and setter.
  void start(const Animation& animation, uint32_t now_ms);
  // Ends every animation of the target where it is; true when one ran.
  bool stop(const Object* target);
  // Advances every animation; finished ones apply their end value and end.
  void step(uint32_t now_ms);
  bool empty() const { return running_.empty(); }
  size_t size() const { return running_.size(); }

 private:
  struct Running {
    Animation animation;
    uint32_t start_ms;
  };
  std::vector<Running> running_;
};

}  // namespace ui

#pragma once

#include <cstdint>

namespace vormelind {

// The steps of one App tick, in the order they run.
enum class TickStep : uint8_t {
  Clock, Weather, Timer, HomeAssistant, Calendar, Music, Ears, Voice, Assistant,
  Journal, Sleep, Mood, Character, Adult, Dream, Brightness, View, Widgets, Bubble,
  Overlay
};
inline constexpr int kTickStepCount = 20;

const char* tick_step_name(TickStep step);

// Told of every tick step just before it runs; diagnostics and tests use it
// to see what the tick does without reaching into the services.
class TickObserver {
 public:
  virtual ~TickObserver() = default;
  virtual void step(TickStep step) = 0;
};

}  // namespace vormelind

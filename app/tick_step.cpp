/*
 * Names a tick step from a table that must follow the order of TickStep; a value outside the
 * enum's range gives "none".
 */
#include "app/tick_step.h"

namespace vormelind {

const char* tick_step_name(TickStep step) {
  static constexpr const char* kNames[kTickStepCount] = {
      "clock", "weather", "timer", "home_assistant", "calendar", "music", "ears",
      "voice", "assistant", "journal", "sleep", "mood", "character", "adult", "dream",
      "brightness", "view", "widgets", "bubble", "overlay"};
  const auto index = static_cast<uint8_t>(step);
  return index < kTickStepCount ? kNames[index] : "none";
}

}  // namespace vormelind

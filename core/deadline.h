#pragma once

#include <cstdint>

namespace vormelind {

inline constexpr uint32_t kSecondMs = 1000;
inline constexpr uint32_t kMinuteMs = 60000;

// True once `now_ms` has reached `deadline_ms`. The signed difference keeps
// the answer right across the wrap of the millisecond clock, for deadlines
// less than about 24 days away.
constexpr bool deadline_reached(uint32_t now_ms, uint32_t deadline_ms) {
  return static_cast<int32_t>(now_ms - deadline_ms) >= 0;
}

// As deadline_reached, for a due planned at most `longest_ms` ahead and
// re-planned each time it is reached: one that reads as further ahead was
// left unread for 2^31 ms (its owner not stepped all that time) and is long
// reached.
constexpr bool due_reached(uint32_t now_ms, uint32_t due_ms, uint32_t longest_ms) {
  return deadline_reached(now_ms, due_ms) || due_ms - now_ms > longest_ms;
}

// The time from `since_ms` to `now_ms`; 0 while `since_ms` lies ahead.
constexpr uint32_t elapsed_since(uint32_t now_ms, uint32_t since_ms) {
  const auto elapsed = static_cast<int32_t>(now_ms - since_ms);
  return elapsed < 0 ? 0 : static_cast<uint32_t>(elapsed);
}

// The time from `now_ms` until `deadline_ms`; 0 once it has been reached.
constexpr uint32_t time_until(uint32_t now_ms, uint32_t deadline_ms) {
  return elapsed_since(deadline_ms, now_ms);
}

}  // namespace vormelind

#pragma once

#include <cstdint>

// What a coding session is doing and which of it the ghost shows.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class ClaudeActivity : uint8_t {
  Thinking, Reading, Writing, Running, Building, LongBuild, Testing,
  TestsPassed, TestsFailed, Subagent, Merged, Drink
};
// Values are bit numbers of the "show" mask; all seven shown by default.
enum class ShownActivity : uint8_t {
  Reading, Writing, Running, Building, Testing, Subagent, Merged
};
inline constexpr uint32_t kShownActivityCount = 7;
inline constexpr uint32_t kShownActivityAll = (1u << kShownActivityCount) - 1;
enum class SessionActivity : uint8_t {
  Idle, Thinking, Reading, Writing, Running, Building, Testing, Subagent
};
enum class ClaudeSignal : uint8_t {
  None, WaitingStarted, Done, TestsPassed, TestsFailed, BuildFailed, Merged, LongBuild
};

// Never null; a value outside the enumeration gives its fallback word.
const char* claude_activity_name(uint32_t index);
const char* shown_activity_name(uint32_t index);
const char* session_activity_name(SessionActivity v);
const char* claude_signal_name(ClaudeSignal v);

}  // namespace vormelind

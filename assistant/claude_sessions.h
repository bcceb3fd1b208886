#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/event_queue.h"
#include "core/claude_words.h"

// The coding assistant's working sessions as its hooks report them, the
// signals the character reacts to, the user's work streak and the drink
// reminder. Ages are unsigned differences of the 32-bit millisecond clock.
namespace vormelind {

// The kind of a hook event; the numbers are fixed.
enum class ClaudeHookType : uint8_t {
  Waiting, Done, Clear, End, Thinking, Reading, Writing, Running, Building, Testing, Subagent,
  Merged
};
const char* claude_hook_type_name(ClaudeHookType type);
// Exact, case-sensitive; false leaves *out untouched.
bool parse_claude_hook_type(std::string_view word, ClaudeHookType* out);

enum class HookResult : uint8_t { None, Passed, Failed };

struct ClaudeEvent {
  ClaudeHookType type = ClaudeHookType::Thinking;
  std::string session;  // empty when the hook sent none
  std::string project;
  std::string message;
  HookResult result = HookResult::None;
};

struct ClaudeSession {
  std::string session;  // the key, compared byte for byte
  std::string project;  // the last non-empty one reported
  std::string message;  // of the last wait
  SessionActivity activity = SessionActivity::Idle;
  bool waiting = false;
  bool long_build_told = false;  // for the current building activity
  uint32_t activity_start = 0;
  uint32_t last_seen = 0;
};

struct ClaudeSummary {
  uint32_t count = 0;
  int32_t waiting_count = 0;
  int32_t first_waiting = -1;
  int32_t active = -1;  // the session whose activity is shown
  SessionActivity activity = SessionActivity::Idle;
  bool long_build = false;
};

class ClaudeSessions {
 public:
  static constexpr size_t kMaxSessions = 8;
  static constexpr int kSignalSlots = 6;

  void on_event(const ClaudeEvent& event, uint32_t now_ms);
  int32_t find(std::string_view id) const;
  // The session's index, added first when absent (evicting one when full).
  int32_t upsert(std::string_view id, uint32_t now_ms);
  void set_activity(ClaudeSession& session, SessionActivity activity, uint32_t now_ms);
  void expire(uint32_t now_ms);
  void clear();

  void push_event(ClaudeSignal signal);  // a seventh drops the oldest
  ClaudeSignal pop_event();              // None when empty
  int event_count() const { return events_.size(); }

  void note_activity(uint32_t now_ms);
  uint32_t streak_ms(uint32_t now_ms) const;
  bool drink_due(uint32_t now_ms, uint32_t after_ms) const;
  void note_drink(uint32_t now_ms);

  ClaudeSummary summary(uint32_t now_ms) const;

  std::vector<ClaudeSession> sessions;  // in order of first appearance
  uint32_t version = 1;
  bool streak_active = false;
  uint32_t streak_start = 0;
  uint32_t last_activity = 0;
  bool drink_given = false;
  uint32_t last_drink = 0;
  uint32_t user_turns = 0;  // events at which the user answered or prompted

 private:
  void apply(ClaudeSession& session, const ClaudeEvent& event, uint32_t now_ms);
  void remove(size_t index);

  EventQueue<ClaudeSignal, kSignalSlots, WhenFull::DropOldest> events_;
};

}  // namespace vormelind

/*
 * Follows sessions through their hook events and the silence between them. on_event finds or adds
 * the session and apply changes its state; expire has to be called regularly, as removal after
 * silence, the fall to idle and the long-build signal happen there. Signals wait in a queue until
 * pop_event takes them. The work streak and the drink reminder are shared by all sessions. Ages
 * are unsigned differences in milliseconds, so they stay right when the counter wraps.
 */
#include "assistant/claude_sessions.h"

#include <algorithm>

namespace vormelind {
namespace {

// The position is the enum value in both directions, so the words and ClaudeHookType must be kept
// in the same order.
constexpr const char* kHookTypeWords[] = {
    "waiting", "done",    "clear",   "end",      "thinking", "reading",
    "writing", "running", "building", "testing", "subagent", "merged"};

// A session removed after this much silence; a waiting one after the longer time.
constexpr uint32_t kSilentRemoveMs = 1199999;
// The limits in this block are tested with ">", so each takes effect one millisecond later, at a
// round time: 10799999 from 10800000 ms, which is three hours.
constexpr uint32_t kWaitingRemoveMs = 10799999;
// Thinking, reading, writing and running fall back to idle after this silence.
constexpr uint32_t kFallIdleMs = 179999;
constexpr uint32_t kLongBuildMs = 44999;
// A gap longer than this ends the work streak.
constexpr uint32_t kStreakGapMs = 899999;
constexpr uint32_t kDrinkRepeatMs = 2699999;

bool is_work_type(ClaudeHookType type) {
  return type >= ClaudeHookType::Thinking && type <= ClaudeHookType::Subagent;
}

// Thinking..Subagent map onto the activities in the same order.
SessionActivity activity_of(ClaudeHookType type) {
  // Only for types that pass is_work_type. In the word table Thinking is 4 and Building 8, which
  // gives the activities 1 and 5.
  return static_cast<SessionActivity>(static_cast<int>(type) -
                                      static_cast<int>(ClaudeHookType::Thinking) + 1);
}

// Building, Testing and Subagent are left out: they keep their activity through silence until an
// event changes it or the session is removed.
bool falls_idle(SessionActivity activity) {
  return activity == SessionActivity::Thinking || activity == SessionActivity::Reading ||
         activity == SessionActivity::Writing || activity == SessionActivity::Running;
}

ClaudeSignal signal_of_result(ClaudeHookType type, HookResult result) {
  const bool testing = type == ClaudeHookType::Testing;
  switch (result) {
    case HookResult::Failed: return testing ? ClaudeSignal::TestsFailed : ClaudeSignal::BuildFailed;
    case HookResult::Passed: return testing ? ClaudeSignal::TestsPassed : ClaudeSignal::None;
    default: return ClaudeSignal::None;
  }
}

}  // namespace

const char* claude_hook_type_name(ClaudeHookType type) {
  const auto index = static_cast<size_t>(type);
  return index < std::size(kHookTypeWords) ? kHookTypeWords[index] : "";
}

bool parse_claude_hook_type(std::string_view word, ClaudeHookType* out) {
  for (size_t i = 0; i < std::size(kHookTypeWords); ++i) {
    if (word == kHookTypeWords[i]) {
      if (out != nullptr) *out = static_cast<ClaudeHookType>(i);
      return true;
    }
  }
  return false;
}

void ClaudeSessions::on_event(const ClaudeEvent& event, uint32_t now_ms) {
  // Handled before upsert, so the end of an unknown session adds no entry and pushes no other one
  // out of a full list.
  if (event.type == ClaudeHookType::End) {
    const int32_t index = find(event.session);
    if (index < 0) return;
    remove(static_cast<size_t>(index));
    return;
  }
  // The reference holds only while the list neither grows nor shrinks, so upsert comes first and
  // apply must not add or remove sessions.
  ClaudeSession& session = sessions[static_cast<size_t>(upsert(event.session, now_ms))];
  session.last_seen = now_ms;
  if (!event.project.empty()) session.project = event.project;
  apply(session, event, now_ms);
  ++version;
}

void ClaudeSessions::apply(ClaudeSession& session, const ClaudeEvent& event, uint32_t now_ms) {
  // Read before the flag is cleared: it keeps repeated waiting events from signalling again and
  // lets the first work after a wait count as a user turn.
  const bool was_waiting = session.waiting;
  if (event.type == ClaudeHookType::Waiting) {
    session.waiting = true;
    session.message = event.message;
    if (!was_waiting) push_event(ClaudeSignal::WaitingStarted);
    return;
  }
  session.waiting = false;
  if (event.type != ClaudeHookType::Merged) session.message.clear();

  if (event.type == ClaudeHookType::Done) {
    set_activity(session, SessionActivity::Idle, now_ms);
    push_event(ClaudeSignal::Done);
  } else if (event.type == ClaudeHookType::Clear) {
    // Without a session id the hook could not tell whose prompt it was.
    if (event.session.empty()) return;
    set_activity(session, SessionActivity::Thinking, now_ms);
    note_activity(now_ms);
    // Clear has also ended the wait, so waiting, clear, reading counts one turn, just as waiting,
    // reading does.
    ++user_turns;
  } else if (event.type == ClaudeHookType::Merged) {
    set_activity(session, SessionActivity::Thinking, now_ms);
    note_activity(now_ms);
    push_event(ClaudeSignal::Merged);
  } else if (is_work_type(event.type)) {
    // A reported result means the step is over and the assistant thinks again.
    const bool has_result = event.result != HookResult::None;
    set_activity(session, has_result ? SessionActivity::Thinking : activity_of(event.type), now_ms);
    note_activity(now_ms);
    if (was_waiting) ++user_turns;
    const ClaudeSignal signal = signal_of_result(event.type, event.result);
    if (signal != ClaudeSignal::None) push_event(signal);
  }
}

// An empty id is compared like any other, so events without a session share one entry.
int32_t ClaudeSessions::find(std::string_view id) const {
  for (size_t i = 0; i < sessions.size(); ++i) {
    if (sessions[i].session == id) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t ClaudeSessions::upsert(std::string_view id, uint32_t now_ms) {
  if (const int32_t index = find(id); index >= 0) return index;
  if (sessions.size() >= kMaxSessions) {
    // The longest-silent session that does not wait for the user makes room;
    // only when all wait does a waiting one go.
    const bool all_waiting = std::all_of(sessions.begin(), sessions.end(),
                                         [](const ClaudeSession& s) { return s.waiting; });
    // The list size stands for "none yet"; without that test a first candidate of age 0 would not
    // be taken, as 0 is not above oldest_age.
    size_t victim = sessions.size();
    uint32_t oldest_age = 0;
    for (size_t i = 0; i < sessions.size(); ++i) {
      if (sessions[i].waiting && !all_waiting) continue;
      const uint32_t age = now_ms - sessions[i].last_seen;
      if (victim == sessions.size() || age > oldest_age) {
        victim = i;
        oldest_age = age;
      }
    }
    sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(victim));
  }
  ClaudeSession added;
  added.session = std::string(id);
  added.activity_start = now_ms;
  added.last_seen = now_ms;
  sessions.push_back(std::move(added));
  return static_cast<int32_t>(sessions.size() - 1);
}

void ClaudeSessions::set_activity(ClaudeSession& session, SessionActivity activity,
                                  uint32_t now_ms) {
  // A repeated activity keeps its start time, so further Building events do not restart the
  // long-build clock.
  if (session.activity == activity) return;
  session.activity = activity;
  session.activity_start = now_ms;
  session.long_build_told = false;
}

void ClaudeSessions::expire(uint32_t now_ms) {
  for (size_t i = 0; i < sessions.size();) {
    ClaudeSession& session = sessions[i];
    const uint32_t age = now_ms - session.last_seen;
    const uint32_t limit = session.waiting ? kWaitingRemoveMs : kSilentRemoveMs;
    if (age > limit) {
      remove(i);  // the next session moved into this index
      continue;
    }
    ++i;
    if (!session.waiting) {
      if (session.activity == SessionActivity::Idle) continue;
      if (falls_idle(session.activity) && age > kFallIdleMs) {
        set_activity(session, SessionActivity::Idle, now_ms);
        ++version;
        continue;
      }
    }
    // A waiting session gets here too if its activity is still Building. A build begun at 10000 is
    // told on the first call from 55000 on, and long_build_told keeps it to one signal until the
    // activity changes.
    if (session.activity == SessionActivity::Building && !session.long_build_told &&
        now_ms - session.activity_start > kLongBuildMs) {
      session.long_build_told = true;
      push_event(ClaudeSignal::LongBuild);
      ++version;
    }
  }
}

void ClaudeSessions::remove(size_t index) {
  sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(index));
  ++version;
}

void ClaudeSessions::clear() {
  if (!sessions.empty()) {
    sessions.clear();
    ++version;
  }
  events_.clear();
  streak_active = false;
}

void ClaudeSessions::push_event(ClaudeSignal signal) { events_.push(signal); }

ClaudeSignal ClaudeSessions::pop_event() { return events_.pop(); }

void ClaudeSessions::note_activity(uint32_t now_ms) {
  // With activity at 0, 10 and 24 minutes the streak is 24 minutes long; the next at 40 minutes
  // follows a gap of 16, over the limit of 15, and starts a new streak there.
  if (!streak_active || now_ms - last_activity > kStreakGapMs) {
    streak_active = true;
    streak_start = now_ms;
  }
  last_activity = now_ms;
}

uint32_t ClaudeSessions::streak_ms(uint32_t now_ms) const {
  if (!streak_active || now_ms - last_activity > kStreakGapMs) return 0;
  return now_ms - streak_start;
}

// An after_ms of 0 turns the reminder off. Once due it stays due while the streak lasts, until
// note_drink records one; that blocks it for 45 minutes.
bool ClaudeSessions::drink_due(uint32_t now_ms, uint32_t after_ms) const {
  if (after_ms == 0 || !streak_active || now_ms - last_activity > kStreakGapMs) return false;
  if (now_ms - streak_start < after_ms) return false;
  return !drink_given || now_ms - last_drink > kDrinkRepeatMs;
}

void ClaudeSessions::note_drink(uint32_t now_ms) {
  drink_given = true;
  last_drink = now_ms;
}

ClaudeSummary ClaudeSessions::summary(uint32_t now_ms) const {
  ClaudeSummary result;
  result.count = static_cast<uint32_t>(sessions.size());
  uint32_t youngest_age = 0;
  for (size_t i = 0; i < sessions.size(); ++i) {
    const ClaudeSession& session = sessions[i];
    const auto index = static_cast<int32_t>(i);
    if (session.waiting) {
      ++result.waiting_count;
      if (result.first_waiting < 0) result.first_waiting = index;
      continue;
    }
    if (session.activity == SessionActivity::Idle) continue;
    const uint32_t age = now_ms - session.last_seen;
    if (result.active < 0 || age < youngest_age) {
      result.active = index;
      youngest_age = age;
    }
  }
  if (result.active >= 0) {
    const ClaudeSession& shown = sessions[static_cast<size_t>(result.active)];
    result.activity = shown.activity;
    // Worked out from the start time, not from long_build_told, so it is right even before expire
    // has run.
    result.long_build = shown.activity == SessionActivity::Building &&
                        now_ms - shown.activity_start > kLongBuildMs;
  }
  return result;
}

}  // namespace vormelind

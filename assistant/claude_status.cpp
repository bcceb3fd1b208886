/*
 * Turns the assistant's sessions into a compact JSON status for one given moment and tests a
 * single activity against the user's show mask; neither function changes the sessions.
 */
#include "assistant/claude_status.h"

#include "core/json.h"

namespace vormelind {

std::string write_claude_status(const ClaudeSessions& sessions, uint32_t now_ms) {
  const ClaudeSummary summary = sessions.summary(now_ms);
  Json doc = Json::object();
  doc["activity"] = session_activity_name(summary.activity);
  doc["long_build"] = summary.long_build;
  doc["waiting"] = summary.waiting_count;
  doc["work_streak_min"] = sessions.streak_ms(now_ms) / 60000;
  // The reference points into doc, so no member may be added to doc while the list is being
  // filled.
  Json& list = doc["sessions"] = Json::array();
  for (size_t i = 0; i < sessions.sessions.size(); ++i) {
    const ClaudeSession& session = sessions.sessions[i];
    Json item = Json::object();
    item["session"] = session.session;
    item["project"] = session.project;
    item["activity"] = session_activity_name(session.activity);
    item["waiting"] = session.waiting;
    // The unsigned difference stays right across the clock's wrap; 1999 ms gives 1.
    item["idle_s"] = (now_ms - session.last_seen) / 1000;
    // An active index of -1 matches no row, so no session is marked then.
    item["shown"] = static_cast<int32_t>(i) == summary.active;
    list.push_back(std::move(item));
  }
  return json_write(doc);
}

bool claude_show_allows(SessionActivity activity, uint32_t mask) {
  ShownActivity bit;
  switch (activity) {
    case SessionActivity::Reading: bit = ShownActivity::Reading; break;
    case SessionActivity::Writing: bit = ShownActivity::Writing; break;
    case SessionActivity::Running: bit = ShownActivity::Running; break;
    case SessionActivity::Building: bit = ShownActivity::Building; break;
    case SessionActivity::Testing: bit = ShownActivity::Testing; break;
    case SessionActivity::Subagent: bit = ShownActivity::Subagent; break;
    default: return true;
  }
  // The shift binds tighter than the &, so this tests one bit; a mask of 0 hides each activity
  // listed above.
  return (mask >> static_cast<unsigned>(bit) & 1u) != 0;
}

}  // namespace vormelind

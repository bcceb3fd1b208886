/*
 * Compares the JSON text written from a ClaudeSessions table word for word, so member order is
 * fixed too, and checks the mask that decides which activities are shown. Seconds and minutes are
 * rounded down from the milliseconds passed in.
 */
#include "assistant/claude_status.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

ClaudeEvent event(ClaudeHookType type, const char* session, const char* project = "") {
  ClaudeEvent e;
  e.type = type;
  e.session = session;
  e.project = project;
  return e;
}

TEST(ClaudeStatus, EmptyTable) {
  EXPECT_EQ(write_claude_status(ClaudeSessions{}, 12345),
            R"({"activity":"idle","long_build":false,"waiting":0,"work_streak_min":0,)"
            R"("sessions":[]})");
}

TEST(ClaudeStatus, OneLongBuild) {
  ClaudeSessions table;
  // At 51000 the build is 50 seconds old: past the 45 second mark, so long_build is true, but
  // short of a minute, so the streak reads 0.
  table.on_event(event(ClaudeHookType::Building, "s1", "quillop"), 1000);
  EXPECT_EQ(write_claude_status(table, 51000),
            R"({"activity":"building","long_build":true,"waiting":0,"work_streak_min":0,)"
            R"("sessions":[{"session":"s1","project":"quillop","activity":"building",)"
            R"("waiting":false,"idle_s":50,"shown":true}]})");
}

TEST(ClaudeStatus, WaitingSessionIsNotShown) {
  ClaudeSessions table;
  table.on_event(event(ClaudeHookType::Waiting, "w"), 0);
  table.on_event(event(ClaudeHookType::Reading, "r"), 0);
  table.on_event(event(ClaudeHookType::Reading, "r2"), 61000);
  // Rounding down gives 121 seconds and 2 minutes for 121,999 ms, and 60 seconds for the 60,999 ms
  // since r2. The waiting session reports the activity "idle", and of the two reading ones only
  // the latest is shown.
  EXPECT_EQ(write_claude_status(table, 121999),
            R"({"activity":"reading","long_build":false,"waiting":1,"work_streak_min":2,)"
            R"("sessions":[{"session":"w","project":"","activity":"idle","waiting":true,)"
            R"("idle_s":121,"shown":false},)"
            R"({"session":"r","project":"","activity":"reading","waiting":false,"idle_s":121,)"
            R"("shown":false},)"
            R"({"session":"r2","project":"","activity":"reading","waiting":false,"idle_s":60,)"
            R"("shown":true}]})");
}

TEST(ClaudeStatus, StreakReadsZeroAfterTheGap) {
  ClaudeSessions table;
  table.on_event(event(ClaudeHookType::Testing, "t"), 0);
  table.on_event(event(ClaudeHookType::Testing, "t"), 600000);
  // 1,400,000 ms are 23 full minutes, and the last event is 800 seconds old, still inside the 15
  // minute gap. Sixteen minutes of silence, as below, end the streak.
  EXPECT_NE(write_claude_status(table, 1400000).find(R"("work_streak_min":23)"), std::string::npos);
  EXPECT_NE(write_claude_status(table, 600000 + 16 * 60000).find(R"("work_streak_min":0)"),
            std::string::npos);
}

TEST(ClaudeStatus, ShowMask) {
  // Thinking, Idle and a value outside the enum pass even an empty mask, so they cannot be hidden.
  // For the others their bit decides: 0x77 lacks the one for Building and 0x1f the one for
  // Subagent.
  EXPECT_TRUE(claude_show_allows(SessionActivity::Thinking, 0));
  EXPECT_TRUE(claude_show_allows(SessionActivity::Idle, 0));
  EXPECT_TRUE(claude_show_allows(SessionActivity::Building, kShownActivityAll));
  EXPECT_FALSE(claude_show_allows(SessionActivity::Building, 0x77));
  EXPECT_TRUE(claude_show_allows(SessionActivity::Reading, 0x01));
  EXPECT_FALSE(claude_show_allows(SessionActivity::Subagent, 0x1f));
  EXPECT_TRUE(claude_show_allows(static_cast<SessionActivity>(9), 0));
}

}  // namespace
}  // namespace vormelind

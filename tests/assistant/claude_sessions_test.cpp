/*
 * Feeds timed hook events into a ClaudeSessions table and checks sessions, signals, version and
 * work streak. on_event() updates or adds a session and may queue signals, expire() applies the
 * time limits, and pop_event() takes signals out again. Time is passed in as milliseconds, so
 * limits are tested one millisecond before and exactly at the mark. The version counter starts at
 * 1 and rises with changes, which many checks use to prove that something did or did not happen.
 */
#include "assistant/claude_sessions.h"

#include <gtest/gtest.h>

#include <vector>

namespace vormelind {
namespace {

// The result stands before the message, so a test that wants a message has to pass
// HookResult::None first.
ClaudeEvent event(ClaudeHookType type, const char* session, HookResult result = HookResult::None,
                  const char* message = "") {
  ClaudeEvent e;
  e.type = type;
  e.session = session;
  e.message = message;
  e.result = result;
  return e;
}

// Empties the signal queue in order. None is what an empty queue returns, so it ends the loop; a
// later event_count() starts again from zero.
std::vector<ClaudeSignal> drain(ClaudeSessions& table) {
  std::vector<ClaudeSignal> signals;
  for (ClaudeSignal s = table.pop_event(); s != ClaudeSignal::None; s = table.pop_event()) {
    signals.push_back(s);
  }
  return signals;
}

TEST(ClaudeSessions, HookTypeWords) {
  ClaudeHookType type = ClaudeHookType::Waiting;
  EXPECT_TRUE(parse_claude_hook_type("merged", &type));
  EXPECT_EQ(type, ClaudeHookType::Merged);
  // The words are matched with their exact case.
  EXPECT_FALSE(parse_claude_hook_type("Merged", &type));
  EXPECT_STREQ(claude_hook_type_name(ClaudeHookType::Subagent), "subagent");
  // A value outside the enum gives an empty string, not a null pointer, so callers can print it.
  EXPECT_STREQ(claude_hook_type_name(static_cast<ClaudeHookType>(12)), "");
}

TEST(ClaudeSessions, LongBuildIsToldOnceAt45Seconds) {
  ClaudeSessions table;
  table.on_event(event(ClaudeHookType::Building, "a"), 1000);
  // The build began at 1000, so this is 44,999 ms of building, one short of the limit.
  table.expire(1000 + 44999);
  EXPECT_EQ(table.event_count(), 0);
  EXPECT_FALSE(table.summary(1000 + 44999).long_build);
  const uint32_t version = table.version;
  table.expire(1000 + 45000);
  EXPECT_EQ(drain(table), std::vector<ClaudeSignal>{ClaudeSignal::LongBuild});
  // The long build raises the version once, so a reader that watches the version learns about it.
  EXPECT_EQ(table.version, version + 1);
  EXPECT_TRUE(table.summary(1000 + 45000).long_build);
  table.expire(1000 + 50000);
  table.on_event(event(ClaudeHookType::Building, "a"), 60000);  // same activity: no restart
  // Had the event at 60000 restarted the build, 45 seconds would have been over at 105000 and a
  // second signal would be waiting here.
  table.expire(200000);
  EXPECT_EQ(table.event_count(), 0);
}

TEST(ClaudeSessions, SilenceMakesIdleThenRemoves) {
  ClaudeSessions table;
  // Both sessions fall silent at the same moment, so the differences below come from the activity
  // alone.
  table.on_event(event(ClaudeHookType::Reading, "r"), 0);
  table.on_event(event(ClaudeHookType::Testing, "t"), 0);
  table.expire(179999);
  EXPECT_EQ(table.sessions[0].activity, SessionActivity::Reading);
  const uint32_t version = table.version;
  // After three minutes of silence reading turns idle. Testing does not, since a test run may say
  // nothing for a long time.
  table.expire(180000);
  EXPECT_EQ(table.sessions[0].activity, SessionActivity::Idle);
  EXPECT_EQ(table.version, version + 1);
  table.expire(19 * 60000);
  EXPECT_EQ(table.sessions[1].activity, SessionActivity::Testing) << "testing waits for news";
  table.expire(1199999);
  EXPECT_EQ(table.sessions.size(), 2u);
  // Twenty minutes of silence remove both sessions, the idle one and the testing one.
  table.expire(1200000);
  EXPECT_TRUE(table.sessions.empty()) << "both removed in one pass";
  // One step for turning idle and two more for the two removed sessions.
  EXPECT_EQ(table.version, version + 3);
}

TEST(ClaudeSessions, WaitingSessionStaysThreeHours) {
  ClaudeSessions table;
  table.on_event(event(ClaudeHookType::Waiting, "w", HookResult::None, "first"), 0);
  // A repeated wait replaces the message but does not signal again, so the drain below finds a
  // single WaitingStarted.
  table.on_event(event(ClaudeHookType::Waiting, "w", HookResult::None, "second"), 0);
  EXPECT_EQ(drain(table), std::vector<ClaudeSignal>{ClaudeSignal::WaitingStarted});
  EXPECT_EQ(table.sessions[0].message, "second");
  table.expire(10799999);
  EXPECT_EQ(table.sessions.size(), 1u);
  // 10,800,000 ms is three hours, compared with 20 minutes for sessions that are not waiting.
  table.expire(10800000);
  EXPECT_TRUE(table.sessions.empty());
}

TEST(ClaudeSessions, ResultsGiveSignalsAndLeaveTheSessionThinking) {
  // A result closes the activity: testing or building with a result goes back to Thinking, without
  // one it stays as it is. A passed build is the one result here that gives no signal.
  struct Case {
    ClaudeHookType type;
    HookResult result;
    std::vector<ClaudeSignal> signals;
    SessionActivity activity;
  };
  const Case cases[] = {
      {ClaudeHookType::Testing, HookResult::Failed, {ClaudeSignal::TestsFailed},
       SessionActivity::Thinking},
      {ClaudeHookType::Testing, HookResult::Passed, {ClaudeSignal::TestsPassed},
       SessionActivity::Thinking},
      {ClaudeHookType::Building, HookResult::Failed, {ClaudeSignal::BuildFailed},
       SessionActivity::Thinking},
      {ClaudeHookType::Building, HookResult::Passed, {}, SessionActivity::Thinking},
      {ClaudeHookType::Building, HookResult::None, {}, SessionActivity::Building},
      {ClaudeHookType::Subagent, HookResult::None, {}, SessionActivity::Subagent},
      {ClaudeHookType::Done, HookResult::None, {ClaudeSignal::Done}, SessionActivity::Idle},
      {ClaudeHookType::Merged, HookResult::None, {ClaudeSignal::Merged}, SessionActivity::Thinking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(claude_hook_type_name(c.type));
    ClaudeSessions table;
    table.on_event(event(c.type, "s", c.result), 0);
    EXPECT_EQ(drain(table), c.signals);
    EXPECT_EQ(table.sessions[0].activity, c.activity);
    // A new table has version 1 and the single event raises it once, whatever signals it queued.
    EXPECT_EQ(table.version, 2u);
  }
}

TEST(ClaudeSessions, MessagesAndUserTurns) {
  ClaudeSessions table;
  table.on_event(event(ClaudeHookType::Waiting, "s", HookResult::None, "ok?"), 0);
  // Merged ends the wait but is not taken as the user's answer, so neither the message nor the
  // turn count changes.
  table.on_event(event(ClaudeHookType::Merged, "s"), 1);
  EXPECT_EQ(table.sessions[0].message, "ok?") << "merged keeps the message";
  EXPECT_FALSE(table.sessions[0].waiting);
  EXPECT_EQ(table.user_turns, 0u);

  table.on_event(event(ClaudeHookType::Waiting, "s", HookResult::None, "again?"), 2);
  // Real work after a wait means that the user replied: the old message goes and one turn is
  // counted.
  table.on_event(event(ClaudeHookType::Reading, "s"), 3);
  EXPECT_EQ(table.sessions[0].message, "");
  EXPECT_EQ(table.user_turns, 1u) << "the user answered the wait";
  // No wait came before this event, so it is not another turn.
  table.on_event(event(ClaudeHookType::Writing, "s"), 4);
  EXPECT_EQ(table.user_turns, 1u);
  // A clear with a session id counts as a turn of its own and sets the session thinking.
  table.on_event(event(ClaudeHookType::Clear, "s"), 5);
  EXPECT_EQ(table.user_turns, 2u);
  EXPECT_EQ(table.sessions[0].activity, SessionActivity::Thinking);
}

TEST(ClaudeSessions, ClearWithoutSessionIdOnlyEndsTheWait) {
  ClaudeSessions table;
  table.on_event(event(ClaudeHookType::Waiting, "", HookResult::None, "hm"), 0);
  // Without an id the clear only takes back the wait and its message. It counts no turn and starts
  // no work streak, and the session stays idle.
  table.on_event(event(ClaudeHookType::Clear, ""), 10);
  ASSERT_EQ(table.sessions.size(), 1u);
  EXPECT_EQ(table.sessions[0].session, "");
  EXPECT_FALSE(table.sessions[0].waiting);
  EXPECT_EQ(table.sessions[0].message, "");
  EXPECT_EQ(table.sessions[0].activity, SessionActivity::Idle);
  EXPECT_FALSE(table.streak_active);
  EXPECT_EQ(table.user_turns, 0u);
}

TEST(ClaudeSessions, EndRemovesAKnownSessionOnly) {
  ClaudeSessions table;
  // Ending an unknown session neither creates it nor changes the version.
  table.on_event(event(ClaudeHookType::End, "x"), 0);
  EXPECT_EQ(table.version, 1u);
  EXPECT_TRUE(table.sessions.empty());
  table.on_event(event(ClaudeHookType::Done, "x"), 0);
  EXPECT_EQ(table.sessions[0].activity, SessionActivity::Idle) << "done adds the session";
  table.on_event(event(ClaudeHookType::Building, "x"), 0);
  table.on_event(event(ClaudeHookType::End, "x"), 0);
  EXPECT_TRUE(table.sessions.empty());
  // Three changes after version 1: done, building and the end of the known session.
  EXPECT_EQ(table.version, 4u);
}

TEST(ClaudeSessions, NinthSessionEvictsTheLongestSilent) {
  ClaudeSessions table;
  // Session a waits since 0, and b to h read since 10 to 70. That makes a the longest silent, but
  // b the longest silent that is not waiting.
  for (uint32_t i = 0; i < 8; ++i) {
    const std::string id(1, static_cast<char>('a' + i));
    table.on_event(event(i == 0 ? ClaudeHookType::Waiting : ClaudeHookType::Reading, id.c_str()),
                   i * 10);
  }
  table.on_event(event(ClaudeHookType::Reading, "new"), 100);
  EXPECT_EQ(table.find("a"), 0) << "the waiting one stays";
  EXPECT_EQ(table.find("b"), -1);
  // Removing b moves the later sessions down by one, so seven remain and the new one lands at
  // index 7.
  EXPECT_EQ(table.find("new"), 7);

  ClaudeSessions waiting;
  for (uint32_t i = 0; i < 8; ++i) {
    const std::string id(1, static_cast<char>('a' + i));
    // The times fall from 50 for a to 43 for h. With only waiting sessions to choose from, the
    // oldest of them has to go, which keeps the table at eight.
    waiting.on_event(event(ClaudeHookType::Waiting, id.c_str()), 50 - i);  // h is the oldest
  }
  waiting.on_event(event(ClaudeHookType::Reading, "new"), 100);
  EXPECT_EQ(waiting.find("h"), -1);
  EXPECT_EQ(waiting.sessions.size(), 8u);
}

TEST(ClaudeSessions, SignalQueueDropsTheOldest) {
  ClaudeSessions table;
  // Seven signals for a queue of six. Only the first is Merged, so its absence shows which one was
  // dropped.
  for (int i = 0; i < 7; ++i) {
    table.push_event(i == 0 ? ClaudeSignal::Merged : ClaudeSignal::Done);
  }
  EXPECT_EQ(drain(table), std::vector<ClaudeSignal>(6, ClaudeSignal::Done));
}

TEST(ClaudeSessions, WorkStreakAndDrinkReminder) {
  ClaudeSessions table;
  const uint32_t interval = 30 * 60000;
  const auto work = [&](uint32_t t) { table.on_event(event(ClaudeHookType::Writing, "s"), t); };
  // Without work there is no streak, and no reminder is due.
  EXPECT_FALSE(table.drink_due(0, interval));
  // The gaps are ten minutes or less, so this stays one streak that starts at 0 and reaches the 30
  // minute interval at 1800000.
  for (uint32_t t : {0u, 600000u, 1200000u, 1790000u}) work(t);
  EXPECT_FALSE(table.drink_due(1799999, interval));
  EXPECT_TRUE(table.drink_due(1800000, interval));
  // An interval of 0 switches the reminder off.
  EXPECT_FALSE(table.drink_due(1800000, 0));
  table.note_drink(1800000);
  // After a drink the next reminder comes 2,700,000 ms later, 45 minutes and not 30. These events
  // keep the streak alive until then.
  for (uint32_t t : {2400000u, 3000000u, 3600000u, 4200000u}) work(t);
  EXPECT_FALSE(table.drink_due(1800000 + 2699999, interval));
  EXPECT_TRUE(table.drink_due(1800000 + 2700000, interval));
  // The streak is measured from its start to now, silence included, until 15 minutes without work
  // end it and it reads 0.
  EXPECT_EQ(table.streak_ms(4200000 + 899999), 4200000u + 899999);
  EXPECT_EQ(table.streak_ms(4200000 + 900000), 0u);
  EXPECT_FALSE(table.drink_due(4200000 + 900000, interval)) << "the streak is over";

  work(7000000);
  EXPECT_EQ(table.streak_start, 7000000u) << "a new streak";
  table.clear();
  EXPECT_EQ(table.streak_ms(7000001), 0u);
  EXPECT_TRUE(table.drink_given) << "clear keeps the drink fields";
}

TEST(ClaudeSessions, ClearCountsOnlyWhenSessionsExist) {
  ClaudeSessions table;
  // Clearing an empty table changes nothing, so the version stays at 1.
  table.clear();
  EXPECT_EQ(table.version, 1u);
  table.on_event(event(ClaudeHookType::Done, "s"), 0);
  table.clear();
  EXPECT_EQ(table.version, 3u);
  // The signal queued by done is gone as well: clear empties the queue along with the sessions.
  EXPECT_EQ(table.event_count(), 0);
}

TEST(ClaudeSessions, SummaryShowsTheMostRecentActiveSession) {
  ClaudeSessions table;
  table.on_event(event(ClaudeHookType::Reading, "old"), 0);
  table.on_event(event(ClaudeHookType::Waiting, "w"), 10);
  table.on_event(event(ClaudeHookType::Reading, "r"), 20);
  // The newest session is idle and therefore not picked. Index 2 wins as the most recent that is
  // neither idle nor waiting.
  table.on_event(event(ClaudeHookType::Done, "idle"), 30);
  const ClaudeSummary s = table.summary(40);
  EXPECT_EQ(s.count, 4u);
  EXPECT_EQ(s.waiting_count, 1);
  EXPECT_EQ(s.first_waiting, 1);
  EXPECT_EQ(s.active, 2);
  EXPECT_EQ(s.activity, SessionActivity::Reading);

  // Without sessions both indexes are -1, so a reader has to check them before using them on the
  // table.
  const ClaudeSummary empty = ClaudeSessions{}.summary(0);
  EXPECT_EQ(empty.active, -1);
  EXPECT_EQ(empty.first_waiting, -1);
  EXPECT_EQ(empty.activity, SessionActivity::Idle);
}

}  // namespace
}  // namespace vormelind

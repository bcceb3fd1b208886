/*
 * Checks the event and status routes for Claude sessions and the timer route. Both services are
 * optional pointers on the fake device: a test attaches one to see its state change, or leaves it
 * out to see the fallback. For events the fallback is a list of calls recorded on the device; for
 * the status and the timer it is a 501 answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "assistant/claude_sessions.h"
#include "assistant/timer_service.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

// Switches the module on before each test, since with it off an event is refused whatever its body
// says.
class AssistantEventTest : public testing::WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    device.settings_.modules.claude = true;
  }
  ApiResponse post(const std::string& body) { return send("POST", "/api/event", body); }
};

TEST_F(AssistantEventTest, ModuleOffRefusesBeforeReadingTheBody) {
  device.settings_.modules.claude = false;
  ClaudeSessions sessions;
  device.claude_sessions = &sessions;
  // A body that is not JSON would give 400; getting 409 shows that the module switch is checked
  // first.
  ApiResponse response = post("not json");
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(response.body, R"({"error":"module_off","field":"modules.claude"})");
  EXPECT_EQ(post(R"({"type":"thinking","session":"a"})").status, 409);
  EXPECT_TRUE(sessions.sessions.empty());
}

TEST_F(AssistantEventTest, RefusedBodiesNameTheirFieldAndChangeNothing) {
  // "result" is a known member but not allowed with "reading", which is a different reason from
  // the unknown "extra".
  const struct {
    const char* body;
    const char* answer;
  } cases[] = {
      {"[]", R"({"error":"invalid_json"})"},
      {"", R"({"error":"invalid_json"})"},
      {R"({"type":"reading","result":"passed"})",
       R"({"error":"invalid","field":"result","reason":"not_allowed"})"},
      {R"({"type":"waiting","extra":1})",
       R"({"error":"invalid","field":"extra","reason":"unknown"})"},
      {R"({"type":"sleeping"})", R"({"error":"invalid","field":"type","reason":"range"})"},
  };
  for (const auto& c : cases) {
    ApiResponse response = post(c.body);
    EXPECT_EQ(response.status, 400) << c.body;
    EXPECT_EQ(response.body, c.answer) << c.body;
  }
  // Without attached sessions, accepted events could show up here, so an empty list means that
  // none of the refused bodies got through.
  EXPECT_TRUE(device.events.empty());
}

TEST_F(AssistantEventTest, HookEventsReachTheSessionsAndTheAnswerNamesTheMood) {
  ClaudeSessions sessions;
  device.claude_sessions = &sessions;
  // A value set by the test, so that the answer can be seen to take its mood from the device and
  // not from the event's type.
  device.mood = "waiting";
  ApiResponse response =
      post(R"({"type":"testing","session":"s-1","project":"quillop","result":"passed"})");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, R"({"ok":true,"mood":"waiting"})");
  // Must stop on a wrong size, because the next lines index the first session.
  ASSERT_EQ(sessions.sessions.size(), 1u);
  EXPECT_EQ(sessions.sessions[0].session, "s-1");
  EXPECT_EQ(sessions.sessions[0].project, "quillop");

  EXPECT_EQ(post(R"({"type":"end","session":"s-1"})").status, 200);
  // "end" removes the session it names instead of marking it as finished.
  EXPECT_TRUE(sessions.sessions.empty());
  EXPECT_TRUE(device.events.empty());  // the sessions drive the App themselves
}

TEST_F(AssistantEventTest, WithoutSessionsTheAppFollowsWaitsAndTheirEnd) {
  using Events = std::vector<std::pair<int, std::string>>;
  // Each pair is an event number and its text; "(null)" stands for an event without one. "done"
  // yields two events in this order, while "building" yields none. A null message counts as
  // missing, and the text for "fr" is the German one.
  const struct {
    const char* language;
    const char* body;
    Events events;
  } cases[] = {
      {"en", R"({"type":"waiting"})", {{0, "Claude is waiting for you"}}},
      {"de", R"({"type":"waiting"})", {{0, "Claude wartet auf dich"}}},
      {"fr", R"({"type":"waiting","message":null})", {{0, "Claude wartet auf dich"}}},
      {"en", R"({"type":"waiting","message":"Approve?"})", {{0, "Approve?"}}},
      {"en", R"({"type":"done"})", {{1, "(null)"}, {2, "(null)"}}},
      {"en", R"({"type":"clear"})", {{1, "(null)"}}},
      {"en", R"({"type":"end"})", {{1, "(null)"}}},
      {"en", R"({"type":"building"})", {}},
  };
  for (const auto& c : cases) {
    device.settings_.language = c.language;
    // The device keeps its events between requests, so each row has to start from an empty list.
    device.events.clear();
    EXPECT_EQ(post(c.body).status, 200) << c.body;
    EXPECT_EQ(device.events, c.events) << c.body;
  }
}

TEST_F(AssistantEventTest, StatusEndsWithTheModuleSwitch) {
  EXPECT_EQ(send("GET", "/api/claude").status, 501);
  ClaudeSessions sessions;
  device.claude_sessions = &sessions;
  EXPECT_EQ(post(R"({"type":"thinking","session":"a"})").status, 200);
  // Switched off only after the session was reported. The status still answers 200 and lists the
  // session, with "enabled" as the one sign of the switch.
  device.settings_.modules.claude = false;
  ApiResponse response = send("GET", "/api/claude");
  EXPECT_EQ(response.status, 200);
  Json status = testing::doc(response.body);
  std::vector<std::string> keys;
  for (auto it = status.begin(); it != status.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"activity", "long_build", "waiting", "work_streak_min",
                                            "sessions", "enabled"}));
  EXPECT_EQ(status["enabled"], false);
  EXPECT_EQ(status["sessions"].size(), 1u);
}

// Owns the timer but does not attach it; a test that needs one sets the device's pointer itself,
// so the test without it sees the 501 answer.
class TimerApiTest : public testing::WebApiTest {
 protected:
  TimerService timer;
};

TEST_F(TimerApiTest, AnswersNotSupportedWithoutATimer) {
  ApiResponse response = send("GET", "/api/timer");
  EXPECT_EQ(response.status, 501);
  EXPECT_EQ(response.body, R"({"error":"not_supported"})");
}

TEST_F(TimerApiTest, CommandsAnswerTheStateAfterThemAndRefusalsChangeNothing) {
  device.timer_service = &timer;
  ApiResponse start = send("POST", "/api/timer", R"({"action":"start","minutes":5})");
  // An assertion, so that a refused start shows its body instead of failing on each member below.
  ASSERT_EQ(start.status, 200) << start.body;
  Json state = testing::doc(start.body);
  EXPECT_EQ(state["state"], "running");
  // 5 minutes * 60 = 300 s; the answer already holds the state after the command.
  EXPECT_EQ(state["duration_s"], 300);
  EXPECT_EQ(state["alert"], nullptr);
  EXPECT_FALSE(state.contains("round"));

  // Taken while the timer runs, so that a refused reset which still stopped or changed it would
  // show in the last comparison.
  const std::string before = send("GET", "/api/timer").body;
  // 99 minutes are given with 60 seconds, which is out of range; the value is refused, not cut
  // down or carried over.
  ApiResponse too_long =
      send("POST", "/api/timer", R"({"action":"reset","minutes":99,"seconds":60})");
  EXPECT_EQ(too_long.status, 400);
  EXPECT_EQ(testing::doc(too_long.body)["reason"], "range");
  EXPECT_EQ(send("POST", "/api/timer", "").body, R"({"error":"invalid_json"})");
  EXPECT_EQ(send("GET", "/api/timer").body, before);
}

}  // namespace
}  // namespace vormelind

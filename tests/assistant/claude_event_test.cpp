/*
 * Checks how a JSON hook body becomes a ClaudeEvent, and the UTF-8 check for text. A refused body
 * must name the field and a reason word and leave the event as it was; an accepted one fills the
 * event, with defaults for missing members. Length limits are tested at the last accepted and the
 * first refused size, in bytes.
 */
#include "assistant/claude_event.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(ClaudeEventBody, RefusedBodiesGiveFieldAndReason) {
  // The type is judged first: the body with an empty session placed before a bad type still
  // reports the type. Null is a type error for session, project and result.
  struct Case {
    std::string body;
    const char* field;
    const char* reason;
  };
  // One byte over each limit: a session may have 16 bytes and a message 48, both accepted in the
  // next test.
  const std::string letters17(17, 'a');
  const std::string message49(49, 'm');
  const Case cases[] = {
      {"", "", "invalid_json"},
      {"nope", "", "invalid_json"},
      {R"([{"type":"done"}])", "", "invalid_json"},
      // A message cut inside a character is no JSON text.
      {"{\"type\":\"waiting\",\"message\":\"ab\xC3\"}", "", "invalid_json"},
      {"{}", "type", "type"},
      {R"({"type":4})", "type", "type"},
      {R"({"type":"Thinking"})", "type", "range"},
      {R"({"session":"","type":"nope"})", "type", "range"},
      {R"({"type":"testing","message":5,"session":""})", "message", "type"},
      {R"({"type":"done","session":""})", "session", "empty"},
      {R"({"type":"done","session":null})", "session", "type"},
      {R"({"type":"done","session":")" + letters17 + R"("})", "session", "too_long"},
      {R"({"type":"done","session":"a.b"})", "session", "invalid"},
      {R"({"type":"done","session":"a b"})", "session", "invalid"},
      {R"({"type":"done","session":"ä"})", "session", "invalid"},
      {R"({"type":"done","project":null})", "project", "type"},
      {R"({"type":"done","project":"123456789012345678901234x"})", "project", "too_long"},
      {R"({"type":"done","project":"a\u007fb"})", "project", "invalid"},
      {R"({"type":"reading","result":"passed"})", "result", "not_allowed"},
      {R"({"type":"testing","result":"ok"})", "result", "range"},
      {R"({"type":"testing","result":null})", "result", "type"},
      {R"({"type":"waiting","message":")" + message49 + R"("})", "message", "too_long"},
      {R"({"type":"waiting","message":"two\nlines"})", "message", "invalid"},
      {R"({"type":"done","mood":1})", "mood", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ClaudeEvent event;
    // A marker value: it must survive, which shows that a refused body does not write into the
    // event.
    event.project = "untouched";
    // Filled with "?" because some cases expect an empty field name; a parser that left the output
    // alone would otherwise pass them.
    std::string field = "?";
    std::string reason = "?";
    EXPECT_FALSE(parse_claude_event(c.body, &event, &field, &reason));
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(event.project, "untouched");
  }
}

TEST(ClaudeEventBody, AcceptedBodies) {
  ClaudeEvent event;
  // Only the type is required. The field and reason outputs may be null.
  ASSERT_TRUE(parse_claude_event(R"({"type":"thinking"})", &event, nullptr, nullptr));
  EXPECT_EQ(event.type, ClaudeHookType::Thinking);
  EXPECT_EQ(event.session, "");
  EXPECT_EQ(event.project, "");
  EXPECT_EQ(event.message, "");
  EXPECT_EQ(event.result, HookResult::None);

  // A null message counts as no message, unlike a null session or project, which is refused.
  ASSERT_TRUE(parse_claude_event(R"({"type":"waiting","message":null})", &event, nullptr, nullptr));
  EXPECT_EQ(event.type, ClaudeHookType::Waiting);
  EXPECT_EQ(event.message, "");

  // Message and session are exactly at their limits here, the type comes last to show that member
  // order is free, and an empty project is fine although an empty session is not.
  const std::string message48(48, 'm');
  ASSERT_TRUE(parse_claude_event(
      R"({"message":")" + message48 + R"(","session":"Ab-9_xYz-0123456","project":"",)"
      R"("result":"failed","type":"building"})",
      &event, nullptr, nullptr));
  EXPECT_EQ(event.type, ClaudeHookType::Building);
  EXPECT_EQ(event.session, "Ab-9_xYz-0123456");
  EXPECT_EQ(event.message, message48);
  EXPECT_EQ(event.result, HookResult::Failed);

  // 24 bytes of text with two-byte characters.
  ASSERT_TRUE(parse_claude_event(R"({"type":"merged","project":"Grüße aus Köln äöü"})", &event,
                                 nullptr, nullptr));
  // Only 18 characters, but the umlauts and the ß take two bytes each, which makes 24: the project
  // limit counts bytes.
  EXPECT_EQ(event.project, "Grüße aus Köln äöü");
  // With a null event the body is only checked and nothing is stored.
  EXPECT_TRUE(parse_claude_event(R"({"type":"end"})", nullptr, nullptr, nullptr));
}

TEST(ClaudeEventBody, Utf8Check) {
  // The accepted rows cover sequences of one to four bytes. The refused ones are missing
  // continuation bytes, a continuation byte without a lead, the lead bytes C1 and F5, and a lead
  // followed by plain ASCII.
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xC3\xA4", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x91\xBB", true},
      {"\xE0\x80\x80", true},  // overlong three-byte form passes by design
      {"\xED\xA0\x80", true},  // encoded surrogate passes by design
      {"\xC3", false},         // cut short
      {"\xE2\x82", false},
      {"\xC1\xBF", false},
      {"\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xC3\x41", false},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the broken bytes, so a failure message stays readable.
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace vormelind

/*
 * Checks both directions of the voice exchange: write_voice_context packs entity and character
 * lists into base64url JSON, and parse_intent_answer turns a JSON reply into a VoiceIntent. The
 * context tests read the output back through a decoder of their own and compare either the raw
 * text or the parsed document. The answer tests feed literal JSON bodies and look at the return
 * value and the fields afterwards. Together the expected values pin size limits, defaults for
 * unusable parameters and the intents that replace unusable ones.
 */
#include "assistant/voice_documents.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json.h"

namespace vormelind {
namespace {

// An independent decoder: the context must read back through plain base64.
std::string base64url_decode(const std::string& text) {
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Old bits are pushed out at the top, which is well defined for an unsigned type. After a round
  // count is 6, 4, 2 or 0, so four characters give three bytes, and bits left over at the end are
  // dropped.
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t value = alphabet.find(c);
    EXPECT_NE(value, std::string::npos) << c;
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return out;
}

// Runs the whole round trip and returns the parsed document. The checks are EXPECT because the
// ASSERT macros return without a value, which does not compile here; after a failed parse the
// caller goes on with whatever doc holds.
Json context(const NameList& entities, const NameList& characters = {},
             const std::string& character = "tavik", const std::string& name = "Tavik") {
  const std::string encoded = write_voice_context(entities, characters, character, name);
  EXPECT_EQ(encoded.find('='), std::string::npos);
  Json doc;
  EXPECT_EQ(json_parse(base64url_decode(encoded), doc), JsonError::None);
  return doc;
}

TEST(VoiceContext, MemberOrderAndContent) {
  // The text is compared unparsed, because a parsed document would not show the order of its
  // members.
  const std::string json =
      base64url_decode(write_voice_context({{"light.kitchen", "Kitchen"}},
                                           {{"tavik", "Tavik"}, {"owl", "Eule"}}, "owl", "Ölf"));
  EXPECT_EQ(json, R"({"entities":[["light.kitchen","Kitchen"]],)"
                  R"("characters":[["tavik","Tavik"],["owl","Eule"]],"character":"owl","name":"Ölf"})");
  EXPECT_EQ(base64url_decode(write_voice_context({}, {}, "", "")),
            R"({"entities":[],"characters":[],"character":"","name":""})");
}

TEST(VoiceContext, AtMostThirtyTwoEntities) {
  NameList entities;
  // With the 10 bytes added per pair, a pair costs 20 or 21, so all 40 come to 830, well under the
  // budget of 1500. It is the count that ends this list.
  for (int i = 0; i < 40; ++i) entities.push_back({"switch.s" + std::to_string(i), "S"});
  const Json doc = context(entities);
  ASSERT_EQ(doc["entities"].size(), 32u);
  EXPECT_EQ(doc["entities"][31][0], "switch.s31");
}

TEST(VoiceContext, CostBudgetEndsTheListBeforeThePairThatPassesIt) {
  // Fourteen pairs of 100 bytes make 1400; the 111-byte pair would pass 1500.
  NameList entities;
  for (int i = 0; i < 14; ++i) {
    entities.push_back({"light.l" + std::string(1, static_cast<char>('a' + i)),
                        std::string(100 - 8 - 10, 'n')});
  }
  entities.push_back({"light.big", std::string(92, 'n')});  // 9 + 92 + 10 = 111
  // At 7 + 1 + 10 = 18 bytes this pair would fit into the 100 left after 1400. It must be missing
  // all the same: the first pair over the budget ends the list, and smaller ones are not looked
  // for.
  entities.push_back({"light.x", "X"});                     // short, but after the end
  const Json doc = context(entities);
  ASSERT_EQ(doc["entities"].size(), 14u);
  EXPECT_EQ(doc["entities"][13][0], "light.ln");

  // Thirteen and seven bytes cost 30: fifty would fit, but 32 is the cap.
  NameList exact(1, {"light.kitchen", "Kitchen"});
  EXPECT_EQ(exact[0].id.size() + exact[0].name.size() + 10, 30u);
  NameList fifty(50, exact[0]);
  EXPECT_EQ(context(fifty)["entities"].size(), 32u);
}

TEST(VoiceContext, CharactersCappedAndNameCutBetweenCharacters) {
  NameList characters(20, {"ghost", "Geist"});
  const std::string seventy(70, 'a');
  const std::string split = std::string(63, 'a') + "\xC3\xA4" + "zz";  // ä at bytes 64 and 65
  Json doc = context({}, characters, "ghost", seventy);
  EXPECT_EQ(doc["characters"].size(), 16u);
  EXPECT_EQ(doc["name"], std::string(64, 'a'));
  doc = context({}, {}, "ghost", split);
  // A plain cut at 64 bytes would keep half of the two-byte character, so it goes whole and 63
  // bytes remain.
  EXPECT_EQ(doc["name"], std::string(63, 'a'));
}

// Words must match exactly, so a capital or a trailing space gives unknown, not an error.
// ha.activate is recognised, but its body names no entity, which turns it into ha.not_found.
TEST(IntentAnswer, IntentWords) {
  struct Case {
    const char* body;
    const char* intent;
  };
  const Case cases[] = {
      {R"({"intent":"timer.start"})", "timer.start"},
      {R"({"intent":"music.volume_set"})", "music.volume_set"},
      {R"({"intent":"Timer.start"})", "unknown"},
      {R"({"intent":"timer.start "})", "unknown"},
      {R"({"intent":"dance"})", "unknown"},
      {R"({"intent":"unknown"})", "unknown"},
      {R"({"intent":"none"})", "none"},
      {R"({"intent":"ha.activate"})", "ha.not_found"},
  };
  for (const Case& c : cases) {
    VoiceIntent intent;
    ASSERT_TRUE(parse_intent_answer(c.body, intent)) << c.body;
    EXPECT_EQ(intent.intent, c.intent) << c.body;
  }
  EXPECT_EQ(kIntentWords.size(), 40u);
  EXPECT_EQ(kIntentWords[37], "music.volume_set");
}

TEST(IntentAnswer, BrokenDocumentsAreRefusedAndChangeNothing) {
  for (const char* body : {"", "{", "[]", "\"timer.start\"", R"({"text":"hi"})", R"({"intent":5})",
                           R"({"intent":null})"}) {
    VoiceIntent intent;
    intent.text = "before";
    EXPECT_FALSE(parse_intent_answer(body, intent)) << body;
    EXPECT_EQ(intent.text, "before");
  }
}

// The three numbers treat bad values differently. Seconds below 1 become -1 and large ones stop at
// 86400; hours accept 0, turn negatives into -1 and stop at 48; percent is clamped to 0..100 at
// both ends. Values that are not plain 32-bit integers, such as 5.5, 1e1 or a quoted 60, leave the
// default of -1.
TEST(IntentAnswer, ParametersAreLimitedOrLeftAtTheirDefaults) {
  struct Case {
    const char* params;
    int32_t seconds;
    int32_t hours;
    int32_t percent;
  };
  const Case cases[] = {
      {R"({"seconds":90,"hours":3,"percent":40})", 90, 3, 40},
      {R"({"seconds":0,"hours":-3,"percent":150})", -1, -1, 100},
      {R"({"seconds":-5,"hours":72,"percent":-5})", -1, 48, 0},
      {R"({"seconds":90000,"hours":0})", 86400, 0, -1},
      {R"({"seconds":5.5,"hours":"3","percent":true})", -1, -1, -1},
      {R"({"seconds":"60","hours":1e1,"percent":3000000000})", -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    VoiceIntent intent;
    ASSERT_TRUE(parse_intent_answer(std::string(R"({"intent":"timer.start","params":)") +
                                        c.params + "}",
                                    intent));
    EXPECT_EQ(intent.seconds, c.seconds);
    EXPECT_EQ(intent.hours, c.hours);
    EXPECT_EQ(intent.percent, c.percent);
  }
}

TEST(IntentAnswer, TextsAndEntities) {
  VoiceIntent intent;
  const std::string long_text(250, 'x');
  ASSERT_TRUE(parse_intent_answer(
      R"({"intent":"ha.turn_on","character":"owl","language":"german","asr_ms":-7,"text":"a\nb",)"
      R"("params":{"entity_id":"light.kitchen","name":"Küche","when":"tomorrow evening late",)"
      R"("reason":"x","character":"owl","extra":1}})",
      intent));
  EXPECT_EQ(intent.intent, "ha.turn_on");
  EXPECT_EQ(intent.entity_id, "light.kitchen");
  EXPECT_EQ(intent.name, "Küche");
  EXPECT_EQ(intent.when, "tomorrow evening");
  EXPECT_EQ(intent.reason, "x");
  EXPECT_EQ(intent.character, "owl");
  EXPECT_EQ(intent.language, "germ");
  EXPECT_EQ(intent.text, "a b");
  EXPECT_EQ(intent.asr_ms, -7);

  // The first body had owl in both places and could not tell them apart; here it stands at the top
  // level alone.
  VoiceIntent top_level_character;
  ASSERT_TRUE(parse_intent_answer(R"({"intent":"character.switch","character":"owl","text":")" +
                                      long_text + R"("})",
                                  top_level_character));
  EXPECT_EQ(top_level_character.character, "") << "only the params' character counts";
  EXPECT_EQ(top_level_character.text, long_text.substr(0, 200));
  EXPECT_EQ(top_level_character.asr_ms, 0);
}

// The bodies differ in what is wrong: a capital in the id, an empty id, no params, params that are
// no object. The outcome is the same, and a reason sent along is overwritten.
TEST(IntentAnswer, SwitchingWithoutAUsableEntityBecomesNotFound) {
  const char* bodies[] = {
      R"({"intent":"ha.turn_on","params":{"entity_id":"Light.Kitchen","reason":"mine"}})",
      R"({"intent":"ha.turn_off","params":{"entity_id":""}})",
      R"({"intent":"ha.activate"})",
      R"({"intent":"ha.turn_on","params":[1]})",
  };
  for (const char* body : bodies) {
    VoiceIntent intent;
    ASSERT_TRUE(parse_intent_answer(body, intent)) << body;
    EXPECT_EQ(intent.intent, "ha.not_found") << body;
    EXPECT_EQ(intent.reason, "unknown_name") << body;
    EXPECT_EQ(intent.entity_id, "") << body;
  }
  // An id too long to be valid is refused whole, never cut into another id.
  VoiceIntent intent;
  // These are 97 bytes of otherwise valid characters, so a shortened copy could name some other
  // entity.
  const std::string long_id = "light." + std::string(91, 'a');
  ASSERT_TRUE(parse_intent_answer(R"({"intent":"ha.turn_on","params":{"entity_id":")" + long_id +
                                      R"("}})",
                                  intent));
  EXPECT_EQ(intent.intent, "ha.not_found");
}

TEST(IntentAnswer, SpokenTextsAreNotCutInsideACharacter) {
  VoiceIntent intent;
  // "name" allows 48 bytes: 47 letters and a two-byte character.
  ASSERT_TRUE(parse_intent_answer(
      R"({"intent":"ha.not_found","params":{"name":")" + std::string(47, 'n') + R"(ü"}})", intent));
  EXPECT_EQ(intent.name, std::string(47, 'n'));
}

}  // namespace
}  // namespace vormelind

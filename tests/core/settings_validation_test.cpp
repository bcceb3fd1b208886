/*
 * Runs settings JSON through the block validators and checks the first error each one reports, as
 * a dotted field path plus a reason word. One table drives validate_settings_block, another drives
 * validate_accessories, whose verdict also depends on what the journal marks as unlocked. The last
 * two tests send whole bodies through apply_body, which validates every block before it reads
 * anything, so success replaces the live record and failure leaves it as it was. The fixture fills
 * the widget type registry before each test and empties it afterwards, so no test relies on what
 * another one registered.
 */
#include "core/settings_validation.h"

#include <gtest/gtest.h>

#include <string>

#include "core/accessory.h"
#include "core/settings_document.h"
#include "core/settings_reader.h"
#include "core/widget_types.h"
#include "settings_fixtures.h"
#include "json_fixtures.h"

namespace vormelind {
namespace {

// Bit n of the mask stands for the accessory whose accessory_index is n, the layout that
// unlocked() builds; 0xff therefore opens indices 0 to 7.
Journal journal_with(uint32_t unlocked) {
  Journal journal;
  journal.unlocked = unlocked;
  return journal;
}

using testing::doc;

// Shifts a 1 to each id's index and ORs the bits together, so order and repeats don't matter and
// an empty list unlocks nothing. Pass only ids whose index lies in 0 to 31, since a wider shift of
// a 32-bit value is undefined.
uint32_t unlocked(std::initializer_list<const char*> ids) {
  uint32_t set = 0;
  for (const char* id : ids) set |= 1u << accessory_index(id);
  return set;
}

// The widget types sit in a registry shared by the whole process. Tests that validate pages or
// home blocks name types such as clock, so they have to use this fixture.
class SettingsValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing first keeps types left over from other tests in the same process from mixing with
    // the built-in ones.
    clear_widget_types();
    register_builtin_widget_types();
  }
  void TearDown() override { clear_widget_types(); }
};

// A comma goes before every element but the first, so repeat("5", 3) gives [5,5,5] and n = 0 gives
// []. The element is pasted in as it is, so a string has to bring its own quotes.
std::string repeat(const std::string& element, int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + element;
  return out + "]";
}

// Unlike repeat, this adds the quotes itself and makes every element different:
// numbered("light.l", 2) gives ["light.l0","light.l1"]. A list limit can thus be exceeded without
// depending on how duplicates are treated.
std::string numbered(const std::string& prefix, int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\"";
  return out + "]";
}

// Several rows hold more than one problem, and the expected field shows which is met first:
// {"foo":1,"url":5} reports foo as unknown before the wrong type of url, and nine rules that are
// all numbers report too_many, not the type of the first. Some limits are probed from both sides,
// such as 8 rules against 9, or a discord_token of 256 characters against 257.
TEST_F(SettingsValidation, FirstProblemInDocumentOrder) {
  struct Case {
    const char* block;
    // Owns its text because many rows are concatenated at run time; a pointer into those
    // temporaries would dangle once the table is built.
    std::string value;
    const char* field;  // "" when the block passes
    const char* reason;
  };
  // The smallest rule that passes. Missing members are reported only after the ones present have
  // been checked, which is why {"match":"on|"} without an entity gives match invalid and not
  // entity empty.
  const std::string rule = R"({"entity":"sensor.a","match":"on"})";
  // Some rows pin down members that pass in unexpected shapes: token_set, discord_token_set and
  // ical_url_set are accepted here as a number, an array and a string. The second rule condition
  // is one-sided: and_entity demands a non-empty and_match, while and_match alone passes.
  const Case cases[] = {
      // Every block takes {} and refuses a non-object with its bare name.
      {"home_assistant", "{}", "", ""}, {"audio", "null", "audio", "type"},
      {"music", "[]", "music", "type"}, {"voice", "{}", "", ""}, {"memory", "1", "memory", "type"},
      {"claude", "[]", "claude", "type"}, {"calendar", "{}", "", ""},
      {"accessories", "{}", "", ""},
      {"home_assistant", R"({"token_set":12,"url":""})", "", ""},
      {"home_assistant", R"({"token":"a b"})", "home_assistant.token", "invalid"},
      {"home_assistant", R"({"url":"ftp://x"})", "home_assistant.url", "invalid"},
      {"home_assistant", R"({"foo":1,"url":5})", "home_assistant.foo", "unknown"},
      {"home_assistant", R"({"rules":{}})", "home_assistant.rules", "type"},
      {"home_assistant", R"({"rules":)" + repeat("5", 9) + "}", "home_assistant.rules", "too_many"},
      {"home_assistant", R"({"rules":)" + repeat(rule, 8) + "}", "", ""},
      {"home_assistant", R"({"rules":[5]})", "home_assistant.rules[0]", "type"},
      {"home_assistant", R"({"rules":[{"match":"on"}]})", "home_assistant.rules[0].entity", "empty"},
      {"home_assistant", R"({"rules":[{"entity":""}]})", "home_assistant.rules[0].entity", "empty"},
      {"home_assistant", R"({"rules":[{"entity":"sensor.a"}]})", "home_assistant.rules[0].match",
       "empty"},
      {"home_assistant", R"({"rules":[{"entity":"sensor.a","match":"on","and_entity":"sensor.x"}]})",
       "home_assistant.rules[0].and_match", "empty"},
      {"home_assistant", R"({"rules":[{"entity":"sensor.a","match":"on","and_match":"x"}]})", "", ""},
      {"home_assistant", R"({"rules":[)" + rule + R"(,{"entity":"sensor.a","colour":1}]})",
       "home_assistant.rules[1].colour", "unknown"},
      {"home_assistant", R"({"rules":[{"entity":"Sensor.a"}]})", "home_assistant.rules[0].entity",
       "invalid"},
      {"home_assistant", R"({"rules":[{"match":"on|"}]})", "home_assistant.rules[0].match", "invalid"},
      {"home_assistant", R"({"rules":[{"reaction":"dance"}]})", "home_assistant.rules[0].reaction",
       "range"},
      // A word with a NUL inside is no word, not the one before the NUL.
      {"home_assistant", R"({"rules":[{"reaction":"say\u0000x"}]})",
       "home_assistant.rules[0].reaction", "range"},
      {"home_assistant", R"({"rules":[{"cooldown_s":3601}]})", "home_assistant.rules[0].cooldown_s",
       "range"},
      {"home_assistant", R"({"rules":[{"text":")" + std::string(61, 'a') + R"("}]})",
       "home_assistant.rules[0].text", "too_long"},
      {"audio", R"({"ear_sensitivity":100})", "", ""},
      {"audio", R"({"ear_sensitivity":101})", "audio.ear_sensitivity", "range"},
      {"audio", R"({"ear_sensitivity":-1})", "audio.ear_sensitivity", "range"},
      {"audio", R"({"ear_sensitivity":50.5})", "audio.ear_sensitivity", "type"},
      {"audio", R"({"ears":"true"})", "audio.ears", "type"},
      {"music", R"({"players":["light.kitchen"]})", "music.players", "domain"},
      {"music", R"({"players":["Bad"]})", "music.players", "invalid"},
      {"music", R"({"players":[1]})", "music.players", "type"},
      {"music", R"({"players":)" + repeat(R"("Bad")", 9) + "}", "music.players", "too_many"},
      {"music", R"({"discord_token":"a b"})", "music.discord_token", "invalid"},
      {"music", R"({"discord_token":"a\"b"})", "music.discord_token", "invalid"},
      {"music", R"({"discord_token":")" + std::string(256, 'x') + R"("})", "", ""},
      {"music", R"({"discord_token":")" + std::string(257, 'x') + R"("})", "music.discord_token",
       "too_long"},
      {"music", R"({"discord_url":"http://bot:3000/","discord_token_set":[]})", "", ""},
      {"voice", R"({"language":"fr"})", "voice.language", "range"},
      {"voice", R"({"entities":["sensor.temp"]})", "voice.entities", "domain"},
      {"voice", R"({"entities":["script.x"]})", "", ""},
      {"voice", R"({"entities":)" + numbered("light.l", 13) + "}", "voice.entities", "too_many"},
      {"voice", R"({"gesture":"wave"})", "voice.gesture", "range"},
      {"voice", R"({"gesture":"button\u0000"})", "voice.gesture", "range"},
      {"voice", R"({"url":"http://h/?x"})", "voice.url", "invalid"},
      {"memory", R"({"chatty":"loud"})", "memory.chatty", "range"},
      {"memory", R"({"chatty":"rare\u0000x"})", "memory.chatty", "range"},
      {"memory", R"({"chatty":"rare","greeting":0})", "memory.greeting", "type"},
      {"claude", R"({"show":{"reading":true,"thinking":false}})", "claude.show.thinking", "unknown"},
      {"claude", R"({"show":{"merged":1}})", "claude.show.merged", "type"},
      {"claude", R"({"show":[]})", "claude.show", "type"},
      {"claude", R"({"show":{},"drink_after_min":29})", "claude.drink_after_min", "range"},
      {"claude", R"({"nap":true})", "claude.nap", "unknown"},
      {"calendar", R"({"days":0})", "calendar.days", "range"},
      {"calendar", R"({"days":15})", "calendar.days", "range"},
      {"calendar", R"({"lead_min":0,"ical_url_set":"x"})", "", ""},
      {"calendar", R"({"calendars":["sensor.x"]})", "calendar.calendars", "domain"},
      {"calendar", R"({"calendars":)" + numbered("calendar.c", 5) + "}", "calendar.calendars",
       "too_many"},
      {"calendar", R"({"ical_url":"ftp://x"})", "calendar.ical_url", "invalid"},
      {"calendar", R"({"ical_url":" webcal://h/c.ics "})", "", ""},
      {"calendar", R"({"source":"outlook"})", "calendar.source", "range"},
      {"calendar", R"({"source":"ical\u0000x"})", "calendar.source", "range"},
      {"pages", repeat(R"({"widget":"clock"})", 8), "", ""},
      {"pages", repeat("5", 9), "pages", "too_many"},
      {"pages", "{}", "pages", "type"},
      {"pages", R"([{"widget":"clock"},{"widget":"clock","size":"small"}])", "pages[1].size",
       "invalid"},
      {"home", R"({"widget":"","size":"full"})", "home.size", "invalid"},
      {"pages", R"([{"widget":"clock","size":"full\u0000"}])", "pages[0].size", "invalid"},
      {"pages", R"([{"widget":"clock\u0000x"}])", "pages[0].widget", "unknown"},
  };
  const Journal journal = journal_with(0xff);
  for (const Case& c : cases) {
    // A fresh error for each row, so that a field and reason left by one row can't satisfy the
    // next.
    FieldError error;
    const Json value = doc(c.value);
    const BlockCheck result = validate_settings_block(c.block, value, &journal, error);
    const std::string label = std::string(c.block) + ": " + c.value;
    if (c.field[0] == '\0') {
      // The unexpected field and reason go into the message, because the comparison itself would
      // only show that the result was not Passed.
      EXPECT_EQ(result, BlockCheck::Passed) << label << " -> " << error.field << " " << error.reason;
    } else {
      EXPECT_EQ(result, BlockCheck::Failed) << label;
      EXPECT_EQ(error.field, c.field) << label;
      EXPECT_EQ(error.reason, c.reason) << label;
    }
  }
}

// Errors carry the index of the offending entry, and of two clashing entries the later one is
// named: in ["party_hat","crown"] the crown at index 1 fails with slot. A repeated bow would clash
// with itself in the same way, yet it must be reported as duplicate, so that reason takes
// precedence.
TEST_F(SettingsValidation, WornAccessories) {
  struct Case {
    const char* worn;
    // Only the glasses row narrows this set. Its first entry is unlocked and passes, so the locked
    // bow is reported at index 1 and not at 0.
    uint32_t unlocked_set;
    const char* field;
    const char* reason;
  };
  const uint32_t all = 0xff;
  const Case cases[] = {
      {R"(["bow","bow"])", all, "accessories.worn[1]", "duplicate"},
      {R"(["party_hat","crown"])", all, "accessories.worn[1]", "slot"},
      {R"(["cape"])", all, "accessories.worn[0]", "unknown"},
      {R"(["bow\u0000x"])", all, "accessories.worn[0]", "unknown"},
      {R"(["bow",3])", all, "accessories.worn[1]", "type"},
      {R"(["glasses","bow"])", unlocked({"glasses"}), "accessories.worn[1]", "locked"},
      {R"(["bow","crown","glasses","flower"])", all, "", ""},
      {R"({})", all, "accessories.worn", "type"},
  };
  for (const Case& c : cases) {
    // A valid shuffle stands ahead of worn, so every row also requires the check to get past it
    // and reach the list.
    const Json value = doc(std::string(R"({"shuffle":false,"worn":)") + c.worn + "}");
    const Journal journal = journal_with(c.unlocked_set);
    FieldError error;
    const bool ok = validate_accessories(&value, &journal, error);
    EXPECT_EQ(ok, c.field[0] == '\0') << c.worn;
    // These comparisons run for the passing row too, whose "" entries require that success leaves
    // the error empty.
    EXPECT_EQ(error.field, c.field) << c.worn;
    EXPECT_EQ(error.reason, c.reason) << c.worn;
  }
  FieldError error;
  const Json worn = doc(R"({"worn":["bow"]})");
  // Without a journal nothing counts as unlocked: a known accessory is refused as locked, and the
  // lock check is not skipped.
  EXPECT_FALSE(validate_accessories(&worn, nullptr, error));
  EXPECT_EQ(error.field, "accessories.worn[0]");
  EXPECT_EQ(error.reason, "locked");
  const Json shuffle = doc(R"({"shuffle":1})");
  // A wrongly typed shuffle is refused even when worn is absent. The error object still holds the
  // previous failure, so the check has to overwrite its field.
  EXPECT_FALSE(validate_accessories(&shuffle, nullptr, error));
  EXPECT_EQ(error.field, "accessories.shuffle");
}

// The web API's walk: every block in document order, then the body is read
// onto a copy of the live record, which replaces it only when all passed.
bool apply_body(const std::string& body, const Journal* journal, Settings& live,
                FieldError& error) {
  Json root;
  // Text that doesn't parse, or a root that isn't an object, fails without touching error. A
  // caller that passed in an empty error can tell this from a refused block, which names a field.
  if (json_parse(body, root) != JsonError::None || !root.is_object()) return false;
  for (auto it = root.begin(); it != root.end(); ++it) {
    // Only Failed stops the walk; any other result moves on to the next block.
    if (validate_settings_block(it.key(), it.value(), journal, error) == BlockCheck::Failed) {
      return false;
    }
  }
  // Starting from the live values lets secrets that the body leaves out survive, which the next
  // test depends on.
  Settings copy = live;
  read_settings_document(root, copy);
  live = std::move(copy);
  return true;
}

// A round trip: full settings are written without their secrets, applied to an otherwise default
// record and compared with the original. The journal has to unlock whatever full_settings wears,
// or the body would be refused as locked.
TEST_F(SettingsValidation, AValidDocumentIsAppliedWhole) {
  const Settings full = testing::full_settings();
  const Journal journal = journal_with(unlocked({"bow", "crown"}));
  Settings live;
  // The written body lacks these three secrets, so the live record must hold them beforehand; the
  // final comparison includes them.
  live.home_assistant.token = full.home_assistant.token;
  live.calendar.ical_url = full.calendar.ical_url;
  live.music.discord_token = full.music.discord_token;
  FieldError error;
  ASSERT_TRUE(apply_body(write_settings(full, false), &journal, live, error))
      << error.field << " " << error.reason;
  // Secrets and the wifi and security blocks stay out of a served document.
  Settings expected = full;
  // The order of these two lines matters: the first resets the whole block to defaults, the second
  // puts back the scenes, which do travel in the document.
  expected.adult = Settings{}.adult;
  expected.adult.scenes = full.adult.scenes;
  expected.wifi.password = "";
  expected.security = {};
  // Comparing the written form with secrets covers every member that write_settings emits, but a
  // member it doesn't emit would go unnoticed.
  EXPECT_EQ(write_settings(live, true), write_settings(expected, true));
}

// Valid blocks accompany the bad member in each body, so code that applied blocks as it met them
// could leave the record half changed. The pages entry also shows that one bad element after a
// good one is enough to refuse everything.
TEST_F(SettingsValidation, OneBadMemberLeavesTheLiveRecord) {
  const Journal journal = journal_with(0xff);
  const std::string good = R"("audio":{"ears":true},"music":{"talk":false},)";
  const std::string bad[] = {
      R"("audio":{"ear_sensitivity":101})",
      R"("pages":[{"widget":"clock"},{"widget":""}])",
      R"("accessories":{"worn":["bow","headphones"]})",
      R"("calendar":{"ical_url":"nope"})",
      R"("home":{"widget":"clock","settings":{"unit":"k"}})",
  };
  for (const std::string& member : bad) {
    // Rebuilt for each body, so a change that slipped through in one round can't become the
    // starting point of the next.
    Settings live = testing::full_settings();
    const std::string before = write_settings(live, true);
    FieldError error;
    EXPECT_FALSE(apply_body("{" + good + member + "}", &journal, live, error)) << member;
    EXPECT_EQ(write_settings(live, true), before) << member;
  }
}

}  // namespace
}  // namespace vormelind

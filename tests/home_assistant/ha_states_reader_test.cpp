/*
 * Feeds JSON lists of Home Assistant states to a streaming reader and compares the kept entries,
 * counters and error words with expected values. Most cases build list elements with entity(),
 * parse the text in one block through read(), and flatten the resulting pool into Entry values
 * that compare with ==. Other cases drive HaStatesReader directly: reset() with an entity limit
 * and a heap floor, then feed() for the pieces, then finish(). The free-heap reading is set by a
 * free function outside the reader, so the case that lowers it also puts it back.
 */
#include "home_assistant/ha_states_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/big_alloc.h"

namespace vormelind {
namespace {

// Owns copies of the three texts, so two results compare by content and outlive the pool they came
// from.
struct Entry {
  std::string id;
  std::string name;
  std::string unit;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const StringPool& pool) {
  std::vector<Entry> out;
  for (size_t i = 0; i < pool.size(); ++i) {
    out.push_back({pool.id_at(i), pool.name_at(i), pool.unit_at(i)});
  }
  return out;
}

// The attributes text is pasted in raw, which lets a case pass something that is not an object.
// The friendly_name inside context is a decoy: it comes after the attributes, so a reader that
// took names from other levels would overwrite the right one.
std::string entity(const std::string& id, const std::string& attributes = "{}") {
  return R"({"entity_id":")" + id + R"(","state":"on","attributes":)" + attributes +
         R"(,"context":{"id":"01H","friendly_name":"not this"}})";
}

// Reads the whole text in one piece; the error word or "" on success.
std::string read(const std::string& text, std::vector<Entry>* out = nullptr,
                 uint64_t* count = nullptr, uint64_t max_entities = 3000) {
  StringPool pool;
  std::string error;
  if (!parse_states_buffer(text.data(), text.size(), max_entities, pool, &error, count)) {
    return error;
  }
  // Reached after success alone, so a failed parse leaves the caller's vector as it was.
  if (out != nullptr) *out = entries(pool);
  return "";
}

TEST(HaStatesReader, KeepsIdNameAndUnitFromTheirOwnPlacesOnly) {
  // Eight elements behind leading blanks and before trailing junk, which must not turn a finished
  // list into an error. Names count directly inside an attributes object, not in a nested object,
  // a list or the entity's own level. Attributes that are a string still leave a valid entity with
  // empty texts, while a numeric entity_id drops the element.
  const std::string text =
      "  [" +
      entity("sensor.power",
             R"({"unit_of_measurement":"W","friendly_name":"Power","device_class":"power"})") +
      "," +
      entity("light.kitchen", R"({"friendly_name":"Kitchen","nested":{"friendly_name":"x"}})") +
      "," +
      R"({"friendly_name":"Wrong level","entity_id":"switch.a",)"
      R"("attributes":[{"friendly_name":"in a list"}]})" +
      "," + entity("sensor.odd", R"("not an object")") + "," +
      R"({"entity_id":7,"attributes":{}})" + "," + entity("Light.Upper") + "," +
      entity("sensor." + std::string(90, 'x')) + "," +
      R"({"entity_id":"light.x","state":1.5e3,"ok":true,"no":null,"neg":-1,)"
      R"("s":"\"\\/\b\f\n\r\t"})" +
      "]\n trailing {";
  std::vector<Entry> got;
  uint64_t count = 0;
  ASSERT_EQ(read(text, &got, &count), "");
  EXPECT_EQ(count, 5u);  // the capital-letter and 97-byte ids are neither counted nor kept
  // Sorted by id, not in document order: sensor.power came first in the text and is fourth here.
  const std::vector<Entry> want = {{"light.kitchen", "Kitchen", ""},
                                   {"light.x", "", ""},
                                   {"sensor.odd", "", ""},
                                   {"sensor.power", "Power", "W"},
                                   {"switch.a", "", ""}};
  EXPECT_EQ(got, want);
}

TEST(HaStatesReader, ErrorWords) {
  struct Case {
    std::string text;
    const char* word;
  };
  // The words separate a wrong start (no_list, which includes a byte order mark), text that ends
  // early (incomplete) and broken structure (invalid_json). Bare words and numbers are not checked
  // for spelling, so tru and 1.2.3 pass. Nesting is accepted to 32 levels and refused at the 33rd.
  const Case cases[] = {
      {"[]", ""},
      {" \t\r\n[ ]", ""},
      {"{}", "no_list"},
      {"\xEF\xBB\xBF[]", "no_list"},
      {"", "incomplete"},
      {"[", "incomplete"},
      {R"([{"entity_id":"a.b")", "incomplete"},
      {"[1,]", "invalid_json"},
      {R"([{"a":1,}])", "invalid_json"},
      {R"([{"a":1])", "invalid_json"},
      {R"([[1}])", "invalid_json"},
      {R"([{"a" 1}])", "invalid_json"},
      {R"([{1:2}])", "invalid_json"},
      {R"(["\x"])", "invalid_json"},
      {R"(["\u12g4"])", "invalid_json"},
      {"[tru,1.2.3,nul]", ""},
      {std::string(32, '[') + std::string(32, ']'), ""},
      {std::string(33, '[') + std::string(33, ']'), "too_deep"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.word) << c.text;
}

TEST(HaStatesReader, EscapesAndSurrogatePairsBecomeUtf8) {
  struct Case {
    const char* escaped;
    const char* bytes;
  };
  const Case cases[] = {
      {R"(caf\u00e9)", "caf\xC3\xA9"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\ud83dx)", "\xEF\xBF\xBDx"},
      {R"(\ude00)", "\xEF\xBF\xBD"},
      {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"(\ud83d\n)", "\xEF\xBF\xBD\n"},
      {R"(\ud83d)", "\xEF\xBF\xBD"},
      {R"(\u20ac\/)", "\xE2\x82\xAC/"},
      {R"(ab\u0000cd)", "ab"},
  };
  for (const Case& c : cases) {
    std::vector<Entry> got;
    ASSERT_EQ(
        read(
            "[" + entity("light.a", std::string(R"({"friendly_name":")") + c.escaped + "\"}") + "]",
            &got),
        "");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, c.bytes) << c.escaped;
  }
}

TEST(HaStatesReader, NamesAndUnitsAreCutAtCharacterBoundaries) {
  const std::string two_byte_at_47 = std::string(47, 'a') + "\xC3\xA9" + "bb";  // byte 48 continues
  const std::string ascii_60(60, 'n');
  const std::string long_id(200, 'z');
  struct Case {
    std::string attributes;
    Entry want;
  };
  // Names hold 48 bytes and units 16. The two-byte character at offset 47 would end at byte 49, so
  // it is dropped whole and 47 bytes remain. The degree sign likewise needs bytes 16 and 17 of the
  // unit, while sixteen plain digits and letters fit exactly. The 200-byte text serves as a name
  // here, not as an id.
  const Case cases[] = {
      {R"({"friendly_name":")" + two_byte_at_47 + "\"}", {"light.a", std::string(47, 'a'), ""}},
      {R"({"friendly_name":")" + ascii_60 + "\"}", {"light.a", std::string(48, 'n'), ""}},
      {R"({"unit_of_measurement":"0123456789abcdef"})", {"light.a", "", "0123456789abcdef"}},
      {R"({"unit_of_measurement":"0123456789abcde\u00b0"})", {"light.a", "", "0123456789abcde"}},
      {R"({"friendly_name":")" + long_id + "\"}", {"light.a", std::string(48, 'z'), ""}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> got;
    ASSERT_EQ(read("[" + entity("light.a", c.attributes) + "]", &got), "");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.want) << c.attributes;
  }
}

TEST(HaStatesReader, KeepsTheFirstEntitiesOfTheDocumentUpToTheLimitSorted) {
  std::string text = "[";
  // Counting down puts the smallest id last, so a reader that kept the 3000 smallest ids instead
  // of the first 3000 would be caught.
  for (int i = 3000; i >= 0; --i) {
    if (i != 3000) text += ",";
    text += entity("sensor.n" + std::to_string(i),
                   R"({"friendly_name":"N)" + std::to_string(i) + "\"}");
  }
  text += "]";
  std::vector<Entry> got;
  uint64_t count = 0;
  ASSERT_EQ(read(text, &got, &count), "");
  EXPECT_EQ(count, 3001u);
  ASSERT_EQ(got.size(), 3000u);
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));
  // The last entity of the document (sensor.n0) is the one counted but not kept.
  EXPECT_EQ(
      std::count_if(got.begin(), got.end(), [](const Entry& e) { return e.id == "sensor.n0"; }), 0);
  // Byte order, not numeric order: sensor.n1 is a prefix of sensor.n10 and sensor.n1000 and so
  // precedes them.
  EXPECT_EQ(got.front(), (Entry{"sensor.n1", "N1", ""}));
}

TEST(HaStatesReader, BytewiseFeedingEqualsOneBlock) {
  std::string text = "[";
  for (int i = 0; i < 40; ++i) {
    if (i > 0) text += ",\n ";
    text += entity("light.l" + std::to_string(i),
                   R"({"friendly_name":"L\u00e4mpchen \ud83d\ude00 )" + std::to_string(i) +
                       R"(","unit_of_measurement":"\u00b0C","list":[1,{"a":[true,null]}]})");
  }
  text += "]";
  HaStatesReader whole;
  whole.reset(3000, 0);
  ASSERT_TRUE(whole.feed(text.data(), text.size()));
  ASSERT_TRUE(whole.finish());
  HaStatesReader bytewise;
  bytewise.reset(3000, 0);
  for (char c : text) ASSERT_TRUE(bytewise.feed(&c, 1));
  ASSERT_TRUE(bytewise.finish());
  EXPECT_EQ(entries(bytewise.pool()), entries(whole.pool()));
  EXPECT_EQ(bytewise.count(), 40u);
  EXPECT_EQ(bytewise.bytes_read(), text.size());
  EXPECT_EQ(entries(whole.pool())[0].name, "L\xC3\xA4mpchen \xF0\x9F\x98\x80 0");
}

TEST(HaStatesReader, AFailedReaderRefusesEveryFurtherPieceUntilReset) {
  HaStatesReader reader;
  reader.reset(3000, 0);
  ASSERT_TRUE(reader.feed("[", 1));
  EXPECT_FALSE(reader.feed("}", 1));
  EXPECT_STREQ(reader.error(), "invalid_json");
  EXPECT_FALSE(reader.feed("]", 1));
  // The refused brace and the piece after it are not counted, just the opening bracket.
  EXPECT_EQ(reader.bytes_read(), 1u);
  EXPECT_FALSE(reader.finish());
  EXPECT_STREQ(reader.error(), "invalid_json");  // the first word stays
  reader.reset(3000, 0);
  // Without an error the word is a null pointer, not an empty string.
  EXPECT_EQ(reader.error(), nullptr);
  EXPECT_TRUE(reader.feed("[]", 2));
  EXPECT_TRUE(reader.finish());
}

TEST(HaStatesReader, StopsBelowTheFreeHeapFloorAndRemembersTheLowestReading) {
  HaStatesReader reader;
  // The floor is 20480 bytes: readings of 50000 and 30000 pass, and 20479 is one byte too low. The
  // other cases pass 0, which no reading can fall below.
  reader.reset(3000, 20480);
  set_free_heap(50000);
  ASSERT_TRUE(reader.feed("[", 1));
  set_free_heap(30000);
  ASSERT_TRUE(reader.feed(" ", 1));
  set_free_heap(20479);
  EXPECT_FALSE(reader.feed("]", 1));
  // Restored before the checks, because the setting outlives this reader and would reach later
  // tests.
  set_free_heap(SIZE_MAX);
  EXPECT_STREQ(reader.error(), "low_memory");
  EXPECT_EQ(reader.lowest_free_heap(), 20479u);
  EXPECT_EQ(reader.bytes_read(), 2u);
}

TEST(HaStatesReader, FailedBufferParseLeavesTheOutputAlone) {
  StringPool out;
  out.append("light.keep", "", "");
  std::string error;
  // Neither value is a default, so both show whether a failed call wrote to them. The text holds
  // one complete entity before it breaks off, and even that one must not reach the output.
  uint64_t count = 99;
  const std::string text = "[" + entity("light.a") + ",";
  EXPECT_FALSE(parse_states_buffer(text.data(), text.size(), 3000, out, &error, &count));
  EXPECT_EQ(error, "incomplete");
  EXPECT_EQ(count, 99u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_STREQ(out.id_at(0), "light.keep");
}

}  // namespace
}  // namespace vormelind

/*
 * Feeds JSON text to JsonPathReader and compares the calls it makes, one for each scalar, with the
 * path and value expected. Most tests go through read(), which runs reset, feed, finish and error
 * in that order on a fresh reader and returns what was seen. The others drive a reader directly,
 * to see what survives an error or a reset and whether feeding allocates. The limits pinned down
 * here are 12 levels, 32 bytes of a name, 120 bytes of a string and 32 characters of a number.
 */
#include "music/json_path_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/allocation_counter.h"

namespace vormelind {
namespace {

struct Reading {
  std::vector<std::string> calls;  // "path=value"
  bool fed = true;
  bool finished = false;
  std::string error;
};

// `user` must be the vector given to reset(). Path and value are copied during the call, so the
// record does not depend on the reader's buffers afterwards.
void collect(void* user, const char* path, const char* value, JsonPathReader&) {
  static_cast<std::vector<std::string>*>(user)->push_back(std::string(path) + "=" + value);
}

Reading read(const std::string& text, bool byte_by_byte = false) {
  Reading r;
  JsonPathReader reader;
  reader.reset(collect, &r.calls);
  if (byte_by_byte) {
    // Once a feed fails, the && skips the remaining bytes.
    for (char c : text) r.fed = r.fed && reader.feed(&c, 1);
  } else {
    r.fed = reader.feed(text.data(), text.size());
  }
  // finish() comes before error() because only the end of input can turn an unfinished document
  // such as "[1" into "incomplete".
  r.finished = reader.finish();
  r.error = reader.error() != nullptr ? reader.error() : "";
  return r;
}

using Calls = std::vector<std::string>;

// Array indices and member names are joined by "/", and a scalar at the root has an empty path.
// Nothing after "42" marks its end, so that value is only sure to be whole at finish().
TEST(JsonPathReader, PathsOfNestedValues) {
  const std::string doc = R"({"data":[{"id":1,"artist":{"name":"A"}},{"id":2}]})";
  const Reading r = read(doc);
  EXPECT_EQ(r.calls, (Calls{"data/0/id=1", "data/0/artist/name=A", "data/1/id=2"}));
  EXPECT_TRUE(r.finished);

  EXPECT_EQ(read("[1, 2]").calls, (Calls{"0=1", "1=2"}));
  const Reading number = read("42");
  EXPECT_EQ(number.calls, (Calls{"=42"}));
  EXPECT_TRUE(number.finished);
  EXPECT_EQ(read(R"({"a":[[true,null],{"b":false}],"c":"x"})").calls,
            (Calls{"a/0/0=true", "a/0/1=null", "a/1/b=false", "c=x"}));
}

TEST(JsonPathReader, CompletenessAndErrorWords) {
  struct Case {
    std::string text;
    bool complete;
    const char* error;
  };
  // Text that could still be continued is "incomplete"; text that no continuation could mend is
  // "invalid_json". Numbers are not held to the JSON grammar, so 1.2.3 and a lone minus pass, but
  // a 33rd character is refused.
  const Case cases[] = {
      {"[]", true, ""},
      {" {} ", true, ""},
      {"", false, "incomplete"},
      {" \n\t", false, "incomplete"},
      {"[1", false, "incomplete"},
      {"{\"a\"", false, "incomplete"},
      {"[1,]", false, "invalid_json"},
      {"{\"a\":1,}", false, "invalid_json"},
      {"[,1]", false, "invalid_json"},
      {"[1] [2]", false, "invalid_json"},
      {"[1}", false, "invalid_json"},
      {"{\"a\" 1}", false, "invalid_json"},
      {"[tru]", false, "invalid_json"},
      {"[nul]", false, "invalid_json"},
      {"[1.2.3,-]", true, ""},
      {"[\"a\x01\"]", false, "invalid_json"},
      {"[\"\\x\"]", false, "invalid_json"},
      {"[\"\\u12g4\"]", false, "invalid_json"},
      {"[" + std::string(33, '1') + "]", false, "invalid_json"},
      {"[" + std::string(32, '1') + "]", true, ""},
      {std::string(12, '[') + std::string(12, ']'), true, ""},
      {std::string(13, '[') + std::string(13, ']'), false, "too_deep"},
  };
  for (const Case& c : cases) {
    const Reading r = read(c.text);
    EXPECT_EQ(r.finished, c.complete) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

// Cutting is no error: the value or name is reported short and reading goes on.
TEST(JsonPathReader, LongValuesAreCutOnWholeCharacters) {
  EXPECT_EQ(read("[\"" + std::string(200, 'v') + "\"]").calls,
            (Calls{"0=" + std::string(120, 'v')}));
  // "é" no longer fits after 119 bytes; nothing later in the string is kept.
  EXPECT_EQ(read("[\"" + std::string(119, 'v') + "\xC3\xA9zz\"]").calls,
            (Calls{"0=" + std::string(119, 'v')}));
  const std::string long_name(40, 'm');
  EXPECT_EQ(read("{\"" + long_name + "\":1}").calls, (Calls{std::string(32, 'm') + "=1"}));
  // The longest path the limits allow: twelve levels of cut names.
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += "{\"" + std::string(40, static_cast<char>('a' + i)) + "\":";
  deep += "1" + std::string(12, '}');
  const Reading r = read(deep);
  ASSERT_EQ(r.calls.size(), 1u);
  // Twelve names of 32 bytes with eleven slashes make 395, and "=1" adds 2.
  EXPECT_EQ(r.calls[0].size(), 12u * 33u - 1u + 2u);
  EXPECT_TRUE(r.finished);
}

TEST(JsonPathReader, EscapesAndSurrogates) {
  EXPECT_EQ(read(R"(["\ud83d\ude00"])").calls, (Calls{"0=\xF0\x9F\x98\x80"}));
  EXPECT_EQ(read(R"(["\ude00"])").calls, (Calls{"0=\xEF\xBF\xBD"}));
  EXPECT_EQ(read(R"(["\ud83dx"])").calls, (Calls{"0=x"}));
  // The literal is split because "A" would otherwise be read as a further hex digit of \xBD.
  EXPECT_EQ(read(R"(["\ud83d\u0041"])").calls, (Calls{"0=\xEF\xBF\xBD"
                                                      "A"}));
  EXPECT_EQ(read(R"(["a\"\\\/\n\u00e9"])").calls, (Calls{"0=a\"\\/\n\xC3\xA9"}));
  EXPECT_EQ(read(R"({"k\u0041":1})").calls, (Calls{"kA=1"}));
}

// Single bytes put a break inside escapes, between surrogate halves, within numbers and literals,
// and around the 120-byte cut, so state must carry over between feeds.
TEST(JsonPathReader, ByteByByteGivesTheSameCallsAsOneBlock) {
  const std::string docs[] = {
      R"({"data":[{"id":302127,"artist":{"name":"Echo\/Vale \ud83d\ude00"},"album":{"id":1}}],)"
      R"("total":-1.5e3})",
      R"({"error":{"type":"DataException","message":"no data","code":800}})",
      "[1,2,[3,[4]],{\"x\":null}] ",
      "[\"" + std::string(150, 'z') + "\",true]",
  };
  for (const std::string& doc : docs) {
    const Reading whole = read(doc);
    const Reading bytes = read(doc, true);
    EXPECT_EQ(whole.calls, bytes.calls) << doc;
    EXPECT_TRUE(whole.finished && bytes.finished) << doc;
  }
}

// The value read ahead of the fault stays reported. Later input is refused even if valid by
// itself, and finish() keeps the first error word.
TEST(JsonPathReader, AfterAnErrorNothingMoreIsTaken) {
  JsonPathReader reader;
  std::vector<std::string> calls;
  reader.reset(collect, &calls);
  EXPECT_FALSE(reader.feed("[1,]", 4));
  EXPECT_FALSE(reader.feed("[2]", 3));
  EXPECT_STREQ(reader.error(), "invalid_json");
  EXPECT_FALSE(reader.finish());
  EXPECT_STREQ(reader.error(), "invalid_json");
  EXPECT_EQ(calls, (Calls{"0=1"}));
  // reset() makes the reader usable again. "{}" holds no scalar, so the null callback has nothing
  // to receive.
  reader.reset(nullptr, nullptr);
  EXPECT_TRUE(reader.feed("{}", 2));
  EXPECT_TRUE(reader.finish());
}

// Only counts, since collect() would itself allocate inside the measured stretch.
void count_value(void* user, const char*, const char*, JsonPathReader&) {
  ++*static_cast<int*>(user);
}

TEST(JsonPathReader, FeedingAllocatesNothing) {
  std::string doc = "{\"data\":[";
  for (int i = 0; i < 200; ++i) {
    doc += std::string(i > 0 ? "," : "") +
           R"({"id":12345,"artist":{"name":"\u00c9cho \ud83d\ude00 )" + std::string(300, 'x') +
           R"("},"n":[true,null,-1.5e3]})";
  }
  doc += "]}";
  JsonPathReader reader;
  int values = 0;
  reader.reset(count_value, &values);
  // The document is built and the reader reset before counting starts, and the checks wait until
  // it stops, so only feed() and finish() are measured.
  quillop_testing::g_allocations = 0;
  quillop_testing::g_counting = true;
  const bool fed = reader.feed(doc.data(), doc.size());
  const bool finished = reader.finish();
  quillop_testing::g_counting = false;
  EXPECT_TRUE(fed && finished);
  // Each entry has five scalars: id, name and the three in "n".
  EXPECT_EQ(values, 200 * 5);
  EXPECT_EQ(quillop_testing::g_allocations, 0u);
}

}  // namespace
}  // namespace vormelind

/*
 * Checks the JSON layer: parsing with named errors and a nesting limit, parsing through a filter,
 * type tests, writing in compact and pretty form, and the small readers that copy a member into a
 * typed variable. The parsers return a JsonError and fill the document on success only.
 * json_member gives a pointer that is null for a missing member, and the type tests and readers
 * accept that null, so lookups can be passed straight on. Many cases write a value and parse it
 * again to show that nothing is lost.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json_readers.h"

namespace vormelind {
namespace {

// The innermost array is empty, so the text is valid JSON at any depth and can fail on the nesting
// limit alone.
std::string nested(int levels) {
  return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
}

const char* parse_word(std::string_view text) {
  Json doc;
  return json_error_name(json_parse(text, doc));
}

TEST(JsonParse, ErrorWords) {
  struct Case {
    // A std::string rather than a char pointer, because some texts contain zero bytes.
    std::string text;
    const char* word;
  };
  // A text that stops too early is incomplete; one with a wrong byte is invalid, including broken
  // UTF-8 and anything but white space after the value. Objects and arrays both count towards the
  // ten levels, so an object around nested(10) is too deep. The texts with a zero byte need their
  // length given: cut at that byte, the first would be a valid "{}" and the last an empty input.
  const Case cases[] = {
      {"", "EmptyInput"},
      {" \r\n\t", "EmptyInput"},
      {"{", "IncompleteInput"},
      {"{\"a\":1", "IncompleteInput"},
      {"{\"a\":\"b", "IncompleteInput"},
      {"{\"a\":tru", "IncompleteInput"},
      {"[1,", "IncompleteInput"},
      {"{]", "InvalidInput"},
      {"{\"a\":1}x", "InvalidInput"},
      {"{\"a\":1}true", "InvalidInput"},
      {"{\"a\":1} {}", "InvalidInput"},
      {"[1 2]", "InvalidInput"},
      {"{\"a\":\"\xff\"}", "InvalidInput"},
      {"{\"a\":\"\xc3\x28\"}", "InvalidInput"},
      {"{'a':1}", "InvalidInput"},
      {nested(10), "Ok"},
      {nested(11), "TooDeep"},
      {"{\"a\":" + nested(9) + "}", "Ok"},
      {"{\"a\":" + nested(10) + "}", "TooDeep"},
      {" {\"a\":1} \r\n", "Ok"},
      {std::string("{}\0{\"x\":1}", 9), "InvalidInput"},
      {std::string("{\"a\":\"b\0\"}", 10), "InvalidInput"},
      {std::string("\0", 1), "InvalidInput"},
  };
  for (const Case& c : cases) EXPECT_STREQ(parse_word(c.text), c.word) << c.text;
}

// A repeated name takes the later value but keeps the place of its first appearance, so "b" stays
// in front with 3.
TEST(JsonParse, KeepsOrderAndLastDuplicateWins) {
  Json doc;
  ASSERT_EQ(json_parse(R"({"b":1,"a":2,"b":3})", doc), JsonError::None);
  EXPECT_EQ(json_write(doc), R"({"b":3,"a":2})");
  // Also in nested objects, with a container replaced by a scalar and back.
  ASSERT_EQ(json_parse(R"([{"x":{"y":1,"y":[2]},"z":0,"x":5},{"x":{"q":true}}])", doc), JsonError::None);
  EXPECT_EQ(json_write(doc), R"([{"x":5,"z":0},{"x":{"q":true}}])");
  EXPECT_EQ(json_member(doc[0], "x")->get<int>(), 5);
}

TEST(JsonParse, LargeFlatObjectKeepsEveryMemberInOrder) {
  std::string text = "{";
  for (int i = 0; i < 20000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  // The repeated k7 replaces the value far back in the object: the size stays 20000 and the order
  // of names is unchanged.
  text += ",\"k7\":-1}";
  Json doc;
  ASSERT_EQ(json_parse(text, doc), JsonError::None);
  ASSERT_EQ(doc.size(), 20000u);
  int expected = 0;
  for (auto it = doc.begin(); it != doc.end(); ++it, ++expected) {
    ASSERT_EQ(it.key(), "k" + std::to_string(expected));
  }
  EXPECT_EQ(json_member(doc, "k7")->get<int>(), -1);
  EXPECT_EQ(json_member(doc, "k19999")->get<int>(), 19999);
}

// The text breaks off after the object was opened, and still no part of it may show up in the
// output.
TEST(JsonParse, FailureLeavesOutputAlone) {
  Json doc = Json::object();
  doc["keep"] = true;
  EXPECT_EQ(json_parse("{\"a\":", doc), JsonError::IncompleteInput);
  EXPECT_EQ(json_write(doc), R"({"keep":true})");
}

// A true keeps a value whole, an object keeps the members it names, and the one element of an
// array filter applies to every element. A value of the wrong kind becomes null as a member or at
// the top, but is left out of an array: the 3 disappears, while {"b":4} stays as an empty object.
TEST(JsonParseFiltered, KeepsOnlyWhatTheFilterAsksFor) {
  struct Case {
    const char* filter;
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {R"({"a":true})", R"({"a":{"x":[1,2]},"b":{"c":3}})", R"({"a":{"x":[1,2]}})"},
      {R"({"a":{"b":true}})", R"({"a":{"b":"x","c":"y"},"d":1})", R"({"a":{"b":"x"}})"},
      {R"({"a":{"b":true}})", R"({"a":"text"})", R"({"a":null})"},
      {R"([{"a":true}])", R"([{"a":1,"b":2},3,{"b":4}])", R"([{"a":1},{}])"},
      {R"([{"a":true}])", R"({"a":1})", "null"},
      {R"({"a":false})", R"({"a":1})", "{}"},
  };
  for (const Case& c : cases) {
    Json filter;
    ASSERT_EQ(json_parse(c.filter, filter), JsonError::None);
    Json out;
    ASSERT_EQ(json_parse_filtered(c.text, filter, out), JsonError::None) << c.text;
    EXPECT_EQ(json_write(out), c.kept) << c.text;
  }
}

// The member "b" is dropped, yet its text is parsed in full, so it can still fail the whole call.
// The last argument replaces the limit of ten: the object and 31 arrays make exactly 32 levels.
TEST(JsonParseFiltered, DroppedValuesStillCountForNestingAndErrors) {
  Json filter;
  ASSERT_EQ(json_parse(R"({"a":true})", filter), JsonError::None);
  Json out = 7;
  EXPECT_EQ(json_parse_filtered(R"({"b":)" + nested(11) + "}", filter, out), JsonError::TooDeep);
  EXPECT_EQ(json_parse_filtered(R"({"b":[1,)", filter, out), JsonError::IncompleteInput);
  EXPECT_EQ(json_parse_filtered(R"({"b":[1,}})", filter, out), JsonError::InvalidInput);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(json_parse_filtered(R"({"b":)" + nested(31) + "}", filter, out, 32), JsonError::None);
}

// An integer must be written as one: 50.0 and 5e1 have the value 50 but don't count. It must also
// fit int32_t, so 3000000000 is a number but no integer, while both ends of the range are
// accepted.
TEST(JsonTypes, IntegersAreWrittenWithoutFractionAndFit32Bits) {
  Json doc;
  ASSERT_EQ(json_parse(R"({"a":50,"b":50.0,"c":5e1,"d":3000000000,"e":"50","f":true,
      "g":-2147483648,"h":2147483647,"i":-2147483649,"n":null})", doc), JsonError::None);
  int32_t v = 0;
  EXPECT_TRUE(json_get_integer(json_member(doc, "a"), v));
  EXPECT_EQ(v, 50);
  for (const char* key : {"b", "c", "d", "e", "f", "i", "n", "missing"}) {
    EXPECT_FALSE(json_is_integer(json_member(doc, key))) << key;
  }
  EXPECT_TRUE(json_get_integer(json_member(doc, "g"), v));
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_TRUE(json_is_integer(json_member(doc, "h")));
  EXPECT_TRUE(json_is_number(json_member(doc, "b")));
  EXPECT_TRUE(json_is_number(json_member(doc, "d")));
  EXPECT_FALSE(json_is_number(json_member(doc, "e")));
}

// Neither 1 nor "true" passes for a boolean. A member with the value null gives a pointer to it, a
// missing one gives a null pointer, and json_is_null is true for the first alone.
TEST(JsonTypes, BooleansAreLiteralsAndNullIsNotMissing) {
  Json doc;
  ASSERT_EQ(json_parse(R"({"t":true,"one":1,"s":"true","n":null})", doc), JsonError::None);
  EXPECT_TRUE(json_is_bool(json_member(doc, "t")));
  EXPECT_FALSE(json_is_bool(json_member(doc, "one")));
  EXPECT_FALSE(json_is_bool(json_member(doc, "s")));
  EXPECT_TRUE(json_is_null(json_member(doc, "n")));
  EXPECT_EQ(json_member(doc, "missing"), nullptr);
  EXPECT_FALSE(json_is_null(json_member(doc, "missing")));
}

// Lines end in CR LF with two spaces per level, empty containers stay on one line, and there is no
// line break after the last brace.
TEST(JsonWrite, PrettyForm) {
  Json doc;
  ASSERT_EQ(json_parse(R"({"a":1,"b":{},"c":[],"d":[true,{"e":null}],"f":-2.5})", doc),
            JsonError::None);
  EXPECT_EQ(json_write_pretty(doc),
            "{\r\n  \"a\": 1,\r\n  \"b\": {},\r\n  \"c\": [],\r\n  \"d\": [\r\n    true,\r\n"
            "    {\r\n      \"e\": null\r\n    }\r\n  ],\r\n  \"f\": -2.5\r\n}");
  EXPECT_EQ(json_write(doc), R"({"a":1,"b":{},"c":[],"d":[true,{"e":null}],"f":-2.5})");
}

TEST(JsonWrite, NumbersReadBackToTheSameValue) {
  // Includes 5e-324, the smallest positive double, which is lost if too few digits or too small an
  // exponent are written.
  for (double v : {0.1, 48.137154, -122.4194, 1e300, 5e-324, 3.0, -0.5}) {
    Json parsed;
    ASSERT_EQ(json_parse(json_write(Json(v)), parsed), JsonError::None);
    EXPECT_EQ(parsed.get<double>(), v);
  }
  EXPECT_EQ(json_write(Json(3.0)), "3");
  EXPECT_EQ(json_write(Json(-5)), "-5");
  // Negative zero stays a negative non-integer through a round trip.
  EXPECT_EQ(json_write(Json(-0.0)), "-0.0");
  Json parsed;
  ASSERT_EQ(json_parse(json_write(Json(-0.0)), parsed), JsonError::None);
  EXPECT_TRUE(parsed.is_number_float());
  // -0.0 compares equal to 0.0, so the sign has to be checked by itself.
  EXPECT_TRUE(std::signbit(parsed.get<double>()));
  EXPECT_FALSE(json_is_integer(&parsed));
}

TEST(JsonWrite, EscapesEveryControlByteAndRoundTrips) {
  std::string all;
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  // Appended with an explicit length, because a plain "\0" literal would add nothing.
  all += std::string("\0", 1);
  all += "Kopfhörer × \xF0\x9F\x91\xBB";
  Json doc = Json::object();
  doc["t"] = all;
  for (const std::string& text : {json_write(doc), json_write_pretty(doc)}) {
    Json parsed;
    ASSERT_EQ(json_parse(text, parsed), JsonError::None) << text;
    EXPECT_EQ(parsed["t"].get<std::string>(), all);
  }
  EXPECT_EQ(json_write(Json("\x01\x1f\x7f\t\"\\")), "\"\\u0001\\u001f\x7f\\t\\\"\\\\\"");
}

// The broken text is used as a member name as well as a value, since both have to be repaired when
// written.
TEST(JsonWrite, NeverThrowsOnBrokenUtf8AndStaysReadable) {
  const std::string broken[] = {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80",
                                "x\xe2\x82"};
  for (const std::string& text : broken) {
    Json doc = Json::object();
    doc[text] = text;
    std::string written;
    EXPECT_NO_THROW(written = json_write_pretty(doc));
    Json parsed;
    EXPECT_EQ(json_parse(written, parsed), JsonError::None) << written;
  }
}

// Every byte that belongs to no valid character gets its own U+FFFD: the three bytes of a
// surrogate become three, and the two bytes of a cut-off character become two.
TEST(JsonWrite, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"\xff", r},
      {"a\xc3", "a" + r},
      {"\xed\xa0\x80", r + r + r},  // a surrogate is no character
      {"\xc0\xaf", r + r},          // nor is an overlong form
      {"x\xe2\x82", "x" + r + r},
      {"\xc3\xa4\xe2\x82\xac", "\xc3\xa4\xe2\x82\xac"},  // "ä€" stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_write(Json(c.text)), "\"" + c.written + "\"") << c.written;
  }
}

// The target keeps its old value on anything unsuitable: 0 and 10 lie outside 1..9, and 3.0, "3"
// and true are not integers. A null pointer is accepted and changes nothing.
TEST(JsonReaders, ReadIntInRangeTakesOnlyIntegersInRange) {
  Json doc;
  ASSERT_EQ(json_parse(R"([0,10,3.0,"3",true,3])", doc), JsonError::None);
  uint8_t target = 7;
  for (size_t i = 0; i < 5; ++i) {
    read_int_in_range(&doc[i], target, 1, 9);
    EXPECT_EQ(target, 7) << i;
  }
  read_int_in_range(nullptr, target, 1, 9);
  EXPECT_EQ(target, 7);
  read_int_in_range(&doc[5], target, 1, 9);
  EXPECT_EQ(target, 3);
}

TEST(JsonReaders, BoolsFlagsAndTexts) {
  Json doc;
  ASSERT_EQ(json_parse(R"({"off":false,"zero":0,"s":"a\tb\nc","n":5})", doc), JsonError::None);
  bool flag = true;
  read_bool_if_bool(json_member(doc, "zero"), flag);
  EXPECT_TRUE(flag);
  read_bool_if_bool(json_member(doc, "off"), flag);
  EXPECT_FALSE(flag);
  // The flag is on unless the member is the literal false: missing counts as on, and so does the
  // number 0.
  EXPECT_TRUE(read_flag_default_on(Json::object(), "off"));
  EXPECT_TRUE(read_flag_default_on(doc, "zero"));
  EXPECT_FALSE(read_flag_default_on(doc, "off"));
  // Tabs and line breaks become single spaces, the limit cuts the end off, and a value that isn't
  // a string gives an empty text.
  EXPECT_EQ(variant_to_string(json_member(doc, "s"), 100), "a b c");
  EXPECT_EQ(variant_to_string(json_member(doc, "s"), 3), "a b");
  EXPECT_EQ(variant_to_string(json_member(doc, "n"), 100), "");
  EXPECT_EQ(variant_to_string(nullptr, 100), "");
}

// Both limits are in bytes and "ä" takes two. With a limit of 2, variant_to_string keeps half of
// it and variant_to_text stops before it. At 5 the whole text fits: 1 + 2 + 1 + 1.
TEST(JsonReaders, TextsAreCutBetweenCharacters) {
  Json doc;
  ASSERT_EQ(json_parse("{\"s\":\"a\\u00e4\\nb\",\"n\":1}", doc), JsonError::None);
  EXPECT_EQ(variant_to_string(json_member(doc, "s"), 2), "a\xC3");
  EXPECT_EQ(variant_to_text(json_member(doc, "s"), 2), "a");
  EXPECT_EQ(variant_to_text(json_member(doc, "s"), 5), "a\xC3\xA4 b");
  EXPECT_EQ(variant_to_text(json_member(doc, "n"), 5), "");
}

// n is not checked, so the count handed to read_flag_bits must not exceed the three names.
const char* flag_name(uint32_t n) {
  static const char* const kNames[] = {"a", "b", "c"};
  return kNames[n];
}

// Bit n belongs to the member flag_name(n). From 1110, "a" sets bit 0 and "b" clears bit 1, which
// gives 1101. A value that is no object, or a null pointer, returns the bits unchanged.
TEST(JsonReaders, FlagBitsChangeOnlyTheBooleanMembersNamed) {
  Json doc;
  ASSERT_EQ(json_parse(R"({"a":true,"b":false,"c":1,"d":false})", doc), JsonError::None);
  // Bit 3 is outside the count and bit 2's member is no boolean: both stay.
  EXPECT_EQ(read_flag_bits(&doc, 0b1110u, 3, flag_name), 0b1101u);
  EXPECT_EQ(read_flag_bits(json_member(doc, "c"), 0b1110u, 3, flag_name), 0b1110u);
  EXPECT_EQ(read_flag_bits(nullptr, 0b1u, 3, flag_name), 0b1u);
}

// Both limits are inclusive: 3600 fails against 3599 but passes against 3600, and -30 is accepted
// as the lower end. The string reader likewise keeps the old text when the member is a number.
TEST(JsonReaders, WiderIntegersAndStrings) {
  Json doc;
  ASSERT_EQ(json_parse(R"({"big":3600,"neg":-30,"s":"x","n":1})", doc), JsonError::None);
  uint16_t wide = 60;
  read_int_in_range(json_member(doc, "big"), wide, 0, 3599);
  EXPECT_EQ(wide, 60);
  read_int_in_range(json_member(doc, "big"), wide, 0, 3600);
  EXPECT_EQ(wide, 3600);
  int8_t small = 0;
  read_int_in_range(json_member(doc, "neg"), small, -30, 20);
  EXPECT_EQ(small, -30);
  std::string text = "keep";
  read_string_if_string(json_member(doc, "n"), text);
  EXPECT_EQ(text, "keep");
  read_string_if_string(json_member(doc, "s"), text);
  EXPECT_EQ(text, "x");
}

}  // namespace
}  // namespace vormelind

/*
 * Pins down small text helpers: trimming, URL normalization, number parsing, text comparison,
 * retry delays and cutting UTF-8 to a byte limit. Where a parser can refuse its input, the tests
 * preset the result and require it to be unchanged after a refusal; they also require a null
 * result pointer to be accepted for valid input.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace vormelind {
namespace {

TEST(Trim, CutsCLocaleWhitespaceOnly) {
  EXPECT_EQ(trim(" \t\n\v\f\rab c\r\n "), "ab c");
  EXPECT_EQ(trim(" \t\r\n"), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("\xc2\xa0x\xc2\xa0"), "\xc2\xa0x\xc2\xa0");  // no-break space is kept
}

// The scheme is lowered while host and path keep their case. Trailing slashes go, and so does one
// final /api, matched by exact case: /API/ keeps its API, and /api/api loses only the last part.
TEST(NormalizeUrl, AcceptedAddresses) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"HTTP://Host:8123/API/", "http://Host:8123/API"},
      {"http://host:8123/api/", "http://host:8123"},
      {"http://host/api/api", "http://host/api"},
      {"HtTpS://Example.org///", "https://Example.org"},
      {"http://[fe80::1]:8123", "http://[fe80::1]:8123"},
      {"http://host/%7Euser", "http://host/%7Euser"},
      {" \r\n http://192.168.1.5:8123 \n", "http://192.168.1.5:8123"},
      {"  http://h/" + std::string(119, 'a') + "  ", nullptr},  // 128 after trimming
  };
  for (const Case& c : cases) {
    std::string result = "untouched";
    ASSERT_TRUE(normalize_url(c.in, &result)) << c.in;
    // A null out stands for the trimmed input unchanged. That row has 9 + 119 = 128 bytes, the
    // longest accepted here; the refused list holds the same address with one more.
    EXPECT_EQ(result, c.out ? c.out : trim(c.in)) << c.in;
  }
  EXPECT_TRUE(normalize_url("http://host", nullptr));
}

TEST(NormalizeUrl, RefusedAddressesLeaveTheResult) {
  const std::string refused[] = {
      "ftp://host", "http://", "http:///x", "http://:8123", "http://host/path?x=1",
      "http://ho st", "http://host#x", "http://user@host", "http://a+b", "http://h\xc3\xa4",
      "http://api", "https://api/", "http:/host", "", "   \t", "http://h/" + std::string(120, 'a'),
      "http://host/\x7f",
  };
  for (const std::string& text : refused) {
    std::string result = "untouched";
    EXPECT_FALSE(normalize_url(text, &result)) << text;
    EXPECT_EQ(result, "untouched");
  }
}

// Hex takes a binary exponent, so -0x1p-2 is -(1/4). Values out of range succeed with infinity or
// zero, and digits and exponent must be weighed together: 0.0000001e4940 is 1e4933, still far
// beyond a double.
TEST(ParseNumber, StrtodSyntax) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {" 42 ", 42},     {"1e3", 1000},    {"-2.5", -2.5}, {"+7", 7},       {".5", 0.5},
      {"5.", 5},        {"0x1A", 26},     {"-0x1p-2", -0.25}, {"1E+2", 100}, {"\t-0\n", 0},
      {"inf", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {"1e999", HUGE_VAL}, {"1e-999", 0},
      // Beyond even a long double's range: strtod still gives infinity or zero.
      {"1e5000", HUGE_VAL}, {"-1e5000", -HUGE_VAL}, {"1e-5000", 0}, {"-1e-5000", 0},
      {"0x1p99999", HUGE_VAL}, {"-0x1p99999", -HUGE_VAL}, {"0x1p-99999", 0},
      {"0.0000001e4940", HUGE_VAL}, {"100000e-4960", 0}, {"0x.001p99999", HUGE_VAL},
      {"1e99999999999999999999999", HUGE_VAL}, {"1e-99999999999999999999999", 0},
  };
  for (const Case& c : cases) {
    double value = 99;
    ASSERT_TRUE(parse_number(c.text, &value)) << c.text;
    // Zero and negative zero compare equal, so the sign of a zero result is not checked.
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_TRUE(parse_number("12", nullptr));
}

// strtod would accept a leading part of some of these, such as the 42 of 42abc or the 0 of 0x;
// here the whole text has to be a number. NaN is refused although infinity is accepted.
TEST(ParseNumber, RefusesPartialOrNotANumber) {
  for (const char* text : {"42abc", "", "  ", "nan", "-nan", "NaN(1)", "1,5", "+-1", "--1", "0x",
                           "0x-1", "1 2", "e5", "+", "0x1p", "1e", "0xinf", "-0xinfinity",
                           "0x1p+-5", "0x1p+-99999", "0x.p1"}) {
    double value = 99;
    EXPECT_FALSE(parse_number(text, &value)) << text;
    EXPECT_EQ(value, 99);
  }
}

TEST(ParseNumber, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the returned pointer.
  std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  double value = 0;
  EXPECT_TRUE(parse_number("1.5", &value));
  EXPECT_EQ(value, 1.5);
  EXPECT_FALSE(parse_number("1,5", &value));
  // The locale belongs to the whole process, so it must be put back for later tests. The checks
  // above use EXPECT, which continues after a failure and still reaches this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(EqualConstantTime, ComparesWholeTexts) {
  EXPECT_TRUE(equal_constant_time("", ""));
  EXPECT_TRUE(equal_constant_time("secret", "secret"));
  EXPECT_FALSE(equal_constant_time("secret", "secreT"));
  EXPECT_FALSE(equal_constant_time("Secret", "secret"));
  EXPECT_FALSE(equal_constant_time("secret", "secret1"));
  EXPECT_FALSE(equal_constant_time("", "x"));
  // The explicit length keeps the bytes after the NUL; built from the bare literals, both strings
  // would be just "a" and compare equal.
  EXPECT_FALSE(equal_constant_time(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(RetryDelay, StepsThenLastEntry) {
  const uint32_t expected[] = {5000, 10000, 30000, 60000, 60000};
  for (uint8_t failures = 0; failures < 5; ++failures) {
    EXPECT_EQ(retry_delay_ms(failures), expected[failures]);
  }
  // Counts near the top of uint8_t must also stay on the last delay.
  EXPECT_EQ(retry_delay_ms(250), 60000u);
  EXPECT_EQ(retry_delay_ms(255), 60000u);
}

}  // namespace
}  // namespace vormelind

TEST(CutUtf8, NeverSplitsACharacter) {
  const struct { std::string_view text; size_t max; std::string_view expected; } cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"a\xC3\xA9", 2, "a"},                 // é would be split
      {"\xE2\x82\xAC", 2, ""},               // € alone does not fit
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vormelind::cut_utf8(c.text, c.max), c.expected) << c.text;
}

// The limit counts bytes, and the ellipsis takes three of them: with 10, Zahnarzttermin keeps 7
// letters. Spaces before the ellipsis are dropped, as is a character that would be split, so three
// two-byte letters with a limit of 4 leave only the ellipsis.
TEST(TruncateUtf8, EndsWithAnEllipsisWithinTheLimit) {
  const struct { std::string_view text; size_t max; std::string_view expected; } cases[] = {
      {"Zahnarzttermin", 10, "Zahnarz\xE2\x80\xA6"},
      {"ab    cdef", 8, "ab\xE2\x80\xA6"},
      {"abcdef\xC3\xA9xyz", 10, "abcdef\xE2\x80\xA6"},
      {"short", 5, "short"},
      {"anything", 3, "\xE2\x80\xA6"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xE2\x80\xA6"},
  };
  for (const auto& c : cases) EXPECT_EQ(vormelind::truncate_utf8(c.text, c.max), c.expected) << c.text;
}

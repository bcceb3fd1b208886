/*
 * Runs the calendar and voice address normalizers through tables of input and expected result, and
 * the voice language check through word lists. Both tables go through check(), which calls the
 * normalizer with an output string and again with null, and expects the same verdict.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/calendar_url.h"
#include "core/voice_config.h"

namespace vormelind {
namespace {

struct Case {
  std::string input;
  const char* output;  // null: refused
};

template <typename Normalize>
void check(const Case& c, Normalize normalize) {
  // A refused input must leave the output alone, so this seed text has to survive.
  std::string out = "unchanged";
  const bool ok = normalize(c.input, &out);
  EXPECT_EQ(ok, c.output != nullptr) << c.input;
  EXPECT_EQ(out, c.output != nullptr ? c.output : "unchanged") << c.input;
  EXPECT_EQ(normalize(c.input, nullptr), ok) << c.input;
}

TEST(CalendarUrl, Normalisation) {
  // Outer blanks are cut, the scheme is lowered and webcal or webcals becomes https, while host
  // and path keep their case. Blanks, quotes, backslashes and non-ASCII bytes inside are refused,
  // not escaped.
  const Case cases[] = {
      {"  WEBCAL://Host.example/Cal.ics \t", "https://Host.example/Cal.ics"},
      {"HTTP://Host/Path", "http://Host/Path"},
      {"https://h/x", "https://h/x"},
      {"webcals://host", "https://host"},
      {"https://h/a%20b", "https://h/a%20b"},
      {"ftp://host/x", nullptr},
      {"host.example/cal.ics", nullptr},
      {"/relative/path", nullptr},
      {"https://", nullptr},
      {"webcal://", nullptr},
      {"https:///x", nullptr},
      {"https://:80", nullptr},
      {"https://?q", nullptr},
      {"https://@h", nullptr},
      {"https://h/a b", nullptr},
      {"https://h/a\tb", nullptr},
      {"https://h/a\"b", nullptr},
      {"https://h/a\\b", nullptr},
      {"https://h/\xC3\xBC", nullptr},
      {"https://h/\x7f", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"https://h/" + std::string(1015, 'a'), nullptr},
  };
  for (const Case& c : cases) check(c, normalize_calendar_url);
  // The limit of 1024 applies after trimming: 10 characters of prefix plus 1014 fit, and the four
  // outer blanks don't count.
  const std::string longest = "https://h/" + std::string(1014, 'a');
  ASSERT_EQ(longest.size(), 1024u);
  EXPECT_TRUE(normalize_calendar_url("  " + longest + "  ", nullptr));
}

TEST(VoiceUrl, Normalisation) {
  // Trailing /v1 and /api are stripped, repeatedly if need be, but only as whole path segments:
  // /v1x stays, and so does a host named v1.
  const Case cases[] = {
      {"http://voice.local:8080/v1", "http://voice.local:8080"},
      {"http://voice.local/v1/v1/", "http://voice.local"},
      {"HTTP://Voice/api/", "http://Voice"},
      {"http://h/x/v1/", "http://h/x"},
      {"http://v1", "http://v1"},
      {"http://h/v1x", "http://h/v1x"},
      {"ftp://h", nullptr},
      {"http://h/?x=1", nullptr},
  };
  for (const Case& c : cases) check(c, normalize_voice_url);
}

TEST(VoiceLanguage, ExactWordsOnly) {
  for (const char* word : {"follow", "auto", "de", "en"}) EXPECT_TRUE(is_voice_language(word));
  for (const char* word : {"fr", "EN", "", "de "}) EXPECT_FALSE(is_voice_language(word));
}

}  // namespace
}  // namespace vormelind

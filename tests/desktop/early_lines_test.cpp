#include "desktop/process/early_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

// Only a language the command line names changes the words; anything the
// program does not speak stays English, as without --lang.
TEST(EarlyLines, FollowTheNamedLanguage) {
  struct Case {
    const char* lang;
    const char* wayland_only_starts;
  } const cases[] = {
      {"", "this session offers only Wayland"},
      {"en", "this session offers only Wayland"},
      {"de", "diese Sitzung bietet nur Wayland"},
      {"fr", "this session offers only Wayland"},
      {"DE", "this session offers only Wayland"},
  };
  for (const Case& c : cases) {
    const EarlyLines& lines = early_lines(c.lang);
    EXPECT_EQ(std::string(lines.wayland_only).rfind(c.wayland_only_starts, 0), 0u) << c.lang;
  }
}

// Each language has every line, and the two never share one.
TEST(EarlyLines, GermanIsWhole) {
  const EarlyLines& en = early_lines("en");
  const EarlyLines& de = early_lines("de");
  for (auto field : {&EarlyLines::wayland_only, &EarlyLines::not_started, &EarlyLines::no_display,
                     &EarlyLines::already_running, &EarlyLines::already_running_back,
                     &EarlyLines::no_lock}) {
    ASSERT_NE(de.*field, nullptr);
    EXPECT_NE(std::string(de.*field), "");
    EXPECT_NE(std::string(de.*field), std::string(en.*field));
  }
}

}  // namespace
}  // namespace tavik

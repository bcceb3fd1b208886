#include "desktop/process/early_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

// A language the command line names is read as the settings read it: "en"
// is English, any other German; without one the words are English.
TEST(EarlyLines, FollowTheNamedLanguage) {
  struct Case {
    const char* lang;
    const char* wayland_only_starts;
  } const cases[] = {
      {"", "this session offers only Wayland"},
      {"en", "this session offers only Wayland"},
      {"de", "diese Sitzung bietet nur Wayland"},
      {"fr", "diese Sitzung bietet nur Wayland"},
      {"DE", "diese Sitzung bietet nur Wayland"},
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

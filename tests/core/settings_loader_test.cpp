/*
 * Checks parse_settings, which reads stored text into a record and brings older documents up to
 * date on the way. The version member decides whether the upgrade applies, and values in the
 * document win over those the upgrade fills in. Text that does not parse, or whose root is no
 * object, must leave the record as it was and name the reason in the error string.
 */
#include "core/settings_loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/settings_document.h"
#include "settings_fixtures.h"

namespace vormelind {
namespace {

struct UpgradeCase {
  const char* doc;
  std::function<void(const Settings&)> check;
};

TEST(SettingsLoader, VersionDecidesTheUpgrade) {
  // A version that is missing, a string, 3.0 or negative is treated as old, so language becomes
  // de. Version 4 is not upgraded and keeps the defaults. An empty name turns into Tavik from
  // version 2 but stays empty from version 3, and an invalid network_name falls back to vormelind
  // or quillop in the same way.
  const UpgradeCase cases[] = {
      {R"({})", [](const Settings& s) {
         EXPECT_EQ(s.language, "de");
         EXPECT_TRUE(s.modules.claude);
         EXPECT_EQ(s.network_name, "vormelind");
         EXPECT_EQ(s.name, "Tavik");
       }},
      {R"({"language":"en"})", [](const Settings& s) { EXPECT_EQ(s.language, "en"); }},
      {R"({"version":3.0})", [](const Settings& s) { EXPECT_EQ(s.language, "de"); }},
      {R"({"version":"3"})", [](const Settings& s) { EXPECT_EQ(s.language, "de"); }},
      {R"({"version":-4})", [](const Settings& s) { EXPECT_EQ(s.language, "de"); }},
      {R"({"version":4})", [](const Settings& s) {
         EXPECT_EQ(s.language, "en");
         EXPECT_FALSE(s.modules.claude);
       }},
      {R"({"version":2,"name":""})", [](const Settings& s) { EXPECT_EQ(s.name, "Tavik"); }},
      {R"({"version":2,"name":"Bo"})", [](const Settings& s) { EXPECT_EQ(s.name, "Bo"); }},
      {R"({"version":3,"name":""})", [](const Settings& s) { EXPECT_EQ(s.name, ""); }},
      {R"({"version":2,"modules":{"claude":false}})",
       [](const Settings& s) { EXPECT_FALSE(s.modules.claude); }},
      {R"({"version":2,"network_name":"Bad Name"})",
       [](const Settings& s) { EXPECT_EQ(s.network_name, "vormelind"); }},
      {R"({"version":3,"network_name":"Bad Name"})",
       [](const Settings& s) { EXPECT_EQ(s.network_name, "quillop"); }},
  };
  for (const UpgradeCase& c : cases) {
    Settings s;
    // Success must leave the caller's string alone, so it starts with a marker.
    std::string error = "untouched";
    ASSERT_TRUE(parse_settings(c.doc, s, &error)) << c.doc;
    EXPECT_EQ(error, "untouched");
    SCOPED_TRACE(c.doc);
    c.check(s);
  }
}

TEST(SettingsLoader, StoredDocumentLoadsWhole) {
  const std::string text = testing::stored(testing::full_settings());
  Settings s;
  ASSERT_TRUE(parse_settings(text, s, nullptr));
  EXPECT_EQ(testing::stored(s), text);
}

TEST(SettingsLoader, ACutDocumentChangesNothing) {
  const std::string text = testing::stored(testing::full_settings());
  Settings base;
  // Lists are empty by default; one rule makes a parse that cleared them visible.
  base.home_assistant.rules.push_back({"a.b", "on", "", "", Reaction::Say, "", 5});
  const std::string before = testing::stored(base);
  // Every cut through the opening members meets each kind of token; further
  // on a sample keeps the run short.
  constexpr size_t kEveryCutUpTo = 600;
  // Stops before the full length, because the whole text would parse.
  for (size_t length = 0; length < text.size(); ++length) {
    if (length > kEveryCutUpTo && length % 7 != 0) continue;
    Settings s = base;
    std::string error;
    ASSERT_FALSE(parse_settings(text.substr(0, length), s, &error)) << length;
    EXPECT_EQ(error, length == 0 ? "EmptyInput" : "IncompleteInput") << length;
    // Writing the record costs more than the parse; a sample shows it untouched.
    if (length % 10 == 0) {
      // Past 600 both filters apply, so the record is compared at multiples of 70.
      ASSERT_EQ(testing::stored(s), before) << length;
    }
  }
}

TEST(SettingsLoader, NonObjectRoot) {
  Settings s;
  std::string error;
  EXPECT_FALSE(parse_settings("[]", s, &error));
  EXPECT_EQ(error, "settings must be a JSON object");
  // Text after a complete object fails the parse, unlike the array above, which parses but is
  // refused as a root.
  EXPECT_FALSE(parse_settings("{} x", s, &error));
  EXPECT_EQ(error, "InvalidInput");
  EXPECT_EQ(testing::stored(s), testing::stored(Settings{}));
}

}  // namespace
}  // namespace vormelind

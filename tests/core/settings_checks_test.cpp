/*
 * Runs the single-value checks and the widget slot validation over tables of JSON input, comparing
 * the field path and reason left in FieldError. Most cases end in expect_result, where an empty
 * expected field stands for success. The slot tests depend on a global registry of widget types,
 * so the WidgetLayout fixture clears and refills it before a test and clears it afterwards. Inputs
 * are parsed from text, which keeps the difference between 50 and 50.0 that the number checks rely
 * on.
 */
#include "core/settings_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "core/widget_types.h"
#include "json_fixtures.h"

namespace vormelind {
namespace {

using testing::doc;

struct Expect {
  const char* field;  // "" when the check passes
  const char* reason;
};

// On an expected pass the error is printed but not compared, and the early return keeps the
// failure checks from running. The input text goes into the messages because one loop covers many
// cases.
void expect_result(bool ok, const FieldError& error, const Expect& e, const std::string& input) {
  if (e.field[0] == '\0') {
    EXPECT_TRUE(ok) << input << " -> " << error.field << " " << error.reason;
    return;
  }
  EXPECT_FALSE(ok) << input;
  EXPECT_EQ(error.field, e.field) << input;
  EXPECT_EQ(error.reason, e.reason) << input;
}

TEST(SettingsChecks, ValueChecks) {
  // Near misses sit beside good values: 1 is no bool, 50.0 and 1e2 are whole but written as
  // floats, 3000000000 does not fit a signed 32-bit integer, and over is one character longer than
  // max.
  const Json v = doc(R"({"t":true,"one":1,"s":"true","n":null,"a":[],"o":{},"i":50,"f":50.0,
      "e":1e2,"big":3000000000,"digits":"5","empty":"","tab":"a\tb","del":"a\u007f",
      "max":"abcd","over":"abcde","utf8":"äb"})");
  FieldError error;
  const auto m = [&](const char* key) { return json_member(v, key); };
  EXPECT_TRUE(require_bool(m("t"), "x", error));
  for (const char* key : {"one", "s", "n", "a", "o", "missing"}) {
    // Reset for each key, or the reason left by the previous one would satisfy the check below.
    error = {};
    EXPECT_FALSE(require_bool(m(key), "x", error));
    EXPECT_EQ(error.reason, "type") << key;
  }
  // An empty reason marks a value that must pass.
  struct StringCase { const char* key; const char* reason; };
  for (const StringCase& c : {StringCase{"one", "type"}, {"missing", "type"}, {"empty", "empty"},
                              {"tab", "invalid"}, {"del", "invalid"}, {"over", "too_long"},
                              {"max", ""}, {"utf8", ""}}) {
    error = {};
    // The limits are 1 and 4, so abcd just fits and abcde is too_long. The tab and 0x7f are
    // refused as control characters, while the non-ASCII letter in utf8 is accepted.
    const bool ok = check_string(m(c.key), 1, 4, "f", error);
    expect_result(ok, error, {c.reason[0] ? "f" : "", c.reason}, c.key);
  }
  for (const StringCase& c : {StringCase{"f", "type"}, {"e", "type"}, {"big", "type"},
                              {"digits", "type"}, {"t", "type"}, {"n", "type"},
                              {"missing", "type"}, {"i", ""}, {"one", "range"}}) {
    error = {};
    // Both a wrong type and a whole float give "type"; "range" is kept for real integers. With
    // limits 2 and 50, 50 still passes and 1 does not.
    const bool ok = check_number_range(m(c.key), 2, 50, "f", error);
    expect_result(ok, error, {c.reason[0] ? "f" : "", c.reason}, c.key);
  }
}

class WidgetLayout : public ::testing::Test {
 protected:
  // Clearing comes first so that types left by an earlier test cannot mix with the built-in ones.
  void SetUp() override {
    clear_widget_types();
    register_builtin_widget_types();
  }
  void TearDown() override { clear_widget_types(); }
};

TEST_F(WidgetLayout, SlotCases) {
  // size is the size the position asks for, and path is the prefix the reported field must start
  // with.
  struct Case {
    const char* slot;
    WidgetSize size;
    bool allow_empty;
    const char* path;
    Expect expect;
  };
  const WidgetSize S = WidgetSize::Small, F = WidgetSize::Full;
  // Rows show which fault is reported first and what is let through. An empty widget skips its
  // settings, so 5 passes there, but its size must still fit. A null size or settings is accepted
  // like a missing one. For {"widget":5,"foo":1} the unknown member foo is reported, not the wrong
  // type of widget.
  const Case cases[] = {
      {R"({"widget":""})", S, true, "home", {"", ""}},
      {R"({"widget":"","settings":5})", S, true, "home", {"", ""}},
      {R"({"widget":"","size":"full"})", S, true, "home", {"home.size", "invalid"}},
      {R"({"widget":"clock","size":null})", S, true, "home", {"", ""}},
      {R"({"widget":"clock","size":1})", S, true, "home", {"home.size", "invalid"}},
      {R"({"widget":"clock","size":"small","settings":null})", S, true, "home", {"", ""}},
      {R"([])", S, true, "home", {"home", "type"}},
      {R"({"widget":""})", F, false, "pages[0]", {"pages[0].widget", "empty"}},
      {R"({"size":"full"})", F, false, "pages[0]", {"pages[0].widget", "type"}},
      {R"({"widget":5,"foo":1})", F, false, "pages[2]", {"pages[2].foo", "unknown"}},
      {R"({"widget":"radar"})", F, false, "pages[0]", {"pages[0].widget", "unknown"}},
      {R"({"widget":"weather"})", WidgetSize::Wide, false, "p", {"p.widget", "size"}},
      {R"({"widget":"clock","settings":[]})", F, false, "p", {"p.settings", "type"}},
      {R"({"widget":"clock","settings":{"format_24h":1}})", F, false, "p",
       {"p.settings.format_24h", "type"}},
      {R"({"widget":"clock","settings":{"Format_24h":true}})", F, false, "p",
       {"p.settings.Format_24h", "unknown"}},
      {R"({"widget":"timer","settings":{"preset_1":3.0}})", F, false, "p",
       {"p.settings.preset_1", "type"}},
      {R"({"widget":"timer","settings":{"preset_1":3000000000}})", F, false, "p",
       {"p.settings.preset_1", "type"}},
      {R"({"widget":"timer","settings":{"rounds":9}})", F, false, "p", {"p.settings.rounds", "range"}},
      {R"({"widget":"timer","settings":{"mode":"pomodoro","rounds":8}})", F, false, "p", {"", ""}},
      {R"({"widget":"timer","settings":{"mode":"egg"}})", F, false, "p", {"p.settings.mode", "range"}},
      {R"({"widget":"timer","settings":{"mode":1}})", F, false, "p", {"p.settings.mode", "type"}},
      {R"({"widget":"ha_value","settings":{"label":"a\nb"}})", F, false, "p",
       {"p.settings.label", "invalid"}},
      {R"({"widget":"ha_value","settings":{"entity":""}})", F, false, "p", {"", ""}},
      {R"({"widget":"ha_value","settings":{"entity":"Light.kitchen"}})", F, false, "p",
       {"p.settings.entity", "invalid"}},
      {R"({"widget":"ha_value","settings":{"entity":"sensor.x"}})", F, false, "p", {"", ""}},
      {R"({"widget":"ha_switch","settings":{"entity":"sensor.x"}})", F, false, "p",
       {"p.settings.entity", "domain"}},
      {R"({"widget":"ha_switch","settings":{"entity":"script.x"}})", F, false, "p", {"", ""}},
      {R"({"widget":"clock\u0000x"})", F, false, "p", {"p.widget", "unknown"}},
  };
  for (const Case& c : cases) {
    FieldError error;
    const Json slot = doc(c.slot);
    // error is passed by reference, so expect_result sees what the validation wrote although both
    // are arguments of the same call.
    expect_result(validate_widget_layout(&slot, c.size, c.allow_empty, c.path, error), error,
                  c.expect, c.slot);
  }
  FieldError error;
  // A null slot fails even with allow_empty set, and the path itself is the field.
  EXPECT_FALSE(validate_widget_layout(nullptr, F, true, "home", error));
  EXPECT_EQ(error.field, "home");
}

TEST_F(WidgetLayout, ColorOptions) {
  // Static storage keeps the options and the descriptor alive after the body returns, until
  // TearDown clears the registry.
  static const WidgetOptionSpec kOptions[] = {
      {"tint", WidgetOptionType::Color, "", "", "", 0, 0, nullptr, 0},
      {"later", static_cast<WidgetOptionType>(9), "", "", "", 0, 0, nullptr, 0}};
  // The factory returns null because the test validates layouts and has no widget to build.
  static const WidgetTypeDescriptor kType{"painted", "", "", 4, kOptions, 2,
                                          [] { return static_cast<Widget*>(nullptr); }};
  ASSERT_EQ(register_widget_type(&kType), 1);
  // Values are raw JSON, so strings carry their own quotes and 7 stays a number. A colour is # and
  // six hex digits in either case: #abc is too short, a0ff3c0 has seven characters but no #, and g
  // is no hex digit.
  const std::pair<const char*, const char*> cases[] = {
      {R"("#A0ff3C")", ""}, {R"("#abc")", "invalid"}, {R"("a0ff3c0")", "invalid"},
      {R"("#a0ff3g")", "invalid"}, {"7", "type"}};
  for (const auto& [value, reason] : cases) {
    const Json slot = doc(std::string(R"({"widget":"painted","settings":{"tint":)") + value + "}}");
    FieldError error;
    expect_result(validate_widget_layout(&slot, WidgetSize::Full, false, "p", error), error,
                  {reason[0] ? "p.settings.tint" : "", reason}, value);
  }
  // The type of later is a cast 9, not a named enumerator; its value, here an array, is let
  // through.
  const Json slot = doc(R"({"widget":"painted","settings":{"later":[1]}})");
  FieldError error;
  EXPECT_TRUE(validate_widget_layout(&slot, WidgetSize::Full, false, "p", error));
}

}  // namespace
}  // namespace vormelind

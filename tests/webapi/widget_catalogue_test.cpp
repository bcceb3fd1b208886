#include "webapi/widget_catalogue.h"

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/widget_types.h"
#include "tests/core/json_fixtures.h"

namespace vormelind {
namespace {

class WidgetCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_widget_types();
    register_builtin_widget_types();
  }
  void TearDown() override { clear_widget_types(); }

  static Json catalogue() { return testing::doc(write_widget_catalogue()); }

  static const Json& type(const Json& catalogue, const char* id) {
    for (const Json& entry : catalogue) {
      if (entry["id"] == id) return entry;
    }
    ADD_FAILURE() << id;
    return catalogue;
  }
};

TEST_F(WidgetCatalogueTest, ListsTheSevenTypesInRegistrationOrder) {
  Json document = catalogue();
  ASSERT_EQ(document.size(), 7u);
  const char* order[] = {"weather", "timer", "music", "ha_value", "ha_switch", "clock", "calendar"};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(document[i]["id"], order[i]);
    EXPECT_EQ(document[i]["sizes"],
              i == 5 ? Json::array({"small", "wide", "full"}) : Json::array({"small", "full"}));
  }
}

TEST_F(WidgetCatalogueTest, MusicTypeIsWrittenExactly) {
  const std::string text = write_widget_catalogue();
  EXPECT_NE(
      text.find(
          R"({"id":"music","name":{"de":"Musik","en":"Music"},"sizes":["small","full"],)"
          R"("settings":[{"key":"clock_when_idle","type":"bool","default":"true","label":)"
          R"({"de":"Uhr zeigen, wenn keine Musik läuft",)"
          R"("en":"Show the clock when no music plays"}}]})"),
      std::string::npos)
      << text;
}

TEST_F(WidgetCatalogueTest, OptionsCarryTheKeysOfTheirType) {
  Json document = catalogue();
  const Json& timer = type(document, "timer")["settings"];
  ASSERT_EQ(timer.size(), 12u);
  EXPECT_EQ(
      json_write(timer[4]),
      R"x({"key":"step","type":"int","default":"1","label":{"de":"Plus/Minus-Schritt (min)",)x"
      R"x("en":"Plus/minus step (min)"},"min":1,"max":10})x");
  EXPECT_EQ(timer[8]["min"], 2);
  EXPECT_EQ(timer[8]["max"], 8);
  EXPECT_FALSE(timer[9].contains("min"));

  const Json& value = type(document, "ha_value")["settings"];
  EXPECT_EQ(value[0]["domains"], Json::array());
  EXPECT_FALSE(value[0].contains("options"));
  ASSERT_EQ(value[3]["options"].size(), 4u);
  EXPECT_EQ(value[3]["options"][1],
            testing::doc(R"({"value":"0","label":{"de":"Keine","en":"None"}})"));

  const Json& toggle = type(document, "ha_switch")["settings"];
  EXPECT_EQ(toggle[0]["domains"], Json::array({"light", "switch", "input_boolean", "fan", "scene",
                                               "script", "button", "input_button"}));
  EXPECT_EQ(type(document, "weather")["settings"][2]["default"], "true");
}

TEST_F(WidgetCatalogueTest, MissingTextsAreNullAndAnEmptyRegistryIsAnEmptyList) {
  static const WidgetOptionSpec kOptions[] = {
      {"x", static_cast<WidgetOptionType>(9), nullptr, "X", nullptr, 0, 0, nullptr, 0}};
  static const WidgetTypeDescriptor kOdd = {
      "odd", "Seltsam", nullptr, 2, kOptions, 1, [] { return static_cast<Widget*>(nullptr); }};
  clear_widget_types();
  EXPECT_EQ(write_widget_catalogue(), "[]");
  register_widget_type(&kOdd);
  EXPECT_EQ(write_widget_catalogue(),
            R"([{"id":"odd","name":{"de":"Seltsam","en":null},"sizes":["wide"],"settings":[)"
            R"({"key":"x","type":"text","default":null,"label":{"de":"X","en":null}}]}])");
}

}  // namespace
}  // namespace vormelind

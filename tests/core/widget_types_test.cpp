/*
 * Checks the registry of widget types: what it accepts, how it finds entries and when it creates a
 * widget. Descriptors go in one at a time or as the built-in set, and are then reached by index,
 * by id or through create_widget, which calls the type's factory. The registry is shared by the
 * whole process, so the fixture empties it around each test.
 */
#include "core/widget_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vormelind {

// Outside the unnamed namespace because the factories return vormelind::Widget; a class declared
// inside would be a different type. The virtual destructor lets a test delete whatever a factory
// made.
class Widget {
 public:
  virtual ~Widget() = default;
};

namespace {

Widget* make_tile() { return new Widget(); }

class WidgetTypes : public ::testing::Test {
 protected:
  void SetUp() override { clear_widget_types(); }
  void TearDown() override { clear_widget_types(); }
};

TEST_F(WidgetTypes, BuiltinsRegisterInCatalogueOrder) {
  register_builtin_widget_types();
  const std::vector<std::string> expected = {"weather", "timer",     "music", "ha_value",
                                             "ha_switch", "clock", "calendar"};
  ASSERT_EQ(widget_type_count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(widget_type_at(i)->id, expected[i]);
  EXPECT_EQ(widget_type_at(7), nullptr);
  EXPECT_EQ(find_widget_type("clock")->sizes, 7);
  // sizes is a set of bits. 5 is 1 + 4, so weather does not allow size 2, while the clock's 7
  // allows 1, 2 and 4.
  EXPECT_EQ(find_widget_type("weather")->sizes, 5);
  EXPECT_EQ(find_widget_type("timer")->option_count, 12);
  EXPECT_EQ(find_widget_type("ha_value")->options[2].choice_count, 15);
  EXPECT_EQ(find_widget_type("ha_switch")->options[0].choice_count, 8);
  EXPECT_EQ(find_widget_type("ha_value")->options[0].choice_count, 0);
  EXPECT_EQ(find_widget_type(nullptr), nullptr);
  EXPECT_EQ(find_widget_type("Clock"), nullptr);
  // Registering the set again adds nothing, since the ids are already taken.
  register_builtin_widget_types();
  EXPECT_EQ(widget_type_count(), 7);
}

TEST_F(WidgetTypes, RegistrationRefusals) {
  WidgetTypeDescriptor good{"a", "A", "A", 1, nullptr, 0, make_tile};
  EXPECT_EQ(register_widget_type(nullptr), 0);
  // Each copy breaks one thing, so a refusal can only come from that field.
  WidgetTypeDescriptor no_id = good, empty_id = good, no_size = good, no_factory = good;
  no_id.id = nullptr;
  empty_id.id = "";
  no_size.sizes = 0;
  no_factory.factory = nullptr;
  for (const WidgetTypeDescriptor* d : {&no_id, &empty_id, &no_size, &no_factory}) {
    EXPECT_EQ(register_widget_type(d), 0);
  }
  EXPECT_EQ(register_widget_type(&good), 1);
  // Same id under another address: the id decides, and the first registration stays in place.
  WidgetTypeDescriptor twin = good;
  twin.name_en = "twin";
  EXPECT_EQ(register_widget_type(&twin), 0);
  EXPECT_STREQ(find_widget_type("a")->name_en, "A");

  // Static so that descriptors and the id strings they point to outlive the test body, and stay
  // valid until TearDown clears the registry.
  static std::vector<std::string> ids;
  static std::vector<WidgetTypeDescriptor> many;
  ids.clear();
  many.clear();
  for (int i = 0; i < 32; ++i) ids.push_back("t" + std::to_string(i));
  // Runs after ids is complete, because growing that vector moves its strings and would leave the
  // c_str pointers dangling. For the same reason registration waits until many is full.
  for (const std::string& id : ids) many.push_back({id.c_str(), "", "", 1, nullptr, 0, make_tile});
  int added = 0;
  for (const WidgetTypeDescriptor& d : many) added += register_widget_type(&d);
  // "a" already holds one of the 32 places, so 31 of the 32 new types fit and the last returns 0.
  EXPECT_EQ(added, 31);
  EXPECT_EQ(widget_type_count(), 32);
}

TEST_F(WidgetTypes, CreateNeedsAnAllowedSize) {
  BuiltinWidgetFactories factories;
  factories.clock = make_tile;
  factories.weather = make_tile;
  register_builtin_widget_types(factories);
  // The caller owns the widget and deletes it.
  Widget* clock = create_widget("clock", 2);
  EXPECT_NE(clock, nullptr);
  delete clock;
  EXPECT_EQ(create_widget("weather", 2), nullptr);
  EXPECT_EQ(create_widget("nothing", 1), nullptr);
  EXPECT_EQ(create_widget(nullptr, 1), nullptr);
  EXPECT_EQ(create_widget("timer", 1), nullptr);  // no tile yet
}

}  // namespace
}  // namespace vormelind

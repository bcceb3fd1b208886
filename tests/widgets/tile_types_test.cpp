/*
 * Registers the built-in tile types and then asks for tiles by id and size. A known id with an
 * allowed size gives a widget; an unknown id or a size the type does not offer gives null.
 * Registration has to come first, as the lookups read what it filled in.
 */
#include "widgets/tile_types.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/widget_types.h"
#include "widgets/widget.h"

namespace {

using vormelind::WidgetSize;

// The caller owns the new widget, so it is wrapped here and freed when the checking statement
// ends.
std::unique_ptr<vormelind::Widget> make(const char* id, WidgetSize size) {
  return std::unique_ptr<vormelind::Widget>(
      vormelind::create_widget(id, static_cast<uint8_t>(size)));
}

TEST(TileTypes, FactoriesMakeTheTilesTheirSizesAllow) {
  vormelind::register_tile_types();
  ASSERT_EQ(vormelind::widget_type_count(), vormelind::kBuiltinWidgetTypeCount);
  EXPECT_STREQ(vormelind::widget_type_at(0)->id, "weather");
  EXPECT_NE(make("clock", WidgetSize::Wide), nullptr);
  EXPECT_NE(make("weather", WidgetSize::Small), nullptr);
  EXPECT_NE(make("timer", WidgetSize::Full), nullptr);
  EXPECT_NE(make("calendar", WidgetSize::Small), nullptr);
  EXPECT_EQ(make("calendar", WidgetSize::Wide), nullptr);
  EXPECT_EQ(make("weather", WidgetSize::Wide), nullptr);
  EXPECT_NE(make("music", WidgetSize::Small), nullptr);
  EXPECT_NE(make("ha_switch", WidgetSize::Full), nullptr);
  EXPECT_EQ(make("gauge", WidgetSize::Small), nullptr);
}

}  // namespace

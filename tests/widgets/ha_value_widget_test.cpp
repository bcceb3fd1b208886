/*
 * Builds the value tile on a fake Home Assistant and reads back what it draws. A test puts an
 * entity into the fake, builds the tile from a JSON setting, and then checks label texts in tree
 * order or label positions. The fixture's context points at sources_, which carries the fake, so
 * what is set before the build shows at once; a later change needs a tile update and a moved
 * counter.
 */
#include "widgets/ha_value_widget.h"

#include <gtest/gtest.h>

#include "fake_home_assistant.h"
#include "tile_fixture.h"
#include "ui/fonts.h"

namespace {

using vormelind::HaLinkState;
using vormelind::WidgetSize;

class HaValueWidgetTest : public TileFixture {
 public:
  HaValueWidgetTest() { sources_.home_assistant = &ha_; }

  // Goes through build(), which drops the earlier tile and its slot first, so a test may call this
  // twice in a row.
  vormelind::Widget& build_value(WidgetSize size, const char* settings) {
    return build(vormelind::make_ha_value_widget(), size, settings);
  }

  FakeHomeAssistant ha_;
};

TEST_F(HaValueWidgetTest, GermanNumberWithDrawnComma) {
  // The fixture starts out in English, so the language has to change before the build reads the
  // context.
  context_.language = "de";
  ha_.set("sensor.t", "21.5", "Wohnzimmer", "°C", "temperature");
  build_value(WidgetSize::Small, R"({"entity":"sensor.t"})");
  // "21.5" is split at the point into two labels. The comma is drawn rather than written, so it
  // has no entry in this list.
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Wohnzimmer", "21", "5", "°C"}));
  const ui::Label* whole = label_with("21");
  const ui::Label* fraction = label_with("5");
  const ui::Label* unit = label_with("°C");
  // Integer part at (80, 38), then the comma gap, fraction and unit.
  EXPECT_EQ(whole->x(), 80);
  EXPECT_EQ(whole->y(), 38);
  EXPECT_EQ(fraction->x(), 80 + whole->width() + 6);
  EXPECT_EQ(unit->x(), fraction->x() + fraction->width() + 6);
  // The unit's base line sits on the digits' base line.
  const int32_t digits_base = 38 + ui::kFontDigits30.line_height - ui::kFontDigits30.base_line;
  // base_line is measured up from the bottom of a line, so y + line_height - base_line gives the
  // height the glyphs stand on, comparable across two fonts.
  EXPECT_EQ(unit->y() + ui::kFontText29.line_height - ui::kFontText29.base_line, digits_base);
}

TEST_F(HaValueWidgetTest, EnglishKeepsThePoint) {
  ha_.set("sensor.t", "21.5", "Living room", "°C", "temperature");
  build_value(WidgetSize::Small, R"({"entity":"sensor.t"})");
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Living room", "21.5", "°C"}));
}

TEST_F(HaValueWidgetTest, FullNumberIsCentredOnWhatShows) {
  ha_.set("sensor.count", "1234", "Steps");
  build_value(WidgetSize::Full, R"({"entity":"sensor.count","decimals":2})");
  // "decimals" as a number counts as automatic; no unit adds no width.
  const ui::Label* number = label_with("1234");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->x(), (320 - number->width()) / 2);
  EXPECT_EQ(number->y(), 218);
}

TEST_F(HaValueWidgetTest, FullPageCardForWordsAndMessages) {
  ha_.set("binary_sensor.door", "on", "Front door", "", "door");
  // The last argument of set(), "door", is what turns the bare state "on" into the word "Open".
  build_value(WidgetSize::Full, R"({"entity":"binary_sensor.door"})");
  const ui::Label* word = label_with("Open");
  ASSERT_NE(word, nullptr);
  EXPECT_TRUE(shows("Open"));
  EXPECT_EQ(word->parent()->border_width(), 4);
  EXPECT_EQ(word->parent()->y(), 240);

  build_value(WidgetSize::Full, R"({"entity":"sensor.gone"})");
  // The link drops after the build, so the tile has to be updated by hand. build() lays out by
  // itself but update() does not, hence the layout call before y() is read.
  ha_.set_link(HaLinkState::Unreachable);
  tile_->update(0);
  display_.update_layout();
  const ui::Label* message = label_with("HA unreachable");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(shows("HA unreachable"));
  EXPECT_EQ(message->parent()->border_width(), 0);
  EXPECT_EQ(message->parent()->y(), 228);
  EXPECT_TRUE(shows("sensor.gone"));
}

TEST_F(HaValueWidgetTest, RedrawsOnlyWhenTheServiceCounterMoves) {
  ha_.set("sensor.t", "5", "T");
  build_value(WidgetSize::Small, R"({"entity":"sensor.t"})");
  EXPECT_TRUE(shows("5"));
  // Writing the field directly leaves the counter alone, so the update that follows must keep the
  // old "5".
  ha_.entities[0].state = "6";  // changed behind the counter's back
  tile_->update(0);
  EXPECT_TRUE(shows("5"));
  ++ha_.counter;
  tile_->update(0);
  EXPECT_TRUE(shows("6"));
}

TEST_F(HaValueWidgetTest, WithoutServiceItSaysSo) {
  // Cleared before the build. With no entity to ask for a name, the entity id from the settings
  // stands in as the title.
  sources_.home_assistant = nullptr;
  build_value(WidgetSize::Small, R"({"entity":"sensor.t"})");
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"sensor.t", "No Home Assistant"}));
}

}  // namespace

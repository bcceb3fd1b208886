/*
 * Checks the icon and number drawing for Home Assistant tiles at pixel level. make_ha_icon_view()
 * creates a canvas for a 16 x 16 icon enlarged by a whole factor, draw_ha_icon() paints into it,
 * and the tests read the buffer directly instead of the screen. The art table and the ink lookup
 * are tested without a display. The last test covers the value view, which shows a number as one
 * label or as two labels around a drawn comma.
 */
#include "widgets/ha_icon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "widgets/ha_icon_art.h"

namespace {

using vormelind::HaIcon;

class HaIconTest : public UiFixture {
 public:
  HaIconTest() : UiFixture(320, 480) {}
  // Runs for each test of this fixture, also for the value view test, which never fills view_;
  // freeing an untouched view therefore has to work.
  ~HaIconTest() override { vormelind::free_ha_icon_view(view_); }

  // The alpha bytes follow all colour values, which take two bytes per pixel. At scale 7 a side is
  // 112, so alpha starts at byte 112 × 112 × 2 = 25088.
  uint8_t alpha_at(int32_t x, int32_t y) const {
    const int32_t side = 16 * view_.canvas.scale;
    return view_.canvas.pixels[side * side * 2 + y * side + x];
  }
  uint16_t colour_at(int32_t x, int32_t y) const {
    const int32_t side = 16 * view_.canvas.scale;
    uint16_t c = 0;
    // The buffer is made of bytes; copying reads a 16-bit colour without relying on its alignment.
    std::memcpy(&c, view_.canvas.pixels + (y * side + x) * 2, 2);
    return c;
  }

  vormelind::HaIconView view_;
};

TEST_F(HaIconTest, ScaleSevenIsA112PixelPicture) {
  ui::Image* image = vormelind::make_ha_icon_view(view_, display_.screen(), 7);
  ASSERT_NE(view_.canvas.pixels, nullptr);
  EXPECT_EQ(image->source()->width, 112);
  EXPECT_EQ(view_.canvas.image_dsc.data_size, size_t{25088 + 12544});
  vormelind::draw_ha_icon(view_, static_cast<uint8_t>(HaIcon::Bulb), true);
  // Row 1 of the bulb starts its outline at column 5: a 7 x 7 block.
  EXPECT_EQ(alpha_at(5 * 7, 7), 255);
  EXPECT_EQ(alpha_at(5 * 7 + 6, 7 + 6), 255);
  EXPECT_EQ(colour_at(5 * 7 + 6, 7 + 6), 0x296A);
  // One pixel further left belongs to column 4 of the art, so enlarging must not bleed over the
  // edge of a block.
  EXPECT_EQ(alpha_at(5 * 7 - 1, 7), 0);
}

TEST_F(HaIconTest, ABulbSwitchedOffLosesItsRays) {
  vormelind::make_ha_icon_view(view_, display_.screen(), 2);
  const auto bulb = static_cast<uint8_t>(HaIcon::Bulb);
  vormelind::draw_ha_icon(view_, bulb, true);
  EXPECT_EQ(alpha_at(2 * 2, 0), 255);  // a ray in row 0, column 2
  EXPECT_EQ(colour_at(2 * 2, 0), 0xFEC9);
  EXPECT_EQ(colour_at(6 * 2, 3 * 2), 0xF7BF);  // the highlight
  vormelind::draw_ha_icon(view_, bulb, false);
  EXPECT_EQ(alpha_at(2 * 2, 0), 0);
  // The highlight stays painted but takes another colour, whereas the ray above turns fully
  // transparent.
  EXPECT_EQ(colour_at(6 * 2, 3 * 2), 0xCE7C);
  EXPECT_EQ(alpha_at(5 * 2, 1 * 2), 255);  // the outline stays
}

TEST_F(HaIconTest, PaintsOnlyWhatDiffersFromWhatItHolds) {
  vormelind::make_ha_icon_view(view_, display_.screen(), 1);
  // A fresh view holds no icon: icon 0 drawn off paints too.
  vormelind::draw_ha_icon(view_, 0, false);
  EXPECT_EQ(alpha_at(0, 14), 255);  // the chart's base line
  // The same icon again is left alone, even where the picture was touched.
  view_.canvas.pixels[16 * 16 * 2 + 14 * 16] = 7;
  vormelind::draw_ha_icon(view_, 0, false);
  // The 7 written by hand survives, which shows that the second call painted nothing.
  EXPECT_EQ(alpha_at(0, 14), 7);
  vormelind::draw_ha_icon(view_, 0, true);
  // A changed on state is enough to repaint the same icon, so the 7 is overwritten.
  EXPECT_EQ(alpha_at(0, 14), 255);
  // Past the table nothing is painted.
  vormelind::draw_ha_icon(view_, 16, true);
  EXPECT_EQ(alpha_at(0, 14), 255);
}

TEST(HaIconArt, EachIconUsesOnlyItsOwnInks) {
  // One string per icon, in table order. A new icon needs its string here, or its entry is a null
  // pointer that strchr() must not get.
  const char* inks[vormelind::kHaIconCount] = {
      "kb",   "kwr",  "kbBw",  "ky",  "kYwlz", "kgw", "koOY", "konY",
      "kbwl", "kbwln", "kwb", "kwg", "kyYo", "kyYw", "kg",   "kyY",
  };
  for (uint8_t i = 0; i < vormelind::kHaIconCount; ++i) {
    SCOPED_TRACE(vormelind::ha_icon_name(i));
    int painted = 0;
    for (const char* row : vormelind::kHaIconArt[i].rows) {
      ASSERT_EQ(std::strlen(row), 16u);
      for (const char* c = row; *c != '\0'; ++c) {
        if (*c == '.') continue;
        ++painted;
        // This works one way: an ink missing from the list fails, but a listed ink that the art
        // doesn't use goes unnoticed.
        EXPECT_NE(std::strchr(inks[i], *c), nullptr) << *c;
      }
    }
    // A blank icon would pass the ink check with nothing to compare, so a minimum of painted
    // pixels is required.
    EXPECT_GT(painted, 20);
  }
}

TEST(HaIconPixel, GlowOnlyWhileOn) {
  EXPECT_EQ(vormelind::ha_icon_pixel('z', true).alpha, 255);
  EXPECT_EQ(vormelind::ha_icon_pixel('z', false).alpha, 0);
  EXPECT_EQ(vormelind::ha_icon_pixel('.', true).alpha, 0);
  EXPECT_EQ(vormelind::ha_icon_pixel('O', false).rgb565, 0x6BB3);
  // An unknown ink comes out as opaque black, so a typing error in the art shows up instead of
  // leaving a hole.
  EXPECT_EQ(vormelind::ha_icon_pixel('?', true).rgb565, 0x0000);
  EXPECT_EQ(vormelind::ha_icon_pixel('?', true).alpha, 255);
}

TEST_F(HaIconTest, ValueViewSplitsGermanNumbersAroundTheComma) {
  vormelind::HaValueView v;
  vormelind::create_value_view(v, display_.screen(), ui::kFontDigits30, 3, 0xffffff, 0xaaaaaa);
  vormelind::show_value_text(v, "21.5", "°C", true);
  EXPECT_TRUE(v.split);
  EXPECT_EQ(v.whole_label->text(), "21");
  EXPECT_EQ(v.fraction_label->text(), "5");
  EXPECT_FALSE(v.comma_block->has_flag(ui::ObjectFlag::Hidden));
  EXPECT_EQ(v.comma_block->width(), 3);
  EXPECT_EQ(v.comma_block->height(), 6);
  EXPECT_GT(v.whole_label->width(), 0);  // measured at once
  EXPECT_EQ(v.unit_label->text(), "°C");

  // The same view goes from split to whole, so the old fraction has to be cleared and hidden along
  // with the comma.
  vormelind::show_value_text(v, "21.5", "°C", false);
  EXPECT_FALSE(v.split);
  EXPECT_EQ(v.whole_label->text(), "21.5");
  EXPECT_EQ(v.fraction_label->text(), "");
  EXPECT_TRUE(v.comma_block->has_flag(ui::ObjectFlag::Hidden));
  EXPECT_TRUE(v.fraction_label->has_flag(ui::ObjectFlag::Hidden));

  // German alone does not split; without a decimal point there is nothing to put behind a comma.
  vormelind::show_value_text(v, "21", "", true);
  EXPECT_FALSE(v.split);
  EXPECT_TRUE(v.comma_block->has_flag(ui::ObjectFlag::Hidden));
}

}  // namespace

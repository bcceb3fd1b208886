/*
 * Checks where objects end up after a layout: percent sizes, alignment, flex rows, sizes that
 * follow the content, and translation. The tests build small trees on a 200 x 100 display and call
 * update_layout() or refresh() before they read positions and sizes, as setters alone need not
 * have moved anything yet. Coordinates are display pixels and include both corners, so 100 pixels
 * from x 0 end at x 99. The last test deals with the tree itself: child order, deletion and
 * visibility.
 */
#include <gtest/gtest.h>

#include "ui/label.h"
#include "ui/object.h"
#include "ui_fixture.h"

namespace {

class LayoutTest : public UiFixture {
 public:
  LayoutTest() : UiFixture(200, 100) {}
};

TEST_F(LayoutTest, PercentAndPixelSizes) {
  ui::Object* half = plain(display_.screen());
  half->set_size(ui::percent(50), ui::percent(100));
  ui::Object* inner = plain(*half);
  inner->set_size(ui::percent(50), 10);
  // Percentages refer to the parent: 50% of 200 is 100, and 50% of that is 50. One call on half
  // settles its child too.
  half->update_layout();
  EXPECT_EQ(half->coords(), (ui::Area{0, 0, 99, 99}));
  EXPECT_EQ(inner->width(), 50);
}

TEST_F(LayoutTest, AlignmentToTheParentsContentArea) {
  ui::Object* box = plain(display_.screen());
  box->set_size(100, 60);
  box->set_pos(10, 10);
  box->set_padding(5);
  box->set_border_width(2);
  struct Case {
    ui::Align align;
    int32_t x;
    int32_t y;
  };
  // Content area: x 17..102, y 17..62; the child is 20 x 10, offset (1, -1).
  const Case cases[] = {
      {ui::Align::Default, 18, 16},      {ui::Align::TopMid, 18 + 33, 16},
      {ui::Align::TopRight, 84, 16},     {ui::Align::LeftMid, 18, 34},
      {ui::Align::Center, 51, 34},       {ui::Align::RightMid, 84, 34},
      {ui::Align::BottomLeft, 18, 52},   {ui::Align::BottomMid, 51, 52},
      {ui::Align::BottomRight, 84, 52},
  };
  ui::Object* child = plain(*box);
  child->set_size(20, 10);
  for (const Case& c : cases) {
    // Each call replaces the last alignment. For Center the child stands at x 17 + (86 - 20) / 2 +
    // 1 = 51 and y 17 + (46 - 10) / 2 - 1 = 34.
    child->align(c.align, 1, -1);
    child->update_layout();
    EXPECT_EQ(child->coords().x1, c.x) << static_cast<int>(c.align);
    EXPECT_EQ(child->coords().y1, c.y) << static_cast<int>(c.align);
  }
}

TEST_F(LayoutTest, AlignToAnotherObjectPlacesOnce) {
  ui::Object* base = plain(display_.screen());
  base->set_size(40, 20);
  base->set_pos(50, 30);
  ui::Object* ring = plain(display_.screen());
  ring->set_size(6, 6);
  // No layout has been asked for yet, so base's place must be worked out on the way. It covers x
  // 50..89, and 2 pixels beyond that is x 92.
  ring->align_to(*base, ui::Align::OutRightTop, 2, 0);
  ring->update_layout();
  EXPECT_EQ(ring->coords().x1, 92);
  EXPECT_EQ(ring->coords().y1, 30);
  // Centred below: x 50 + (40 - 6) / 2 = 67, y 50 + 18 = 68.
  ring->align_to(*base, ui::Align::OutBottomMid, 0, 18);
  ring->update_layout();
  EXPECT_EQ(ring->coords().x1, 67);
  EXPECT_EQ(ring->coords().y1, 68);
  base->set_pos(0, 0);  // the ring stays where it was put
  ring->update_layout();
  EXPECT_EQ(ring->coords().y1, 68);
}

TEST_F(LayoutTest, ContentSizedFlexRow) {
  ui::Object* row = plain(display_.screen());
  row->set_flex_flow(ui::FlexFlow::Row);
  row->set_flex_align(ui::FlexAlign::Start, ui::FlexAlign::Center);
  row->set_padding(3);
  row->set_pad_column(3);
  row->set_border_width(3);
  row->set_pos(10, 10);
  ui::Object* a = plain(*row);
  a->set_size(20, 10);
  ui::Object* hidden = plain(*row);
  hidden->set_size(50, 50);
  hidden->add_flag(ui::ObjectFlag::Hidden);
  ui::Object* b = plain(*row);
  b->set_size(30, 16);
  row->update_layout();
  // Border and padding take 6 on each side. The hidden child adds neither its size nor a second
  // column gap.
  EXPECT_EQ(row->width(), 6 + 6 + 20 + 3 + 30);
  EXPECT_EQ(row->height(), 6 + 6 + 16);
  EXPECT_EQ(a->coords().x1, 16);
  // Centred across the row, whose content is as tall as b: (16 - 10) / 2 = 3 pixels down.
  EXPECT_EQ(a->coords().y1, 16 + 3);
  EXPECT_EQ(b->coords().x1, 16 + 20 + 3);
  EXPECT_EQ(b->coords().y1, 16);
}

TEST_F(LayoutTest, ContentSizeFollowsLabelsAndChildren) {
  ui::Object* card = plain(display_.screen());
  card->set_padding(22, 22, 10, 10);
  ui::Label* text = ui::Label::create(*card);
  text->set_text("Offen");
  card->update_layout();
  // The paddings are 22 left and right and 10 above and below, hence 44 and 20.
  EXPECT_EQ(card->width(), text->width() + 44);
  EXPECT_EQ(card->height(), 19 + 20);
  text->set_text("Offen und zu");
  card->update_layout();
  EXPECT_EQ(card->width(), text->width() + 44);
}

TEST_F(LayoutTest, TranslationMovesWithoutChangingTheLayoutPosition) {
  ui::Object* bubble = filled(display_.screen(), 10, 20, 30, 10, 0x445566);
  bubble->set_translate_y(6);
  refresh();
  EXPECT_EQ(bubble->coords().y1, 26);
  EXPECT_EQ(bubble->y(), 20);
  // The bubble moved from y 20..29 to 26..35, so row 21 must be empty and row 31, outside the old
  // place, filled.
  EXPECT_EQ(alpha(15, 21), 0u);
  EXPECT_EQ(alpha(15, 31), 255u);
}

TEST_F(LayoutTest, TreeOperations) {
  ui::Object* parent = plain(display_.screen());
  ui::Object* first = plain(*parent);
  ui::Object* second = plain(*parent);
  // The foreground is the end of the child list, so first changes places with second.
  first->move_to_foreground();
  EXPECT_EQ(parent->child(0), second);
  EXPECT_EQ(parent->child(1), first);
  EXPECT_EQ(parent->child(2), nullptr);
  second->destroy();
  EXPECT_EQ(parent->child_count(), 1u);
  parent->clean();
  EXPECT_EQ(parent->child_count(), 0u);
  EXPECT_TRUE(parent->is_visible());
  parent->add_flag(ui::ObjectFlag::Hidden);
  // The new child is not hidden itself; its parent's flag is enough.
  EXPECT_FALSE(plain(*parent)->is_visible());
}

}  // namespace

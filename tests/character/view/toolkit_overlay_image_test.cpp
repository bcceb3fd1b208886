/*
 * Draws a dream cloud through a SpriteOverlay and a ToolkitOverlayImage into a memory buffer and
 * checks which areas the display redraws. Screen ties clock, runtime, display and pixels together
 * and records the flushed areas; refresh() empties that record first, so a check sees just the
 * latest pass. The steps build on one another: hidden, shown, repeated, faded, hidden again.
 */
#include "character/view/toolkit_overlay_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/drawing/sprite_overlay.h"
#include "character/ghost/ghost_character.h"
#include "ui/display.h"
#include "ui/image.h"
#include "ui/runtime.h"

namespace vormelind {
namespace {

constexpr int32_t kW = 320;
constexpr int32_t kH = 360;

// The runtime's clock and the flush callback both hold this object's address, so it must stay
// where it was built. The member order matters too: the display reference is taken from the
// runtime declared before it.
struct Screen {
  Screen() : pixels(static_cast<size_t>(kW) * kH, 0) {
    display.set_buffer(pixels.data(), kW, kH);
    display.set_user_data(this);
    display.set_flush_callback([](ui::Display& d, const ui::Area& a) {
      static_cast<Screen*>(d.user_data())->flushed.push_back(a);
    });
  }
  void refresh() {
    flushed.clear();
    display.refresh_now();
  }
  uint32_t now = 1000;
  ui::Runtime runtime{[this] { return now; }};
  ui::Display& display = runtime.create_display(kW, kH);
  std::vector<uint32_t> pixels;
  std::vector<ui::Area> flushed;
};

TEST(ToolkitOverlayImage, TheDreamCloudShowsAndRedrawsOnlyWhatChanged) {
  Screen s;
  s.refresh();  // the first refresh draws the whole display
  const DreamSet* set = kGhostCharacter.dreams;
  ASSERT_NE(set, nullptr);
  ToolkitOverlayImage image(s.display.screen());
  SpriteOverlay overlay;
  ASSERT_TRUE(overlay.init(&image, set));
  ASSERT_NE(image.image(), nullptr);
  EXPECT_TRUE(image.image()->has_flag(ui::ObjectFlag::Hidden));
  EXPECT_FALSE(image.image()->has_flag(ui::ObjectFlag::Clickable));
  EXPECT_TRUE(image.image()->has_flag(ui::ObjectFlag::GestureBubble));
  s.refresh();
  EXPECT_TRUE(s.flushed.empty());

  // Left and top are in sprite units and take the scale; the canvas size is already in display
  // pixels.
  const ui::Area box = ui::Area::from_size(overlay.scale() * overlay.left(),
                                           overlay.scale() * overlay.top(),
                                           overlay.canvas_width(), overlay.canvas_height());
  overlay.show(&set->scenes[0], {.puffs = 3, .base = 1, .fade = 4, .counter = 0}, nullptr);
  s.refresh();
  ASSERT_EQ(s.flushed.size(), 1u);
  // The object's box may reach past the display while a flush is clipped to it, hence two
  // different expectations.
  EXPECT_EQ(s.flushed[0], box.intersect(s.display.area()));
  EXPECT_EQ(image.image()->coords(), box);
  // The cloud's middle is drawn opaque.
  const int32_t mx = overlay.scale() * (set->cloud_x + set->pictures[set->cloud_picture].width / 2);
  const int32_t my = overlay.scale() * (set->cloud_y + set->pictures[set->cloud_picture].height / 2);
  EXPECT_EQ(s.pixels[static_cast<size_t>(my) * kW + mx] >> 24, 255u);

  // The same scene with the same values again must not cause a redraw.
  overlay.show(&set->scenes[0], {.puffs = 3, .base = 1, .fade = 4, .counter = 0}, nullptr);
  s.refresh();
  EXPECT_TRUE(s.flushed.empty());

  // Fading the scene changes only pixels inside the cloud's key area.
  overlay.show(&set->scenes[0], {.puffs = 3, .base = 1, .fade = 2, .counter = 0}, nullptr);
  s.refresh();
  ASSERT_FALSE(s.flushed.empty());
  for (const ui::Area& a : s.flushed) {
    EXPECT_TRUE(box.contains(a));
    EXPECT_LT(a.size(), box.size());
  }

  overlay.hide();
  s.refresh();
  EXPECT_TRUE(image.image()->has_flag(ui::ObjectFlag::Hidden));
  // Alpha sits in the top byte; hiding has to bring this pixel back to fully transparent, not
  // leave the cloud standing.
  EXPECT_EQ(s.pixels[static_cast<size_t>(my) * kW + mx] >> 24, 0u);
}

}  // namespace
}  // namespace vormelind

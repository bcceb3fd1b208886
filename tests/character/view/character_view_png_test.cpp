#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "character/ghost/ghost_character.h"
#include "character/view/character_view.h"
#include "character/view/ground_shadow.h"
#include "platform/png_writer.h"
#include "ui/display.h"
#include "ui/runtime.h"

namespace vormelind {
namespace {

constexpr int32_t kScale = 3;
constexpr int32_t kMargin = 12;
constexpr int32_t kW = 64 * kScale + 2 * kMargin;
constexpr int32_t kH = 96 * kScale + 2 * kMargin;

// The ghost appears at scale 3 on a transparent display; the picture is
// written as character_view_scale3.png next to the test for a look.
TEST(CharacterViewPicture, TheGhostStandsOnItsShadowWithTransparentSurroundings) {
  uint32_t now = 5000;
  ui::Runtime runtime([&now] { return now; });
  ui::Display& display = runtime.create_display(kW, kH);
  std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH, 0);
  display.set_buffer(pixels.data(), kW, kH);

  CharacterView view;
  view.set_character(&kGhostCharacter, now);
  view.create(display.screen(), kMargin, kMargin, kScale);
  view.start_appear(now);
  for (int i = 0; i < 40; ++i) {
    now += 20;
    view.tick(now);
  }
  ASSERT_EQ(view.appear_mode(), AppearMode::None);
  ASSERT_EQ(view.shadow_level(), 0);
  while (view.is_animating()) view.tick(now += 20);
  runtime.refresh_now();
  ASSERT_TRUE(sim::write_png_argb8888_file("character_view_scale3.png", pixels, kW, kH));

  const auto alpha = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * kW + x] >> 24; };
  for (int32_t x = 0; x < kW; ++x) {
    EXPECT_EQ(alpha(x, 0), 0u);
    EXPECT_EQ(alpha(x, kH - 1), 0u);
  }
  for (int32_t y = 0; y < kH; ++y) {
    EXPECT_EQ(alpha(0, y), 0u);
    EXPECT_EQ(alpha(kW - 1, y), 0u);
  }
  // The body is opaque, and the ground shadow shows under and beside it in
  // the bottom rows of the sprite.
  int opaque = 0;
  int shadow = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t a = alpha(x, y);
      if (a == 255) ++opaque;
      if (a == kShadowAlpha) {
        ++shadow;
        EXPECT_GE(y, kMargin + kScale * (96 - kShadowRows));
      }
    }
  }
  EXPECT_GT(opaque, 64 * kScale * kScale);
  EXPECT_GT(shadow, 8 * kScale * kScale);
}

}  // namespace
}  // namespace vormelind

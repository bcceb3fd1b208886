#include <gtest/gtest.h>

#include <algorithm>

#include "character/drawing/character_renderer.h"
#include "tiny_character.h"

namespace vormelind {
namespace {

using test::TinyCharacter;

constexpr uint8_t kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A 64 x 96 character whose frame 0 is empty and frame 1 all body.
struct Stage {
  explicit Stage(bool alpha = true) : tiny(64, 96, 2) {
    tiny.fill(1, 0, 0, 64, 96, test::kBody);
    tiny.use_traits();
    r.bind(&tiny.def);
    r.set_alpha_mode(alpha);
  }
  int at(int x, int y) const { return x + y * 64; }
  uint16_t colour(int x, int y) const { return r.colour()[at(x, y)]; }
  uint8_t alpha(int x, int y) const { return r.alpha()[at(x, y)]; }
  int opaque_pixels() const { return static_cast<int>(std::count(r.alpha().begin(), r.alpha().end(), 255)); }

  TinyCharacter tiny;
  CharacterRenderer r;
};

TEST(CharacterRendererEffects, AppearLevelFourShowsTheHeadAndHidesTheHem) {
  Stage s;
  s.r.set_appear_level(4);
  s.r.render_pose(1, 0, 0, 0, 0);
  // Rows 6..29, away from the softened sides, show every pixel; from row 84
  // on nothing shows.
  for (int y = 6; y < 30; ++y)
    for (int x = 6; x < 58; ++x) ASSERT_EQ(s.alpha(x, y), 255) << x << "," << y;
  for (int y = 84; y < 96; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(s.alpha(x, y), 0) << x << "," << y;
  // Row 60 waits 13 steps: pixels with a threshold of 7 or more are gone.
  for (int x = 6; x < 58; ++x)
    EXPECT_EQ(s.alpha(x, 60) == 255, kDither[60 % 4][x % 4] < 7) << x;

  s.r.set_appear_level(0);
  s.r.render_pose(1, 0, 0, 0, 0);
  EXPECT_EQ(s.opaque_pixels(), 0);
}

TEST(CharacterRendererEffects, EdgeSofteningDithersTopAndSidesOfTheBody) {
  Stage s;
  s.r.set_outline(false);
  s.r.render_pose(1, 0, 0, 0, 0);
  for (int y = 0; y < 96; ++y) {
    EXPECT_EQ(s.alpha(0, y), 0) << y;
    EXPECT_EQ(s.alpha(63, y), 0) << y;
    if (y >= 6) {
      EXPECT_EQ(s.alpha(3, y) == 0, kDither[y % 4][3] >= 8) << y;
    }
  }
  EXPECT_EQ(s.alpha(30, 95), 255);  // the bottom edge stays
  EXPECT_EQ(s.alpha(30, 6), 255);

  // Other pixels (here the dot) are softened only when the pose is far off.
  Stage parts;
  parts.r.set_outline(false);
  AnimPose far{};
  far.x = 9;
  far.anchor_x = 0;
  far.anchor_y = 10;
  parts.r.render(far, 0, 0);
  EXPECT_EQ(parts.alpha(0, 10), 0);
  far.x = 8;
  parts.r.render(far, 0, 0);
  EXPECT_EQ(parts.alpha(0, 10), 255);
}

TEST(CharacterRendererEffects, OutlineRimsBrightPixelsOnly) {
  TinyCharacter tiny(32, 32);
  tiny.fill(0, 10, 10, 4, 4, test::kBody);
  tiny.fill(0, 20, 10, 4, 4, test::kDark);
  tiny.finish();
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.set_alpha_mode(true);
  r.render_pose(0, 0, 0, 0, 0);
  const auto colour = [&](int x, int y) { return r.colour()[x + y * 32]; };
  const auto alpha = [&](int x, int y) { return r.alpha()[x + y * 32]; };
  for (int k = 10; k < 14; ++k) {
    EXPECT_EQ(colour(9, k), test::kOutline565);
    EXPECT_EQ(colour(14, k), test::kOutline565);
    EXPECT_EQ(colour(k, 9), test::kOutline565);
    EXPECT_EQ(colour(k, 14), test::kOutline565);
  }
  EXPECT_EQ(alpha(8, 10), 0);   // one pixel wide
  EXPECT_EQ(alpha(9, 9), 0);    // no corners
  EXPECT_EQ(alpha(19, 10), 0);  // the dark block has none
  EXPECT_EQ(alpha(24, 10), 0);
}

TEST(CharacterRendererEffects, GlintsArePlusShapes) {
  Stage s;
  s.r.set_glints(3, 3);
  s.r.render_pose(0, 0, 0, 0, 0);
  const uint16_t accent = 0xFE4B;  // 0xFFC85A
  // k = 0 at (30, 50): size 3, arms of 3, dot-coloured centre.
  EXPECT_EQ(s.colour(30, 50), test::kDot565);
  EXPECT_EQ(s.colour(33, 50), accent);
  EXPECT_EQ(s.colour(30, 47), accent);
  EXPECT_EQ(s.alpha(34, 50), 0);
  // k = 1 at (19, 64): one size smaller, arms of 1.
  EXPECT_EQ(s.colour(19, 64), test::kDot565);
  EXPECT_EQ(s.colour(20, 64), accent);
  EXPECT_EQ(s.alpha(21, 64), 0);
  // k = 2 at (46, 40): size 3, arms of 2.
  EXPECT_EQ(s.colour(48, 40), accent);
  EXPECT_EQ(s.alpha(49, 40), 0);

  s.r.set_glints(1, 2);  // a single accent pixel for the first, none for the second
  s.r.render_pose(0, 0, 0, 0, 0);
  EXPECT_EQ(s.colour(30, 50), accent);
  EXPECT_EQ(s.opaque_pixels(), 1);
}

TEST(CharacterRendererEffects, FireworksBurstOnScheduleAndEndAt4200) {
  Stage s;
  s.r.set_outline(false);
  s.r.start_fireworks(1000);
  s.r.render_pose(0, 0, 0, 0, 2000);  // e = 1000
  // Rocket 0 (9, 30) in full burst: sparks 7 out, inner sparks 5 out, colour A.
  EXPECT_EQ(s.colour(16, 30), 0xFEC9);
  EXPECT_EQ(s.colour(2, 30), 0xFEC9);
  EXPECT_EQ(s.colour(9, 37), 0xFEC9);
  EXPECT_EQ(s.colour(14, 30), 0xFEC9);
  EXPECT_EQ(s.colour(9, 25), 0xFEC9);
  EXPECT_EQ(s.r.pixel_kind()[s.at(16, 30)], 2);
  EXPECT_EQ(s.alpha(9, 30), 0);
  // Rocket 1 (54, 27) has just burst: the centre cross in its head colour.
  for (auto [x, y] : {std::pair{54, 27}, {53, 27}, {55, 27}, {54, 26}, {54, 28}})
    EXPECT_EQ(s.colour(x, y), 0xFB76) << x << "," << y;
  // Rockets 2 to 4 have not started.
  EXPECT_EQ(s.alpha(11, 44), 0);
  EXPECT_EQ(s.opaque_pixels(), 12 + 12 + 5);
  EXPECT_EQ(s.r.frame_interval(2000), 60u);

  s.r.render_pose(0, 0, 0, 0, 5199);
  EXPECT_TRUE(s.r.fireworks().on);
  EXPECT_GT(s.opaque_pixels(), 0);
  s.r.render_pose(0, 0, 0, 0, 5200);
  EXPECT_FALSE(s.r.fireworks().on);
  EXPECT_EQ(s.opaque_pixels(), 0);
  EXPECT_EQ(s.r.frame_interval(5200), 1000u);
}

TEST(CharacterRendererEffects, FireworkSparksAreNotOutlined) {
  Stage s;
  s.r.start_fireworks(0);
  s.r.render_pose(0, 0, 0, 0, 1000);
  EXPECT_EQ(s.opaque_pixels(), 12 + 12 + 5);
}

TEST(CharacterRendererEffects, ConfettiRisesAboveTheGroundOnlyAndStops) {
  Stage s;
  s.tiny.gradient = {{0, 0x1085}, {60, 0x10C8}};
  s.tiny.finish();
  s.r.bind(&s.tiny.def);
  s.r.set_alpha_mode(true);
  s.r.set_outline(false);
  ASSERT_EQ(s.r.ground(), 60);
  s.r.start_confetti(100);
  s.r.render_pose(0, 0, 0, 0, 100);
  EXPECT_EQ(s.opaque_pixels(), 0);  // every piece starts above the picture
  int seen = 0;
  for (uint32_t e = 0; e < 3200; e += 37) {
    s.r.render_pose(0, 0, 0, 0, 100 + e);
    for (int y = 61; y < 96; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(s.alpha(x, y), 0) << e;
    seen += s.opaque_pixels();
  }
  EXPECT_GT(seen, 0);
  EXPECT_TRUE(s.r.confetti().on);
  s.r.render_pose(0, 0, 0, 0, 3300);
  EXPECT_FALSE(s.r.confetti().on);
  EXPECT_EQ(s.opaque_pixels(), 0);
}

TEST(CharacterRendererOpaque, BackgroundStarsAndShadow) {
  TinyCharacter tiny(8, 8);
  tiny.gradient = {{0, 0x1111}, {4, 0x2222}};
  tiny.shadows = {{4, 6, 2, 1, 0x3333}};
  tiny.sparkles = {{1, 1}, {2, 1}, {30, 1}};
  tiny.finish();
  CharacterRenderer r;
  r.bind(&tiny.def);
  EXPECT_EQ(r.ground(), 4);
  r.render_pose(0, 0, 0, 0, 0);
  EXPECT_EQ(r.colour()[0], 0x1111);
  EXPECT_EQ(r.colour()[7 + 4 * 8], 0x2222);
  EXPECT_EQ(r.colour()[4 + 6 * 8], 0x3333);
  EXPECT_EQ(r.colour()[2 + 6 * 8], 0x3333);
  EXPECT_EQ(r.colour()[1 + 6 * 8], 0x2222);
  EXPECT_EQ(r.colour()[4 + 7 * 8], 0x3333);
  EXPECT_EQ(r.colour()[3 + 7 * 8], 0x2222);
  // Star 0 is bright when the period count is a multiple of 5, star 1 two
  // periods later.
  EXPECT_EQ(r.colour()[1 + 8], 0xB5FE);
  EXPECT_EQ(r.colour()[2 + 8], 0x31CF);
  r.render_pose(0, 0, 0, 0, 3 * 1400);
  EXPECT_EQ(r.colour()[2 + 8], 0xB5FE);
  // Rain hides them.
  r.set_props({.rain_level = 1}, 0);
  r.render_pose(0, 0, 0, 0, 0);
  EXPECT_NE(r.colour()[1 + 8], 0xB5FE);
}

TEST(CharacterRendererOpaque, ThunderFlashStartlesOncePerFlash) {
  Stage s(false);
  s.r.set_props({.thunder = 1}, 1000);
  EXPECT_EQ(s.r.frame_interval(1000), 250u);
  EXPECT_EQ(s.r.frame_interval(1000 + 1200 - 249), 40u);
  s.r.render_pose(0, 0, 0, 0, 2199);
  EXPECT_FALSE(s.r.take_startle());
  s.r.render_pose(0, 0, 0, 0, 2200);
  EXPECT_TRUE(s.r.take_startle());
  EXPECT_FALSE(s.r.take_startle());
  // The sky flashes and the bolt starts at column 6.
  EXPECT_EQ(s.colour(6, 18), 0xFFB9);
  EXPECT_EQ(s.colour(7, 18), 0xFFB9);
  EXPECT_NE(s.colour(30, 10), 0);
  s.r.render_pose(0, 0, 0, 0, 2300);  // the dark pause between two flickers
  EXPECT_FALSE(s.r.take_startle());
  EXPECT_EQ(s.colour(30, 10), 0);
  s.r.render_pose(0, 0, 0, 0, 2460);  // over: the next flash is planned
  EXPECT_EQ(s.colour(6, 18), 0);
  EXPECT_EQ(s.r.frame_interval(2460), 250u);
}

TEST(CharacterRendererOpaque, ThunderFlashesAgainAfterHalfAClockTurnUndrawn) {
  Stage s(false);
  s.r.set_props({.thunder = 1}, 1000);  // the first flash at 2200
  uint32_t now = 2200 + (uint32_t{1} << 31) + 1000;
  bool flashed = false;
  for (const uint32_t end = now + 16000; now != end && !flashed; now += 50) {
    s.r.render_pose(0, 0, 0, 0, now);
    flashed = s.r.take_startle();
  }
  EXPECT_TRUE(flashed);
}

TEST(CharacterRendererOpaque, WeatherStaysInsideThePicture) {
  // Run every weather at its strongest through a minute of time; the
  // sanitizers watch the plane accesses.
  Stage s(false);
  s.r.set_props({.props = 0, .rain_level = 3, .snow_level = 3, .thunder = 1, .dry_wind = 1,
                 .fog = 1, .wind_level = 2},
                0);
  int changed = 0;
  for (uint32_t now = 0; now < 60000; now += 97) {
    s.r.render_pose(0, 0, 0, 0, now);
    changed += std::count_if(s.r.colour().begin(), s.r.colour().end(),
                             [](uint16_t c) { return c != 0; }) > 0;
  }
  EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace vormelind

#include "character/drawing/character_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "character/ghost/ghost_character.h"
#include "tiny_character.h"

namespace vormelind {
namespace {

using test::TinyCharacter;

std::vector<DirtyRect> rects_of(CharacterRenderer& r, int max = CharacterRenderer::kMaxDirtyRects) {
  std::vector<DirtyRect> out(std::max(max, 1));
  out.resize(r.dirty_rects(out.data(), max));
  return out;
}

// The squash maps of frame 0 drawn with the given squash.
const CharacterRenderer::BaseFrame& squashed(CharacterRenderer& r, int8_t squash) {
  AnimPose pose{};
  pose.squash = squash;
  r.render(pose, 0, 0);
  return r.base_frame();
}

bool same(const DirtyRect& a, const DirtyRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Renders frame 0, swallows the first full report, then renders frame 1.
std::vector<DirtyRect> change_between_frames(TinyCharacter& tiny) {
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.render_pose(0, 0, 0, 0, 0);
  rects_of(r);
  r.render_pose(1, 0, 0, 0, 0);
  return rects_of(r);
}

TEST(CharacterRendererDirty, FirstReportIsWholePictureThenNothingForTheSamePose) {
  TinyCharacter tiny(20, 10);
  tiny.fill(0, 4, 2, 8, 6, test::kBody);
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.set_alpha_mode(true);
  r.render_pose(0, 0, 0, 0, 0);
  auto first = rects_of(r);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(same(first[0], {0, 0, 20, 10}));
  r.render_pose(0, 0, 0, 0, 0);
  EXPECT_TRUE(rects_of(r).empty());

  // set_alpha_mode asks for the whole picture once more.
  r.set_alpha_mode(true);
  EXPECT_EQ(rects_of(r).size(), 1u);
  EXPECT_TRUE(rects_of(r).empty());
}

TEST(CharacterRendererDirty, NothingWithoutDefinitionOrRoom) {
  CharacterRenderer r;
  DirtyRect out[1];
  EXPECT_EQ(r.dirty_rects(out, 1), 0);
  r.render_pose(0, 0, 0, 0, 0);  // no definition: nothing happens
  TinyCharacter tiny(8, 8);
  r.bind(&tiny.def);
  EXPECT_EQ(r.dirty_rects(out, 0), 0);
  EXPECT_EQ(r.dirty_rects(out, 1), 1);  // the full report was kept
  r.bind(nullptr);
  EXPECT_EQ(r.width(), 0);
  EXPECT_EQ(r.dirty_rects(out, 1), 0);
}

TEST(CharacterRendererDirty, ChangedChunksFormRunsPerBand) {
  TinyCharacter tiny(22, 10, 2);
  tiny.at(1, 1, 1) = test::kBody;   // chunk 0 of band 0
  tiny.at(1, 5, 3) = test::kBody;   // chunk 1 of band 0: joins the run
  tiny.at(1, 13, 0) = test::kBody;  // chunk 3 of band 0: a run of its own
  tiny.at(1, 21, 9) = test::kBody;  // last, narrow chunk of the short last band
  tiny.finish();
  auto rects = change_between_frames(tiny);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_TRUE(same(rects[0], {0, 0, 8, 4}));
  EXPECT_TRUE(same(rects[1], {12, 0, 4, 4}));
  EXPECT_TRUE(same(rects[2], {20, 8, 2, 2}));
}

TEST(CharacterRendererDirty, TooManyRunsFallBackToBandsThenToOneBox) {
  // 64 columns: every other chunk changed gives 8 runs per band, 32 in 4 bands.
  TinyCharacter bands(64, 16, 2);
  for (int y = 0; y < 16; y += 4)
    for (int x = 0; x < 64; x += 8) bands.at(1, x + 1, y + 2) = test::kBody;
  bands.finish();
  auto rects = change_between_frames(bands);
  ASSERT_EQ(rects.size(), 4u);
  for (int b = 0; b < 4; ++b) EXPECT_TRUE(same(rects[b], {0, int16_t(4 * b), 60, 4})) << b;

  // 32 changed bands are more than 30 rectangles: one bounding box.
  TinyCharacter tall(8, 128, 2);
  for (int y = 0; y < 128; y += 4) tall.at(1, 5, y) = test::kBody;
  tall.finish();
  rects = change_between_frames(tall);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(same(rects[0], {4, 0, 4, 128}));
}

TEST(CharacterRendererDirty, AlphaOnlyChangesCountInAlphaMode) {
  TinyCharacter tiny(8, 8);
  tiny.shadows = {{4, 4, 1, 1, 0x0000}};  // black shadow: only its alpha differs
  tiny.finish();
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.set_alpha_mode(true);
  r.render_pose(0, 0, 0, 0, 0);
  rects_of(r);
  r.set_picture_shadow(false);
  r.render_pose(0, 0, 0, 0, 0);
  auto rects = rects_of(r);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_TRUE(same(rects[0], {4, 0, 4, 4}));
  EXPECT_TRUE(same(rects[1], {0, 4, 8, 4}));
}

// Which source lines a map shows how often.
std::vector<int> counts(const std::vector<int16_t>& map, int lines) {
  std::vector<int> n(lines, 0);
  for (int16_t s : map)
    if (s >= 0) ++n[s];
  return n;
}

std::set<int> lines_shown(const std::vector<int>& n, int times) {
  std::set<int> out;
  for (int i = 0; i < static_cast<int>(n.size()); ++i)
    if (n[i] == times) out.insert(i);
  return out;
}

TEST(CharacterRendererSquash, BuiltInTraitsGiveTheTabledMaps) {
  struct Case {
    int squash;
    std::set<int> rows_gone, rows_twice, columns_gone, columns_twice;
    int empty_top_rows, empty_side_columns;
  };
  const Case cases[] = {
      // Squash drops rows (sinking to the bottom) and doubles columns
      // (centred, so column 0 and 63 fall off the sides).
      {1, {61, 65}, {}, {0, 63}, {22, 41}, 2, 0},
      {2, {59, 61, 65, 67}, {}, {0, 1, 62, 63}, {20, 22, 41, 43}, 4, 0},
      // Stretch doubles rows (the top rows fall off) and drops columns.
      {-1, {0, 1}, {61, 65}, {22, 41}, {}, 0, 2},
      {-2, {0, 1, 2, 3}, {59, 61, 65, 67}, {20, 22, 41, 43}, {}, 0, 4},
      // Beyond the maximum the lists are simply used up.
      {5, {59, 61, 65, 67}, {}, {0, 1, 62, 63}, {20, 22, 41, 43}, 4, 0},
  };
  CharacterRenderer r;
  r.bind(&kGhostCharacter);
  ASSERT_EQ(r.width(), 64);
  ASSERT_EQ(r.height(), 96);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.squash);
    const std::vector<int16_t>& row_map = squashed(r, c.squash).rows;
    const std::vector<int16_t>& column_map = r.base_frame().columns;
    const auto rows = counts(row_map, 96);
    const auto columns = counts(column_map, 64);
    EXPECT_EQ(lines_shown(rows, 0), c.rows_gone);
    EXPECT_EQ(lines_shown(rows, 2), c.rows_twice);
    EXPECT_EQ(lines_shown(columns, 0), c.columns_gone);
    EXPECT_EQ(lines_shown(columns, 2), c.columns_twice);
    EXPECT_EQ(std::count(row_map.begin(), row_map.end(), -1), c.empty_top_rows);
    EXPECT_EQ(std::count(column_map.begin(), column_map.end(), -1), c.empty_side_columns);
    // The maps stay in source order.
    EXPECT_TRUE(std::is_sorted(row_map.begin(), row_map.end()));
  }
  const std::vector<int16_t>& rows = squashed(r, 0).rows;
  for (int i = 0; i < 96; ++i) ASSERT_EQ(rows[i], i);
}

TEST(CharacterRendererSquash, InverseMapsFollowTheBody) {
  CharacterRenderer r;
  r.bind(&kGhostCharacter);
  const auto& inv_rows = squashed(r, 1).inverse_rows;
  const auto& inv_cols = r.base_frame().inverse_columns;
  // Rows above 61 sank by two, rows 62 to 64 by one.
  EXPECT_EQ(inv_rows[10], 12);
  EXPECT_EQ(inv_rows[62], 63);
  EXPECT_EQ(inv_rows[61], inv_rows[62]);  // a dropped row takes the row below
  EXPECT_EQ(inv_rows[95], 95);
  // Columns: source 0 fell off the left, 1 is at 0, 22 appears first at 21.
  EXPECT_EQ(inv_cols[0], 0);
  EXPECT_EQ(inv_cols[1], 0);
  EXPECT_EQ(inv_cols[22], 21);
  EXPECT_EQ(inv_cols[23], 23);
  EXPECT_EQ(inv_cols[63], inv_cols[62] + 1);  // fell off the right
}

TEST(CharacterRendererSquash, NoTraitsOrZeroMaximumKeepIdentity) {
  TinyCharacter tiny(8, 8);
  CharacterRenderer r;
  r.bind(&tiny.def);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(squashed(r, 2).rows[i], i);
  tiny.use_traits();  // squash_max 0
  r.bind(&tiny.def);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(squashed(r, -2).columns[i], i);
}

// A 16 x 8 face: two 4 x 3 eyes of eye white, pupils in them.
void make_face(TinyCharacter& tiny) {
  tiny.fill(0, 0, 0, 16, 8, test::kBody);
  tiny.fill(0, 2, 2, 4, 3, test::kEyeWhite);
  tiny.fill(0, 9, 2, 4, 3, test::kEyeWhite);
  tiny.at(0, 3, 3) = test::kPupilA;
  tiny.at(0, 4, 3) = test::kPupilB;
  tiny.at(0, 10, 3) = test::kPupilA;
  tiny.at(0, 15, 0) = test::kDark;  // marks the right edge for mirroring
  static const EyeRect eyes[] = {{2, 2, 4, 3}, {9, 2, 4, 3}};
  static const uint8_t pupils[] = {test::kPupilB, test::kPupilA};
  tiny.traits.eyes = {eyes, 2};
  tiny.traits.pupil_indices = {pupils, 2};
  tiny.traits.eye_white = test::kEyeWhite;
  tiny.traits.glance_moods = 0x13;
  tiny.use_traits();
}

std::vector<uint8_t> indices_after(TinyCharacter& tiny, const AnimPose& pose, uint8_t mood) {
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.render(pose, mood, 0);
  return r.base_frame().indices;
}

TEST(CharacterRendererBase, GazeMovesExactlyThePupils) {
  TinyCharacter tiny(16, 8);
  make_face(tiny);
  const std::vector<uint8_t> before = tiny.frames[0];
  AnimPose pose{};
  pose.gaze_x = 1;
  auto after = indices_after(tiny, pose, 0);
  std::vector<uint8_t> expected = before;
  expected[3 + 3 * 16] = test::kEyeWhite;
  expected[4 + 3 * 16] = test::kPupilA;
  expected[5 + 3 * 16] = test::kPupilB;
  expected[10 + 3 * 16] = test::kEyeWhite;
  expected[11 + 3 * 16] = test::kPupilA;
  EXPECT_EQ(after, expected);

  // A pupil pushed out of its eye is gone, leaving eye white.
  pose.gaze_x = 0;
  pose.gaze_y = 2;
  after = indices_after(tiny, pose, 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), test::kPupilA), 0);

  // Moods outside the glance set keep their eyes still.
  pose.gaze_y = 0;
  pose.gaze_x = 1;
  EXPECT_EQ(indices_after(tiny, pose, 2), before);
  EXPECT_EQ(indices_after(tiny, pose, 9), before);
}

TEST(CharacterRendererBase, MirrorReversesRowsUnlessAPartIsShown) {
  TinyCharacter tiny(16, 8);
  make_face(tiny);
  AnimPose pose{};
  pose.mirrored = 1;
  auto after = indices_after(tiny, pose, 0);
  EXPECT_EQ(after[0], test::kDark);
  EXPECT_EQ(after[15 - 3 + 3 * 16], test::kPupilA);

  tiny.anchors = {PartAnchor{}};
  tiny.anchors[0].base = {2, 2};
  const uint16_t image[] = {tiny.add_part(1, 1, 1)};
  tiny.placements = {PartPlacement{.mood_mask = 0x3F, .images = {image, 1}}};
  tiny.finish();
  after = indices_after(tiny, pose, 0);
  EXPECT_EQ(after[15], test::kDark);
}

TEST(CharacterRendererBase, FadeTakesADitheredShareOfTheOtherFrame) {
  TinyCharacter tiny(8, 8, 2);
  tiny.fill(1, 0, 0, 8, 8, test::kDark);
  tiny.finish();
  for (int level : {1, 2, 3, 4}) {
    AnimPose pose{};
    pose.fade_frame = 1;
    pose.fade_level = static_cast<uint8_t>(level);
    auto after = indices_after(tiny, pose, 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), test::kDark), 16 * level) << level;
  }
  // Level 1 takes exactly the cells whose threshold is below 4.
  AnimPose pose{};
  pose.fade_frame = 1;
  pose.fade_level = 1;
  auto after = indices_after(tiny, pose, 0);
  EXPECT_EQ(after[0], test::kDark);
  EXPECT_EQ(after[2 + 2 * 8], test::kDark);
  EXPECT_EQ(after[1], 0);
  // An invalid or identical fade frame does nothing.
  pose.fade_frame = 7;
  after = indices_after(tiny, pose, 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), test::kDark), 0);
}

TEST(CharacterRendererBase, MotionTrailShiftsTheLowerRows) {
  TinyCharacter tiny(8, 8);
  tiny.fill(0, 0, 0, 1, 8, test::kBody);  // column 0
  tiny.traits.motion_trail = 5;
  tiny.use_traits();
  AnimPose pose{};
  pose.motion_x = 1;
  auto after = indices_after(tiny, pose, 0);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(after[y * 8], y < 5 ? test::kBody : 0) << y;
    EXPECT_EQ(after[1 + y * 8], y < 5 ? 0 : test::kBody) << y;
  }
}

TEST(CharacterRendererDraw, BodyAtPoseOffsetWithDotAndPixelKinds) {
  TinyCharacter tiny(16, 16);
  tiny.fill(0, 0, 0, 2, 2, test::kBody);
  tiny.at(0, 3, 0) = 9;  // beyond the palette: not drawn
  tiny.use_traits();
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.set_alpha_mode(true);
  r.set_outline(false);
  AnimPose pose{};
  pose.x = 6;
  pose.y = 7;
  pose.anchor_x = 15;
  pose.anchor_y = 0;
  r.render(pose, 0, 0);
  for (int p : {6 + 7 * 16, 7 + 8 * 16}) {
    EXPECT_EQ(r.colour()[p], test::kWhite565);
    EXPECT_EQ(r.alpha()[p], 255);
    EXPECT_EQ(r.pixel_kind()[p], 1);
  }
  EXPECT_EQ(r.alpha()[9 + 7 * 16], 0);
  // The dot: only the two pixels inside the picture; no body, so not softened.
  EXPECT_EQ(r.colour()[15], test::kDot565);
  EXPECT_EQ(r.colour()[15 + 16], test::kDot565);
  EXPECT_EQ(r.pixel_kind()[15], 0);
  EXPECT_EQ(std::count(r.alpha().begin(), r.alpha().end(), 255), 6);

  r.render_pose(5, 0, 0, 0, 0);  // frame out of range: no body
  EXPECT_EQ(std::count(r.alpha().begin(), r.alpha().end(), 255), 0);
}

TEST(CharacterRendererDraw, FogBeyondASmallPictureDrawsNothing) {
  TinyCharacter tiny(4, 4);
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.render_pose(0, 0, 0, 0, 0);
  const std::vector<uint16_t> clear = r.colour();
  WeatherOutfit outfit{};
  outfit.fog = 1;
  r.set_props(outfit, 0);
  r.render_pose(0, 0, 0, 0, 0);  // every fog band lies above or below the picture
  EXPECT_EQ(r.colour(), clear);
}

TEST(CharacterRendererInterval, AlphaModeWaitsUnlessSomethingMoves) {
  TinyCharacter tiny(8, 8);
  const uint16_t images[] = {tiny.add_part(1, 1, 1), tiny.add_part(1, 1, 2)};
  tiny.anchors = {PartAnchor{}};
  tiny.placements = {
      PartPlacement{.mood_mask = 0x3F, .fps = 4, .images = {images, 2},
                    .accessory = "halo"},
      PartPlacement{.need_props = 0x1, .mood_mask = 0x3F, .fps = 20, .images = {images, 2}},
  };
  tiny.finish();
  CharacterRenderer r;
  r.bind(&tiny.def);
  r.set_alpha_mode(true);
  EXPECT_EQ(r.frame_interval(0), 1000u);
  r.start_fireworks(100);
  EXPECT_EQ(r.frame_interval(4299), 60u);
  EXPECT_EQ(r.frame_interval(4300), 1000u);
  r.start_confetti(5000);
  EXPECT_EQ(r.frame_interval(8199), 80u);
  EXPECT_EQ(r.frame_interval(8200), 1000u);
  r.set_worn(1u << 7);  // the animated halo
  EXPECT_EQ(r.frame_interval(9000), 250u);
  r.set_props({.props = 0x1}, 9000);
  EXPECT_EQ(r.frame_interval(9000), 50u);
}

}  // namespace
}  // namespace vormelind

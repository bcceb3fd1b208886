/*
 * Runs CharacterView on a display in memory and checks what it draws, where it places the picture
 * and when it wants its next tick. A test sets the character, creates the view and steps the
 * clock; a tick advances the animator and may redraw the canvas, and a refresh then sends the
 * invalidated areas to the flush callback. Results are read from the animator, the renderer, the
 * canvas, the image position and the recorded areas. Most timings are offsets from one start time,
 * so the order and spacing of the ticks are part of what is tested.
 */
#include "character/view/character_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "character/ghost/ghost_character.h"
#include "character/view/ground_shadow.h"
#include "still_character.h"
#include "ui/display.h"
#include "ui/image.h"
#include "ui/runtime.h"

namespace vormelind {
namespace {

using test::StillCharacter;

// A 64 x 96 sprite at scale 3 is 192 x 288 and fits here from (16, 20). At scale 4 it is 384 high
// and runs past the bottom edge, so the test at that scale reads positions and not pixels.
constexpr int32_t kDisplayW = 320;
constexpr int32_t kDisplayH = 360;
// Well above zero, so a time set back by a second, such as kStart + 50 - 1000 = 9050, does not
// wrap.
constexpr uint32_t kStart = 10000;

// A view of the still character on a display of its own, with a clock the
// test steps by hand and a record of every flushed area.
class CharacterViewTest : public ::testing::Test {
 protected:
  CharacterViewTest() : pixels_(static_cast<size_t>(kDisplayW) * kDisplayH, 0) {
    display_.set_buffer(pixels_.data(), kDisplayW, kDisplayH);
    display_.set_user_data(this);
    // The lambda captures nothing and finds the fixture through the display's user data, which
    // therefore has to be set before the first flush.
    display_.set_flush_callback([](ui::Display& d, const ui::Area& a) {
      static_cast<CharacterViewTest*>(d.user_data())->flushed_.push_back(a);
    });
  }

  // Sets up the view without ticking it; tests tick once before they read a drawn picture.
  void start(int32_t scale, int32_t x = 16, int32_t y = 20) {
    view_.set_character(&still_.def, now_);
    view_.create(display_.screen(), x, y, scale);
  }
  // Moves the runtime's clock along with the view's, since the runtime reads now_ through its
  // lambda. Ticking the view directly would let the two drift apart.
  void tick_at(uint32_t t) {
    now_ = t;
    view_.tick(now_);
  }
  // Clears the record first, so flushed_ holds the areas of this refresh alone. An empty record
  // means nothing was invalidated since the refresh before.
  void refresh() {
    flushed_.clear();
    display_.refresh_now();
  }
  // -1 stretched, 0 plain, +1 squashed, read from the renderer's row map.
  int squash_sign() const {
    const auto& rows = view_.renderer().base_frame().rows;
    // A squash also moves other rows out of place, so this test has to come before the comparison
    // with the plain map, which would report it as a stretch.
    if (rows.front() < 0) return 1;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] != static_cast<int16_t>(i)) return -1;
    }
    return 0;
  }
  // Pixels the picture is drawn above the animator's own pose; y grows downwards, so a pose at 0
  // drawn at -2 gives 2. A beat's dip or a held bob also parts the two values, so this is a lift
  // only when neither is in play.
  int32_t lift() const { return view_.animator().pose().y - view_.last_pose_y(); }
  // Every mood bobs a pixel up now and then; drawn at scale 3 from kStart.
  // Gives the picture's top.
  int32_t start_bobbing() {
    // Static because the rows are handed its address and are read long after this function
    // returns.
    static constexpr int8_t kBob[2] = {0, -1};
    // The character's def points at this array, so editing the rows here reaches the view without
    // building the def again.
    for (MoodRow& row : still_.moods) {
      row.bob = {kBob, 2};
      row.bob_rate = 4;
    }
    start(3);
    tick_at(kStart);
    refresh();
    return view_.image()->coords().y1;
  }

  // The order of the members matters: the runtime's clock reads now_, and the display comes from
  // the runtime. The view is declared last and so is destroyed first, while the character and the
  // display it uses still exist.
  uint32_t now_ = kStart;
  ui::Runtime runtime_{[this] { return now_; }};
  ui::Display& display_ = runtime_.create_display(kDisplayW, kDisplayH);
  std::vector<uint32_t> pixels_;
  std::vector<ui::Area> flushed_;
  StillCharacter still_;
  CharacterView view_;
};

struct TimelineRow {
  uint32_t t;
  int32_t level, glint_size, glint_count, lift;
  // The squash seen in the picture, not the one the timeline sets. Where the timeline keeps the
  // pose's own squash the row says 0, because the still character has none. The loops dereference
  // it unchecked, so each row must give a value.
  std::optional<int> squash;
  int32_t shadow;  // the shadow level drawn
};

TEST_F(CharacterViewTest, AppearAndVanishFollowTheirTimelinesOnASteppedClock) {
  start(3);
  const TimelineRow appear[] = {
      {0, 0, 1, 3, 0, 0, kNoShadow},      {40, 0, 2, 3, 0, 0, kNoShadow},
      {120, 1, 3, 3, 2, -1, kNoShadow},   {300, 5, 0, 3, 1, -1, 0},
      {380, 7, 0, 3, 0, 0, 0},            {460, 8, 0, 3, 0, 1, 0},
      {520, 8, 0, 3, 0, 0, 0},
  };
  view_.start_appear(kStart);
  EXPECT_TRUE(view_.visible());
  for (const TimelineRow& row : appear) {
    SCOPED_TRACE(testing::Message() << "appear t " << row.t);
    tick_at(kStart + row.t);
    EXPECT_EQ(view_.appear_mode(), AppearMode::Appearing);
    EXPECT_TRUE(view_.is_animating());
    EXPECT_EQ(view_.renderer().finish().appear_level, row.level);
    EXPECT_EQ(view_.renderer().finish().glint_size, row.glint_size);
    EXPECT_EQ(view_.renderer().finish().glint_count, row.glint_count);
    EXPECT_EQ(lift(), row.lift);
    EXPECT_EQ(squash_sign(), *row.squash);
    EXPECT_EQ(view_.shadow_level(), row.shadow);
  }
  // The appearance ends with the first idle clip, the blink.
  EXPECT_EQ(view_.animator().one_shot(), -1);
  tick_at(kStart + 560);
  EXPECT_EQ(view_.appear_mode(), AppearMode::None);
  EXPECT_TRUE(view_.visible());
  // Clip 1 is otherwise due only after a minute, so its running here shows that the end of the
  // appearance started it.
  EXPECT_EQ(view_.animator().one_shot(), 1);

  // Late enough for the blink to be over: it starts at 560 and has three frames at 10 a second,
  // about 300 ms.
  const uint32_t v = kStart + 2000;
  const TimelineRow vanish[] = {
      {0, 8, 0, 3, 1, -1, kNoShadow},    {110, 4, 0, 3, 2, -1, kNoShadow},
      {250, 0, 3, 2, 0, 0, kNoShadow},   {330, 0, 1, 2, 0, 0, kNoShadow},
  };
  // A settled tick before the vanish shows the resting shadow, so its absence in the first vanish
  // row is a real change.
  tick_at(v - 100);
  EXPECT_EQ(view_.shadow_level(), 0);
  view_.start_vanish(v);
  for (const TimelineRow& row : vanish) {
    SCOPED_TRACE(testing::Message() << "vanish t " << row.t);
    tick_at(v + row.t);
    EXPECT_EQ(view_.appear_mode(), AppearMode::Vanishing);
    EXPECT_EQ(view_.renderer().finish().appear_level, row.level);
    EXPECT_EQ(view_.renderer().finish().glint_size, row.glint_size);
    EXPECT_EQ(view_.renderer().finish().glint_count, row.glint_count);
    EXPECT_EQ(lift(), row.lift);
    EXPECT_EQ(squash_sign(), *row.squash);
    EXPECT_EQ(view_.shadow_level(), row.shadow);
  }
  tick_at(v + 380);
  EXPECT_EQ(view_.appear_mode(), AppearMode::None);
  EXPECT_FALSE(view_.visible());
  tick_at(v + 400);  // the last glide step
  EXPECT_FALSE(view_.is_animating());
}

TEST_F(CharacterViewTest, SetVisibleEndsAnAnimationAtOnce) {
  start(2);
  view_.start_vanish(kStart);
  // At 100 ms the vanish is still under way, at level 8 - 800 / 220 = 5. The checks below follow
  // without a tick, so set_visible itself must put back the full level and the resting glint
  // values.
  tick_at(kStart + 100);
  view_.set_visible(true);
  EXPECT_EQ(view_.appear_mode(), AppearMode::None);
  EXPECT_EQ(view_.renderer().finish().appear_level, 8);
  EXPECT_EQ(view_.renderer().finish().glint_size, 0);
  EXPECT_EQ(view_.renderer().finish().glint_count, 3);
  EXPECT_TRUE(view_.redraw_requested());
  view_.set_visible(false);
  EXPECT_EQ(view_.renderer().finish().appear_level, 0);
  EXPECT_FALSE(view_.visible());
}

TEST_F(CharacterViewTest, DragStretchesAndLeansThenTheDropSquashes) {
  start(2);
  tick_at(kStart);
  EXPECT_EQ(view_.shadow_level(), 0);
  // Below row 68, the character's motion_trail, and still inside the body, which covers rows 40 to
  // 87. Column 19 is just outside the body, so it is filled only while the lower part leans left.
  const int trail_row = 80;
  const auto body_at = [&](int x) { return view_.renderer().base_frame().indices[trail_row * 64 + x]; };

  view_.set_drag(true, 5, 0, kStart + 100);
  // The lean goes against the motion: a move of 5 to the right gives -1.
  EXPECT_EQ(view_.drag_lean_x(), -1);
  EXPECT_EQ(view_.drag_lean_y(), 0);
  tick_at(kStart + 100);
  EXPECT_EQ(squash_sign(), -1);
  EXPECT_EQ(view_.shadow_level(), kNoShadow);
  // The lower body trails one pixel to the left.
  EXPECT_NE(body_at(test::kBodyX - 1), 0);
  EXPECT_TRUE(view_.is_animating());

  tick_at(kStart + 220);  // the lean is over
  EXPECT_EQ(view_.drag_lean_x(), 0);
  EXPECT_EQ(body_at(test::kBodyX - 1), 0);
  // The stretch belongs to the drag and outlasts the lean, which was over within 120 ms.
  EXPECT_EQ(squash_sign(), -1);

  view_.set_drag(false, 0, 0, kStart + 300);
  EXPECT_TRUE(view_.just_dropped());
  tick_at(kStart + 300);
  EXPECT_EQ(squash_sign(), 1);
  EXPECT_EQ(view_.shadow_level(), 0);
  // The drop lasts 130 ms from its start at 300: it still holds at 429 and has ended at 430.
  tick_at(kStart + 429);
  EXPECT_TRUE(view_.just_dropped());
  tick_at(kStart + 430);
  EXPECT_FALSE(view_.just_dropped());
  EXPECT_EQ(squash_sign(), 0);
}

TEST_F(CharacterViewTest, WhatEndsSoonEndsAfterHalfAClockTurnUnstepped) {
  // An effect that ends by itself, with a way to start it and a way to ask whether it is on.
  struct Case {
    const char* name;
    void (*begin)(CharacterView&, uint32_t);
    bool (*on)(const CharacterView&);
  };
  const Case cases[] = {
      {"the drag lean", [](CharacterView& v, uint32_t now) { v.set_drag(true, 5, 0, now); },
       [](const CharacterView& v) { return v.drag_lean_x() != 0; }},
      {"the beat", [](CharacterView& v, uint32_t now) { v.beat(600, now); },
       [](const CharacterView& v) { return v.beat_on(); }},
  };
  start(2);
  uint32_t now = kStart;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tick_at(now += 100);
    c.begin(view_, now);
    tick_at(now += 20);
    // Without this, an effect that never started would pass the check after the jump.
    ASSERT_TRUE(c.on(view_));
    // Past half the range of the 32-bit clock, a signed difference to an old start time turns
    // negative, and the effect would seem not to have begun. The clock runs on between the cases:
    // the first jump ends at 2147494768, and the second wraps past zero to 12240.
    tick_at(now += (uint32_t{1} << 31) + 1000);  // hidden all that time
    EXPECT_FALSE(c.on(view_));
  }
}

TEST_F(CharacterViewTest, AOnePixelMoveGlidesAndALargeJumpMovesAtOnce) {
  start(4);
  tick_at(kStart);
  refresh();
  ASSERT_EQ(view_.image()->coords().x1, 16);

  view_.animator().set_mood(Mood::Happy, kStart + 100, false);  // one pixel right
  tick_at(kStart + 100);
  ASSERT_EQ(view_.last_pose_x(), 1);
  // The canvas already holds the pose one sprite pixel, or 4 screen pixels, to the right; a shift
  // of -4 cancels that, so the eye sees no jump.
  EXPECT_EQ(view_.shift_x(), -4);
  EXPECT_TRUE(view_.is_animating());
  refresh();
  EXPECT_EQ(view_.image()->coords().x1, 12);  // still where it was on screen
  // The shadow's canvas does not contain the pose, so its image is placed by pose and shift
  // together: 16 + 4 - 4 = 16.
  EXPECT_EQ(view_.shadow_image()->coords().x1, 12 + 4);  // follows sideways

  // The shift halves every 14 ms after the move at 100: -4, -2 at 114, -1 at 128 and 0 at 142. The
  // times one millisecond earlier show that no step comes too soon.
  const std::pair<uint32_t, int32_t> glide[] = {{113, -4}, {114, -2}, {127, -2}, {128, -1},
                                                {142, 0}};
  for (const auto& [t, shift] : glide) {
    tick_at(kStart + t);
    EXPECT_EQ(view_.shift_x(), shift) << t;
  }
  EXPECT_FALSE(view_.is_animating());
  refresh();
  EXPECT_EQ(view_.image()->coords().x1, 16);

  view_.animator().set_mood(Mood::Sulky, kStart + 500, false);  // six pixels left
  tick_at(kStart + 500);
  EXPECT_EQ(view_.last_pose_x(), -5);
  // From 1 to -5 is six sprite pixels, too far for a glide, so the shift stays 0 and the picture
  // moves at once.
  EXPECT_EQ(view_.shift_x(), 0);
}

// Until the glide moves it a bob alone shows little new: it is drawn with
// the glide's first step.
TEST_F(CharacterViewTest, ABobAloneIsDrawnWithItsGlidesFirstStep) {
  const int32_t y = start_bobbing();
  uint32_t t = kStart;
  // Runs until the animator has taken the bob but the drawn pose has not, which is the held step.
  // The bound turns a bob that fails to come into a failure instead of an endless loop.
  while (view_.animator().pose().y == view_.last_pose_y()) {
    tick_at(++t);
    ASSERT_LT(t, kStart + 2000) << "no bob";
  }
  refresh();
  EXPECT_TRUE(flushed_.empty());
  EXPECT_TRUE(view_.is_animating());
  EXPECT_EQ(view_.next_frame_in(t, 1000), 14u);
  tick_at(t + 13);
  refresh();
  EXPECT_TRUE(flushed_.empty());

  tick_at(t + 14);  // three pixels up, two of them at once
  EXPECT_EQ(view_.last_pose_y(), -1);
  // A sprite pixel is 3 screen pixels, and halving 3 in whole numbers leaves 1. The image
  // therefore sits 1 below its resting place while the canvas holds the pose 3 higher: 2 pixels up
  // in sum.
  EXPECT_EQ(view_.shift_y(), 1);
  refresh();
  EXPECT_FALSE(flushed_.empty());
  EXPECT_EQ(view_.image()->coords().y1, y + 1);
  tick_at(t + 28);
  EXPECT_EQ(view_.shift_y(), 0);
  EXPECT_FALSE(view_.is_animating());
}

// A vanish may end on the very step a bob comes: that step is not held for
// a glide, as a bob alone is, for its picture is the empty one.
TEST_F(CharacterViewTest, AVanishEndingWithABobLeavesNothingDrawn) {
  start_bobbing();
  uint32_t t = kStart;
  int bobs_at_the_end = 0;
  // A round takes 391 ms: 1 for the first tick and 26 steps of 15, the first multiple past 380.
  // The vanishes therefore start at shifting points of the bob, and some end on the step that
  // brings one.
  for (uint32_t offset = 0; offset < 300; ++offset) {
    SCOPED_TRACE(testing::Message() << "vanish from " << t);
    view_.set_visible(true);
    tick_at(++t);
    view_.start_vanish(t);
    int32_t pose_y = view_.animator().pose().y;
    while (view_.appear_mode() != AppearMode::None) {
      // Keeps the pose from before the latest tick. After the loop it is the one before the final
      // step, so a difference means the bob came on exactly that step.
      pose_y = view_.animator().pose().y;
      tick_at(t += 15);
    }
    if (view_.animator().pose().y != pose_y) ++bobs_at_the_end;
    refresh();
    const auto& alpha = view_.renderer().alpha();
    // Both the renderer's picture and the enlarged canvas must be empty: a held step could clear
    // the first and leave the second as it was.
    ASSERT_EQ(std::count(alpha.begin(), alpha.end(), 0), static_cast<long>(alpha.size()));
    const size_t canvas = static_cast<size_t>(view_.canvas_width()) * view_.canvas_height();
    ASSERT_EQ(std::count(view_.canvas_alpha(), view_.canvas_alpha() + canvas, 0),
              static_cast<long>(canvas));
  }
  // Guards the test itself: without such a round the case it is about would not have been tried.
  EXPECT_GT(bobs_at_the_end, 0) << "no vanish ended with a bob";
}

// A loop that sleeps until the view's next picture wakes once for a bob,
// and draws it then with the glide's first step.
TEST_F(CharacterViewTest, ALoopSleepingUntilTheNextPictureWakesOnceForABob) {
  const int32_t y = start_bobbing();
  uint32_t t = kStart;
  while (view_.animator().pose().y == 0) {
    // At least 1 ms, so the loop moves on even when a picture is due at once.
    t += std::max<uint32_t>(1, view_.next_frame_in(t, 1000));
    ASSERT_LT(t, kStart + 2000) << "no bob";
    tick_at(t);
  }
  // The loop stops at the first tick that sees the bob, and by then it must be drawn. Had the view
  // asked to be woken for the bob itself, the drawn pose would still be 0 here.
  EXPECT_EQ(view_.last_pose_y(), -1);
  EXPECT_EQ(view_.shift_y(), 1);
  refresh();
  EXPECT_EQ(view_.image()->coords().y1, y + 1);
}

TEST_F(CharacterViewTest, BeatSwaysAndDipsUntilItsPhasesRunOut) {
  start(2);
  tick_at(kStart);
  view_.beat(600, kStart + 50);
  // The sway is set by beat() itself; the drawn pose takes it over at the next tick. The still
  // character rests at 0, so the drawn x and y below are the beat's own offsets.
  EXPECT_EQ(view_.beat_sway(), -1);
  tick_at(kStart + 50);
  EXPECT_TRUE(view_.animator().situation.beat);
  EXPECT_EQ(view_.last_pose_x(), -1);
  EXPECT_EQ(view_.last_pose_y(), 1);  // the dip
  EXPECT_EQ(squash_sign(), 1);
  tick_at(kStart + 50 + 200);  // phase 1: the lean stays, the dip ends
  EXPECT_EQ(view_.last_pose_x(), -1);
  EXPECT_EQ(view_.last_pose_y(), 0);
  tick_at(kStart + 50 + 900);  // over
  EXPECT_FALSE(view_.beat_on());
  EXPECT_FALSE(view_.animator().situation.beat);
  EXPECT_EQ(view_.last_pose_x(), 0);
}

// Marks which display pixels an area list covers.
std::vector<uint8_t> coverage(const std::vector<ui::Area>& areas) {
  // Comparing covered pixels rather than lists makes the result independent of how the display
  // joins, splits or orders its areas.
  std::vector<uint8_t> mask(static_cast<size_t>(kDisplayW) * kDisplayH, 0);
  for (const ui::Area& a : areas) {
    // Areas include their last row and column, hence the <= and the - 1. Parts outside the display
    // are cut off before they can index past the mask.
    for (int32_t y = std::max(a.y1, 0); y <= std::min(a.y2, kDisplayH - 1); ++y) {
      for (int32_t x = std::max(a.x1, 0); x <= std::min(a.x2, kDisplayW - 1); ++x) {
        mask[static_cast<size_t>(y) * kDisplayW + x] = 1;
      }
    }
  }
  return mask;
}

TEST_F(CharacterViewTest, OnlyTheChangedRectanglesAreCopiedAndInvalidatedScaled) {
  constexpr int32_t kScale = 3;
  constexpr int32_t kX = 16, kY = 20;
  start(kScale, kX, kY);
  tick_at(kStart);
  refresh();
  const int32_t w = view_.canvas_width();
  const size_t pixels = static_cast<size_t>(w) * view_.canvas_height();
  const std::vector<uint16_t> before(view_.canvas_colour(), view_.canvas_colour() + pixels);

  // Clip 1 begins with frame 1, which differs from frame 0 only in a 4 x 4 eye, so the change is
  // small and in a known place.
  view_.animator().play_clip(1, kStart + 100);  // the eye closes
  tick_at(kStart + 100);
  DirtyRect rects[CharacterView::kMaxRects];
  const int n = view_.renderer().dirty_rects(rects, CharacterView::kMaxRects);
  ASSERT_GT(n, 0);
  std::vector<ui::Area> scaled;
  for (int i = 0; i < n; ++i) {
    // From sprite pixels to display pixels: a 4 x 4 rectangle at (28, 50) becomes 12 x 12 at (16 +
    // 84, 20 + 150) = (100, 170).
    scaled.push_back(ui::Area::from_size(kX + rects[i].x * kScale, kY + rects[i].y * kScale,
                                         rects[i].width * kScale, rects[i].height * kScale));
  }
  const std::vector<uint8_t> want = coverage(scaled);

  // The canvas changed inside the rectangles only, and there it is the
  // renderer's picture enlarged.
  const auto& colour = view_.renderer().colour();
  size_t inside = 0;
  for (int32_t y = 0; y < view_.canvas_height(); ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      // The mask is in display coordinates, so the canvas origin is added. This holds because the
      // pose is at 0 and no glide is shifting the image.
      if (want[static_cast<size_t>(kY + y) * kDisplayW + kX + x] == 0) {
        ASSERT_EQ(view_.canvas_colour()[at], before[at]) << x << "," << y;
        continue;
      }
      ++inside;
      // Whole-number division maps a 3 x 3 block back to one sprite pixel: canvas columns 84 to 86
      // all read sprite column 28.
      ASSERT_EQ(view_.canvas_colour()[at], colour[(y / kScale) * 64 + x / kScale]);
    }
  }
  // Redrawing the whole canvas would pass the checks above, so the changed part must also be under
  // a tenth: fewer than 5529 of 192 * 288 = 55296 pixels.
  EXPECT_LT(inside, pixels / 10);

  refresh();
  EXPECT_EQ(coverage(flushed_), want);
}

TEST_F(CharacterViewTest, StatusIconsOnlyForceADrawWhenTheyChange) {
  start(2);
  tick_at(kStart);
  view_.set_status_icons(0, kStart + 50);
  EXPECT_EQ(view_.last_draw_ms(), kStart);
  view_.set_status_icons(4, kStart + 50);
  // A change dates the last draw back by a second, to 9050, so that the next tick finds a picture
  // overdue. Setting the same bits again leaves the time alone.
  EXPECT_EQ(view_.last_draw_ms(), kStart + 50 - 1000);
  EXPECT_EQ(view_.renderer().status_bits(), 4);
}

TEST_F(CharacterViewTest, SpritePointsAndLookAtUseTheCanvasOrigin) {
  start(3, 30, 12);
  tick_at(kStart);
  SpritePoint p;
  // The extra 2 stays inside the scaled block: (62 - 30) / 3 = 10 and (162 - 12) / 3 = 50.
  ASSERT_TRUE(view_.sprite_point(30 + 3 * 10 + 2, 12 + 3 * 50, p));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 50);
  EXPECT_FALSE(view_.sprite_point(29, 40, p));
  // The first column past the right edge: 30 + 192 = 222. The next check does the same for the
  // first row below, 12 + 288 = 300.
  EXPECT_FALSE(view_.sprite_point(30 + 3 * 64, 40, p));
  EXPECT_FALSE(view_.sprite_point(40, 12 + 3 * 96, p));
  view_.set_frozen(true);
  // Five seconds on, a frozen view still reports its old draw time, so the tick drew nothing.
  tick_at(kStart + 5000);
  EXPECT_EQ(view_.last_draw_ms(), kStart);
}

TEST_F(CharacterViewTest, LookAtTurnsScreenPointsIntoSpritePointsForTheEyes) {
  view_.set_character(&kGhostCharacter, now_);
  view_.create(display_.screen(), 30, 12, 3);
  tick_at(kStart);
  // The gaze checks assume an unmoved sprite; a pose offset would shift the eyes' middle away from
  // column 32.
  ASSERT_EQ(view_.animator().pose().x, 0);
  // The eyes' middle is sprite point (32, 49); the screen point of sprite
  // column 60 lies to its right, that of column 2 to its left.
  view_.look_at(30 + 3 * 60, 12 + 3 * 49, kStart + 10);
  EXPECT_GT(view_.animator().gaze().target_x, 0);
  EXPECT_EQ(view_.animator().gaze().target_y, 0);
  view_.look_at(30 + 3 * 2 + 2, 12 + 3 * 5, kStart + 20);
  EXPECT_LT(view_.animator().gaze().target_x, 0);
  EXPECT_LT(view_.animator().gaze().target_y, 0);
}

TEST_F(CharacterViewTest, TicksBeforeACharacterDoNothing) {
  view_.create(display_.screen(), 0, 0, 2);
  // Before a character is set the canvas already has its size, 64 x 96 at scale 2. Calls that need
  // a character must return quietly, and sprite_point gives false even for a point inside the
  // canvas.
  EXPECT_EQ(view_.canvas_width(), 128);
  EXPECT_EQ(view_.canvas_height(), 192);
  view_.tick(kStart);
  view_.look_at(10, 10, kStart);
  SpritePoint p;
  EXPECT_FALSE(view_.sprite_point(10, 10, p));
}

// Ticked only when it says a picture may be due, the ghost draws as many
// pictures as when ticked every 5 ms, and is ticked hardly more often than
// it draws.
TEST_F(CharacterViewTest, TickedOnlyWhenDueItDrawsWhatAViewTickedOftenDraws) {
  constexpr uint32_t kRunMs = 60000;
  constexpr uint32_t kHorizonMs = 1000;
  std::vector<uint32_t> often_pixels(pixels_.size(), 0);
  ui::Display& often_display = runtime_.create_display(kDisplayW, kDisplayH);
  often_display.set_buffer(often_pixels.data(), kDisplayW, kDisplayH);
  // The reference view runs beside the tested one with the same character and start time, on a
  // display of its own so that neither invalidates the other's areas.
  CharacterView often;
  often.set_character(&kGhostCharacter, kStart);
  often.create(often_display.screen(), 16, 20, 2);
  view_.set_character(&kGhostCharacter, kStart);
  view_.create(display_.screen(), 16, 20, 2);

  int often_frames = 0, frames = 0, glides = 0, ticks = 0;
  uint32_t due = kStart;
  for (uint32_t t = kStart; t < kStart + kRunMs; ++t) {
    if ((t - kStart) % 5 == 0) {
      const uint32_t drawn = often.pictures();
      often.tick(t);
      if (often.pictures() != drawn) ++often_frames;
    }
    if (t < due) continue;
    const uint32_t drawn = view_.pictures();
    const int32_t shift_x = view_.shift_x(), shift_y = view_.shift_y();
    view_.tick(t);
    ++ticks;
    if (view_.pictures() != drawn) ++frames;
    // A glide step moves the picture without drawing it anew.
    if (view_.shift_x() != shift_x || view_.shift_y() != shift_y) ++glides;
    // The upper bound keeps kNoFrameDue from ending the ticks for good, and the lower bound of 1
    // keeps the view from being due twice in the same millisecond.
    const uint32_t next = view_.next_frame_in(t, kHorizonMs);
    due = t + std::max<uint32_t>(1, std::min(next, kHorizonMs));
  }
  EXPECT_GT(often_frames, 200);  // the ghost moves at rest
  EXPECT_NEAR(frames, often_frames, often_frames / 20);
  // A tick should yield a picture or a glide step. Beyond those, the run may wake once per
  // horizon, 60000 / 1000 = 60 times, plus a tenth of the pictures as slack.
  EXPECT_LE(ticks, frames + glides + static_cast<int>(kRunMs / kHorizonMs) + frames / 10)
      << frames << " pictures, " << glides << " glide steps";
}

TEST_F(CharacterViewTest, AFrozenViewHasNoPictureDue) {
  start(2);
  tick_at(kStart);
  view_.set_frozen(true);
  EXPECT_EQ(view_.next_frame_in(kStart + 100, 1000), CharacterView::kNoFrameDue);
  view_.set_frozen(false);
  view_.request_redraw();
  // The last picture was at kStart and 5 ms have passed, so 10 more make the gap 15 ms. Even a
  // requested redraw waits for it.
  EXPECT_EQ(view_.next_frame_in(kStart + 5, 1000), 10u);  // the least gap between pictures
}

}  // namespace
}  // namespace vormelind

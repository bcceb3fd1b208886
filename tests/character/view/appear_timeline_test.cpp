/*
 * Checks appear_step, which turns a mode and the milliseconds since its start into a drawing step,
 * in two ways. A table pins the exact step at chosen times, with rows on both sides of the
 * boundaries where a value changes. A stepped clock then runs through both animations, checking
 * that the level moves one way and that the end comes at the expected time.
 */
#include "character/view/appear_timeline.h"

#include <gtest/gtest.h>

#include <optional>

namespace vormelind {
namespace {

struct Row {
  AppearMode mode;
  uint32_t t;
  // From 0, nothing drawn, to 8, the whole picture. While appearing, the rows from t = 120 to 439
  // fit u = 8 * (t - 120) and level 1 + u / 320 in whole numbers: t = 300 gives u = 1440 and level
  // 5. While vanishing, the rows up to 219 fit 8 - 8 * t / 220: t = 110 gives 4.
  int32_t level;
  int32_t glint_size;
  int32_t glint_count;
  int32_t lift;
  std::optional<int32_t> squash;  // none: the pose keeps its own
  bool ended;
};

constexpr AppearMode kIn = AppearMode::Appearing;
constexpr AppearMode kOut = AppearMode::Vanishing;
constexpr std::nullopt_t kKeep = std::nullopt;

// Times at and around every boundary of both timelines.
const Row kRows[] = {
    {kIn, 0, 0, 1, 3, 0, kKeep, false},
    {kIn, 39, 0, 1, 3, 0, kKeep, false},
    {kIn, 40, 0, 2, 3, 0, kKeep, false},
    {kIn, 119, 0, 3, 3, 0, kKeep, false},
    {kIn, 120, 1, 3, 3, 2, -1, false},   // u = 0
    {kIn, 160, 2, 3, 3, 2, -1, false},   // u = 320
    {kIn, 200, 3, 2, 3, 2, -1, false},   // u = 640
    {kIn, 279, 4, 2, 3, 2, -1, false},   // u = 1272
    {kIn, 280, 5, 0, 3, 1, -1, false},   // u = 1280: glints gone
    {kIn, 300, 5, 0, 3, 1, -1, false},   // u = 1440
    {kIn, 379, 7, 0, 3, 1, -1, false},
    {kIn, 380, 7, 0, 3, 0, 0, false},
    {kIn, 439, 8, 0, 3, 0, 0, false},    // u = 2552
    {kIn, 440, 8, 0, 3, 0, 1, false},
    {kIn, 460, 8, 0, 3, 0, 1, false},
    {kIn, 519, 8, 0, 3, 0, 1, false},
    {kIn, 520, 8, 0, 3, 0, kKeep, false},
    {kIn, 559, 8, 0, 3, 0, kKeep, false},
    {kIn, 560, 8, 0, 3, 0, kKeep, true},
    {kIn, 5000, 8, 0, 3, 0, kKeep, true},
    {kOut, 0, 8, 0, 3, 1, -1, false},
    {kOut, 27, 8, 0, 3, 1, -1, false},
    {kOut, 28, 7, 0, 3, 1, -1, false},
    {kOut, 109, 5, 0, 3, 1, -1, false},
    {kOut, 110, 4, 0, 3, 2, -1, false},
    {kOut, 219, 1, 0, 3, 2, -1, false},
    {kOut, 220, 0, 3, 2, 0, kKeep, false},
    {kOut, 250, 0, 3, 2, 0, kKeep, false},
    {kOut, 319, 0, 3, 2, 0, kKeep, false},
    {kOut, 320, 0, 1, 2, 0, kKeep, false},
    {kOut, 379, 0, 1, 2, 0, kKeep, false},
    {kOut, 380, 0, 0, 3, 0, kKeep, true},
    {AppearMode::None, 100, 8, 0, 3, 0, kKeep, false},
};

TEST(AppearTimeline, LevelsGlintsLiftAndSquashByTime) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(row.mode) << " t " << row.t);
    const AppearStep s = appear_step(row.mode, row.t);
    EXPECT_EQ(s.level, row.level);
    EXPECT_EQ(s.glint_size, row.glint_size);
    EXPECT_EQ(s.glint_count, row.glint_count);
    EXPECT_EQ(s.lift, row.lift);
    // A row without a squash still checks something: the step must say that it leaves the pose's
    // squash alone. The value itself is compared only where the step sets one.
    EXPECT_EQ(s.sets_squash, row.squash.has_value());
    if (row.squash) {
      EXPECT_EQ(s.squash, *row.squash);
    }
    EXPECT_EQ(s.ended, row.ended);
  }
}

// Stepping a clock through both animations: the level only grows while
// appearing and only falls while vanishing, and each ends exactly once.
TEST(AppearTimeline, SteppedClockIsMonotonicAndEndsOnTime) {
  // Below the lowest level, so the first step passes with level 0.
  int32_t last = -1;
  uint32_t end_t = 0;
  for (uint32_t t = 0; t <= 700; t += 7) {
    const AppearStep s = appear_step(kIn, t);
    EXPECT_GE(s.level, last) << t;
    last = s.level;
    // Zero stands for "not ended yet", which works because neither animation has ended at t = 0.
    // Later ended steps leave the first time in place.
    if (s.ended && end_t == 0) end_t = t;
  }
  // Steps of 7 land exactly on 560, so a late end would show here as 567.
  EXPECT_EQ(end_t, 560u);
  // Above the full level of 8, so the first vanishing step passes.
  last = 9;
  end_t = 0;
  for (uint32_t t = 0; t <= 700; t += 5) {
    const AppearStep s = appear_step(kOut, t);
    EXPECT_LE(s.level, last) << t;
    last = s.level;
    if (s.ended && end_t == 0) end_t = t;
  }
  EXPECT_EQ(end_t, 380u);
}

}  // namespace
}  // namespace vormelind

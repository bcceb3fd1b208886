/*
 * Pins two motion helpers to worked values: a glide that steps to zero and a beat split into
 * phases by elapsed time.
 */
#include "character/view/view_motion.h"

#include <gtest/gtest.h>

#include <vector>

namespace vormelind {
namespace {

// Collects the start, each step and the final zero; it ends only if the glide does reach zero.
std::vector<int32_t> glide_path(int32_t v) {
  std::vector<int32_t> path{v};
  while (v != 0) path.push_back(v = glide_toward_zero(v));
  return path;
}

TEST(ViewMotion, GlideShrinksByAThirdPlusOneWithoutOvershoot) {
  EXPECT_EQ(glide_path(-4), (std::vector<int32_t>{-4, -2, -1, 0}));
  EXPECT_EQ(glide_path(4), (std::vector<int32_t>{4, 2, 1, 0}));
  // 12 / 3 + 1 = 5 leaves 7, then 7 / 3 + 1 = 3 leaves 4.
  EXPECT_EQ(glide_path(12), (std::vector<int32_t>{12, 7, 4, 2, 1, 0}));
  EXPECT_EQ(glide_path(-1), (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(glide_toward_zero(0), 0);
}

TEST(ViewMotion, BeatPhasesByElapsedTime) {
  // With a period of 500, phase 1 starts at 166, a third rounded down, and phase 2 at 750, one and
  // a half periods.
  struct Case {
    int32_t elapsed, period, phase;
  } const cases[] = {{0, 500, 0},   {165, 500, 0}, {166, 500, 1}, {749, 500, 1},
                     {750, 500, 2}, {-5, 500, 0},  {0, 380, 0},   {570, 380, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(beat_phase(c.elapsed, c.period), c.phase) << c.elapsed << " of " << c.period;
  }
}

}  // namespace
}  // namespace vormelind

// The art checks that fail the build on frames cut by the picture's edge and
// on specks: silent on the built art, loud on the same art with a planted fault.
#include <gtest/gtest.h>

#include <cstddef>

#include "character/drawing/sprite_codec.h"
#include "character/ghost/ghost_character.h"
#include "frame_checks.h"

namespace {

using ghost_art::Canvas;
using vormelind::kGhostCharacter;

Canvas built_frame(uint16_t id) {
  Canvas c(kGhostCharacter.width, kGhostCharacter.height);
  vormelind::decode_rle_indices(kGhostCharacter.frames[id], kGhostCharacter.frame_sizes[id], c.px.size(),
                                c.px.data());
  return c;
}

Canvas shifted(const Canvas& c, int dx, int dy) {
  Canvas out(c.w, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) out.set(x + dx, y + dy, c.at(x, y));
  return out;
}

TEST(GhostFrameChecks, BuiltRestFrameHasNoCutAndNoSpeck) {
  const Canvas rest = built_frame(kGhostCharacter.clips[0].frames[0]);
  EXPECT_EQ(ghost_art::pixels_on_edge(rest), 0);
  EXPECT_TRUE(ghost_art::small_islands(rest, 2).empty());
}

TEST(GhostFrameChecks, FindsTheRestFrameCutByEachEdge) {
  const Canvas rest = built_frame(kGhostCharacter.clips[0].frames[0]);
  for (auto [dx, dy] : {std::pair{20, 0}, {-20, 0}, {0, -35}}) {
    EXPECT_GT(ghost_art::pixels_on_edge(shifted(rest, dx, dy)), 0) << dx << "," << dy;
  }
  // Nearer the edge but not on it is no cut.
  EXPECT_EQ(ghost_art::pixels_on_edge(shifted(rest, 7, 0)), 0);
}

TEST(GhostFrameChecks, FindsPlantedSpecksButNotSmallShapes) {
  Canvas art = built_frame(kGhostCharacter.clips[0].frames[0]);
  art.set(4, 10, 27);                        // one pixel
  art.set(58, 20, 27), art.set(59, 21, 27);  // two, touching at a corner
  art.fill_rect(8, 20, 2, 2, 27);            // the cue's dot size: a light, not a speck
  art.set(50, 10, 27), art.set(51, 11, 27), art.set(52, 12, 27);  // a diagonal streak
  const auto specks = ghost_art::small_islands(art, 2);
  ASSERT_EQ(specks.size(), 2u);
  EXPECT_EQ(specks[0].x, 4);
  EXPECT_EQ(specks[0].pixels, 1);
  EXPECT_EQ(specks[1].x, 58);
  EXPECT_EQ(specks[1].pixels, 2);
}

}  // namespace

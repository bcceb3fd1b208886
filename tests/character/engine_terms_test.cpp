/*
 * Checks that the engine's lookup words hand out the ghost's own data and the renderer's own
 * state: line groups are compared by address, not by text, and the index after the last accepted
 * one gives null.
 */
#include "character/engine_terms.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/ghost_character.h"

namespace vormelind {
namespace {

TEST(EngineTerms, DefinitionWordsReadTheGhostsOwnFields) {
  const CharacterDef& def = kGhostCharacter;
  const auto tricks = trick_clips(def);
  EXPECT_EQ(std::vector<uint16_t>(tricks.begin(), tricks.end()),
            (std::vector<uint16_t>{22, 19, 18}));
  EXPECT_EQ(third_tap_clip(def), 46);
  EXPECT_EQ(later_tap_clip(def), 47);
  EXPECT_EQ(startle_clip(def), 0);
  EXPECT_EQ(touch_zones(def).size(), 5u);
  EXPECT_EQ(petting_lines(def, 5), &def.traits->trait_lines[5]);
  EXPECT_EQ(petting_lines(def, 6), nullptr);
  EXPECT_EQ(remark_lines(def, 7), &def.traits->trait_lines[7]);
  EXPECT_EQ(remark_lines(def, 8), nullptr);
  EXPECT_EQ(timer_lines(def, 4), &def.focus_lines[4]);
  EXPECT_EQ(timer_lines(def, 5), nullptr);
  EXPECT_EQ(assistant_phrases(def, 11), &def.assistant_lines[11]);
  EXPECT_EQ(&tap_lines(def), &def.touch_lines);

  // Works on a copy so that the shared definition keeps its traits. Without them the lookups fall
  // back to an empty list, clip 0 or null instead of following the null pointer.
  CharacterDef bare = def;
  bare.traits = nullptr;
  EXPECT_TRUE(trick_clips(bare).empty());
  EXPECT_EQ(third_tap_clip(bare), 0);
  EXPECT_EQ(remark_lines(bare, 0), nullptr);
  EXPECT_TRUE(trick_needs_bare(ClipDef{.bare_only = kBareOnly}));
  EXPECT_FALSE(trick_needs_bare(ClipDef{}));
}

TEST(EngineTerms, StarsAreTheRenderersConfetti) {
  CharacterRenderer r;
  r.bind(&kGhostCharacter);
  EXPECT_FALSE(stars_on(r));
  start_stars(r, 4000);
  EXPECT_TRUE(stars_on(r));
  EXPECT_TRUE(r.confetti_on());
  EXPECT_EQ(stars_ms(r), 4000u);
  // At 7200 ms, 3200 after the start, the confetti has run out; rendering a pose at that time is
  // what clears the flag.
  r.render_pose(0, 0, 0, 0, 4000 + 3200);  // over: the renderer switches them off
  EXPECT_FALSE(stars_on(r));
  EXPECT_EQ(layer_count(r), r.drawn_placements());
}

}  // namespace
}  // namespace vormelind

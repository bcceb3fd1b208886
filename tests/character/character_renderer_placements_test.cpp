/*
 * Checks which accessory, prop and status placements the renderer shows and where their pixels
 * land. The first tests bind the built-in ghost character, set worn, prop and status bits, and ask
 * which placements are active. The rest use PartScene, a tiny character with one anchor and one
 * part, and read single pixels. Expectations describe the latest render, so state is changed
 * first, then rendered, then checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/drawing/character_renderer.h"
#include "character/ghost/ghost_character.h"
#include "core/accessory.h"
#include "core/mood_words.h"
#include "core/prop_words.h"
#include "tiny_character.h"

namespace vormelind {
namespace {

using test::TinyCharacter;

uint32_t worn(std::initializer_list<const char*> ids) {
  uint32_t set = 0;
  for (const char* id : ids) set |= 1u << accessory_index(id);
  return set;
}

uint16_t props(std::initializer_list<Prop> list) {
  uint16_t mask = 0;
  for (Prop p : list) mask |= static_cast<uint16_t>(1u << static_cast<unsigned>(p));
  return mask;
}

// Scans the table in index order, so the expected lists in the cases must be ascending too.
std::vector<int> active_placements(const CharacterRenderer& r) {
  std::vector<int> out;
  for (int i = 0; i < std::ssize(kGhostCharacter.placements); ++i)
    if (r.is_placement_active(i)) out.push_back(i);
  return out;
}

// The built-in placement table decides who wins a body slot.
TEST(CharacterRendererPlacements, PropsAndEarlierAccessoriesWinTheirSlot) {
  struct Case {
    const char* what;
    uint32_t worn;
    uint16_t props;
    uint16_t status;
    uint8_t mood;
    std::vector<int> active;
  };
  const uint8_t awake = static_cast<uint8_t>(Mood::Awake);
  const uint8_t asleep = static_cast<uint8_t>(Mood::Asleep);
  // The numbers are indices into the placement table, and a losing item is simply absent. The
  // flower alone gives 3, but with the umbrella prop only 15 remains. Bow and headphones both
  // vanish under the music headphones, 33, and warmth swaps those for 34.
  const Case cases[] = {
      {"nothing", 0, 0, 0, awake, {}},
      {"flower alone", worn({"flower"}), 0, 0, awake, {3}},
      {"umbrella takes the flower's hand", worn({"flower"}), props({Prop::Umbrella}), 0, awake,
       {15}},
      {"sunglasses take the glasses' eyes", worn({"glasses"}), props({Prop::Sunglasses}), 0, awake,
       {13}},
      {"music headphones take the ears", worn({"bow", "headphones"}), props({Prop::Music}), 0,
       awake, {33}},
      {"warm music headphones", worn({"headphones"}), props({Prop::Music, Prop::Warm}), 0, awake,
       {8, 11, 34}},
      {"the party hat comes before the crown", worn({"party_hat", "crown"}), 0, 0, awake, {1}},
      {"hat and halo share above", worn({"wizard_hat", "halo", "glasses"}), 0, 0, awake, {2, 6}},
      {"the warm hat covers the bow's ears", worn({"bow"}), props({Prop::Warm}), 0, awake, {8, 11}},
      {"wind keeps the scarf and the bow", worn({"bow"}), props({Prop::Windy}), 0, awake, {0, 10}},
      {"status icon when awake", 0, 0, 0x1, awake, {19}},
      {"status icons sleep", worn({"crown"}), 0, 0x3FF, asleep, {5}},
      {"no mood above asleep", worn({"crown"}), props({Prop::Umbrella}), 0x1, 6, {}},
  };
  CharacterRenderer r;
  r.bind(&kGhostCharacter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One renderer serves all cases, so worn, props and status are set each time, even to 0;
    // otherwise bits from the case before would leak in.
    r.set_worn(c.worn);
    r.set_props({.props = c.props}, 0);
    r.set_status_bits(c.status);
    r.render_pose(0, c.mood, 0, 0, 0);
    EXPECT_EQ(active_placements(r), c.active);
  }
}

TEST(CharacterRendererPlacements, MoodAndWearingGateWhatTheConditionsAllow) {
  const uint8_t awake = static_cast<uint8_t>(Mood::Awake);
  CharacterRenderer r;
  r.bind(&kGhostCharacter);
  r.render_pose(0, awake, 0, 0, 0);
  EXPECT_FALSE(r.is_placement_active(0));  // the bow, not worn
  r.set_worn(worn({"bow"}));
  r.render_pose(0, awake, 0, 0, 0);
  EXPECT_TRUE(r.is_placement_active(0));
  // The status bit stays the same for both moods below, so the mood alone decides whether
  // placement 28 shows.
  r.set_status_bits(0x100);
  r.render_pose(0, static_cast<uint8_t>(Mood::Happy), 0, 0, 0);
  EXPECT_FALSE(r.is_placement_active(28));
  r.render_pose(0, static_cast<uint8_t>(Mood::Sulky), 0, 0, 0);
  EXPECT_TRUE(r.is_placement_active(28));
  EXPECT_FALSE(r.is_placement_active(35));  // past the table
}

// A 24 x 24 character with one anchor and a 2 x 2 red part on it.
struct PartScene {
  PartScene() : tiny(24, 24, 3) {
    tiny.fill(0, 8, 8, 8, 8, test::kBody);
    tiny.fill(1, 8, 8, 8, 8, test::kBody);
    tiny.anchors.resize(1);
    tiny.anchors[0].base = {12, 12};
    tiny.anchors[0].per_mood[1] = {14, 12};
    // Frame 0 keeps kNoAnchor and falls back to the mood's position or the base; frame 1 overrides
    // both.
    frame_anchor[1] = {6, 6};
    frame_anchor[2] = {kHiddenAnchor, kHiddenAnchor};
    // The anchor and the placement refer to this object's own arrays, and the renderer gets the
    // address of its definition, so a copied scene would still refer to the original.
    tiny.anchors[0].per_frame = frame_anchor;
    images[0] = tiny.add_part(2, 2, 1);
    images[1] = tiny.add_part(2, 2, 2);
    images[2] = 99;  // not a part image
    tiny.placements = {PartPlacement{.mood_mask = 0x3F, .front = 1, .pivot_x = 1,
                                     .pivot_y = 1, .images = {images, 1}}};
    tiny.finish();
    r.bind(&tiny.def);
    r.set_alpha_mode(true);
    r.set_outline(false);
  }
  PartPlacement& placement() { return tiny.placements[0]; }
  uint16_t colour(int x, int y) const { return r.colour()[x + y * 24]; }

  TinyCharacter tiny;
  AnchorPoint frame_anchor[3] = {{kNoAnchor, 0}, {kNoAnchor, 0}, {kNoAnchor, 0}};
  uint16_t images[3] = {};
  CharacterRenderer r;
};

TEST(CharacterRendererPlacements, AnchorFollowsMoodFrameAndPivot) {
  PartScene s;
  s.r.render_pose(0, 0, 0, 0, 0);
  EXPECT_EQ(s.colour(11, 11), 0xF800);  // anchor (12, 12) minus pivot (1, 1)
  EXPECT_EQ(s.colour(12, 12), 0xF800);
  EXPECT_EQ(s.colour(13, 13), test::kWhite565);
  EXPECT_EQ(s.r.pixel_kind()[11 + 11 * 24], 0);
  EXPECT_EQ(s.r.drawn_placements(), 1);

  // Mood 1 anchor (14, 12) minus pivot (1, 1) plus offset (2, 1) gives (15, 12). The body moves
  // along, to columns 10 to 17, so (11, 11) is still white.
  s.r.render_pose(0, 1, 2, 1, 0);  // happy moves it right; the pose offset adds
  EXPECT_EQ(s.colour(15, 12), 0xF800);
  EXPECT_EQ(s.colour(11, 11), test::kWhite565);

  // Mood 1 is still set, so the frame's position beats the mood's: (6, 6) minus the pivot is (5,
  // 5).
  s.r.render_pose(1, 1, 0, 0, 0);  // frame 1 has its own position
  EXPECT_EQ(s.colour(5, 5), 0xF800);

  // Hidden on frame 2: drawn far outside, still counted.
  s.r.render_pose(2, 0, 0, 0, 0);
  EXPECT_EQ(std::count(s.r.colour().begin(), s.r.colour().end(), 0xF800), 0);
  EXPECT_EQ(s.r.drawn_placements(), 1);
}

TEST(CharacterRendererPlacements, BackPassIsCoveredByTheBody) {
  PartScene s;
  s.placement().front = 0;
  s.tiny.finish();
  s.r.render_pose(0, 0, 0, 0, 0);
  EXPECT_EQ(s.colour(11, 11), test::kWhite565);
  EXPECT_EQ(s.colour(7, 7), 0);  // outside the body only the shadowless background
  // The part now covers 7 and 8 in both directions, across the body's corner: the pixels outside
  // stay red and the shared one is hidden.
  s.tiny.anchors[0].base = {8, 8};
  s.r.render_pose(0, 0, 0, 0, 0);
  EXPECT_EQ(s.colour(7, 7), 0xF800);
  EXPECT_EQ(s.colour(8, 8), test::kWhite565);
}

TEST(CharacterRendererPlacements, ImagesCycleAtTheirRateAndBadOnesSwitchOff) {
  PartScene s;
  // Two images a second gives each 500 ms, so 1000 ms wraps to the first.
  s.placement().fps = 2;
  s.placement().images = {s.images, 2};
  s.tiny.finish();
  s.r.render_pose(0, 0, 0, 0, 499);
  EXPECT_EQ(s.colour(11, 11), 0xF800);
  s.r.render_pose(0, 0, 0, 0, 500);
  EXPECT_EQ(s.colour(11, 11), test::kDark565);
  s.r.render_pose(0, 0, 0, 0, 1000);
  EXPECT_EQ(s.colour(11, 11), 0xF800);

  s.placement().images = {s.images + 1, 2};  // 1, then the missing 99
  s.r.render_pose(0, 0, 0, 0, 500);
  // A bad image number makes the placement inactive and uncounted, unlike the hidden anchor, which
  // still counts as drawn.
  EXPECT_FALSE(s.r.is_placement_active(0));
  EXPECT_EQ(s.r.drawn_placements(), 0);
}

TEST(CharacterRendererPlacements, AnchorsBendWithTheSquash) {
  PartScene s;
  s.tiny.traits.squash_max = 1;
  // Squash 1 drops rows 2 and 4. Lines above both sink by two, row 3 between them by one, and
  // lines below 4 stay. Anchor row 3 therefore goes to 4, and the pivot puts the part's top at 3.
  static const uint8_t rows[] = {2, 4};
  s.tiny.traits.squash_rows = {rows, 2};
  s.tiny.use_traits();
  AnimPose pose{};
  pose.squash = 1;
  s.r.render(pose, 0, 0);
  // Two rows above the anchor were taken out and the picture sank by two:
  // the anchor row stays where it was, and so does the part.
  EXPECT_EQ(s.colour(11, 11), 0xF800);
  s.tiny.anchors[0].base = {12, 3};
  s.r.render(pose, 0, 0);
  EXPECT_EQ(s.colour(11, 3), 0xF800);  // row 3 moved down by one
  EXPECT_EQ(s.colour(11, 2), 0);
}

TEST(CharacterRendererPlacements, UnknownAccessoryNameIsNeverDrawn) {
  PartScene s;
  // A placement without an accessory name is drawn with nothing worn, as in the other tests; an
  // unmatched name must block it instead.
  s.placement().accessory = "cape";
  s.tiny.finish();
  s.r.bind(&s.tiny.def);
  s.r.set_worn(0xFF);
  s.r.render_pose(0, 0, 0, 0, 0);
  EXPECT_FALSE(s.r.is_placement_active(0));
}

}  // namespace
}  // namespace vormelind

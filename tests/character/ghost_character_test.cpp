// Structure of the built-in character: counts, ranges and that every picture
// decodes. Holds for the placeholder art and for the generated art alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/character_registry.h"
#include "character/drawing/sprite_codec.h"
#include "character/ghost/ghost_art.h"
#include "character/ghost/ghost_character.h"
#include "core/journal_words.h"
#include "core/mood_words.h"
#include "core/prop_words.h"

namespace vormelind {
namespace {

const CharacterDef& ghost_def() { return kGhostCharacter; }

// For clip fields that count from 1: 0 passes as well as the table size itself, so with 97 clips
// 97 is valid and 98 is not. A caller that needs a real clip must also rule out 0. Fields that
// count from 0 are checked with a plain less-than instead.
bool valid_1based(uint16_t clip, const CharacterDef& def) { return clip <= def.clips.size(); }

// Both languages need at least one line and no line may be empty. The entries go straight into
// strlen, so they must not be null. The text in what tells the groups apart in a failure message.
void expect_lines(const LinePair& pair, const std::string& what) {
  EXPECT_GT(pair.de.size(), 0) << what;
  EXPECT_GT(pair.en.size(), 0) << what;
  for (int i = 0; i < std::ssize(pair.de); ++i) EXPECT_GT(std::strlen(pair.de[i]), 0u) << what;
  for (int i = 0; i < std::ssize(pair.en); ++i) EXPECT_GT(std::strlen(pair.en[i]), 0u) << what;
}

TEST(GhostCharacter, IdentityAndSizes) {
  const CharacterDef& d = ghost_def();
  EXPECT_STREQ(d.id, "tavik");
  EXPECT_STREQ(d.name_de, "Quillop");
  EXPECT_STREQ(d.name_en, "Quillop");
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 96);
  EXPECT_EQ(d.display_scale, 5);
  EXPECT_EQ(d.frame_bits, 8);
  EXPECT_EQ(d.layer_bits, 8);
  EXPECT_EQ(d.frames_rle, 1);
  EXPECT_EQ(d.palette.size(), 58);
  EXPECT_EQ(d.part_palette.size(), 54);
  // Stops the test here if there is no dream set, because the next line follows the pointer.
  ASSERT_NE(d.dreams, nullptr);
  EXPECT_EQ(d.dreams->palette.size(), 67);
  EXPECT_EQ(d.frames.size(), 1230);
  EXPECT_EQ(d.part_images.size(), 54);
  EXPECT_EQ(d.anchors.size(), 7);
  EXPECT_EQ(d.placements.size(), 35);
  EXPECT_EQ(d.theme.accent, 0xFFC85Au);
  EXPECT_EQ(d.theme.bubble_border, 0x34397Au);
  EXPECT_EQ(d.babble_voice.base_hz, 640);
  EXPECT_EQ(d.startle_clip, 0);
}

// Counts and speeds straight from the clip table, sampled across its range.
TEST(GhostCharacter, ClipsMatchTheirTable) {
  const CharacterDef& d = ghost_def();
  // An assert, not an expect: the samples below index the table up to clip 96, which a shorter
  // table would not have.
  ASSERT_EQ(d.clips.size(), 97);
  struct Expect {
    int clip, count, fps, loop;
    bool cues;
    int bare;
  };
  const Expect samples[] = {{0, 4, 4, 1, false, 0},    {3, 12, 2, 1, false, 0},
                            {9, 33, 12, 0, true, 0},   {17, 37, 8, 0, false, 1},
                            {19, 27, 12, 0, true, 1},  {22, 28, 12, 0, true, 1},
                            {25, 24, 6, 0, false, 1},  {44, 14, 8, 0, false, 0},
                            {49, 92, 12, 0, true, 0},  {62, 100, 10, 0, true, 0},
                            {63, 24, 4, 1, false, 0},  {66, 6, 2, 0, false, 0},
                            {83, 76, 10, 0, true, 0},  {96, 34, 10, 0, false, 0}};
  for (const Expect& e : samples) {
    const ClipDef& c = d.clips[e.clip];
    EXPECT_EQ(std::ssize(c.frames), e.count) << e.clip;
    EXPECT_EQ(c.fps, e.fps) << e.clip;
    EXPECT_EQ(c.loop, e.loop) << e.clip;
    EXPECT_EQ(c.cues != nullptr, e.cues) << e.clip;
    // The mask keeps other bits of bare_only out of the comparison.
    EXPECT_EQ(c.bare_only & kBareOnly, e.bare) << e.clip;
  }
  // Counts frame slots over the whole table. The 2698 slots share 1230 pictures, so some pictures
  // appear in more than one slot, and the frame count of a clip says nothing about how many
  // pictures it adds.
  int slots = 0;
  for (int i = 0; i < std::ssize(d.clips); ++i) {
    const ClipDef& c = d.clips[i];
    // The shapes table runs parallel to the clips, matched by index alone: inserting a clip in one
    // means inserting its shape at the same place in the other.
    const ghost::ClipShape& shape = ghost::kClipShapes[i];
    EXPECT_EQ(std::ssize(c.frames), shape.count) << i;
    EXPECT_EQ(c.fps, shape.fps) << i;
    EXPECT_EQ(c.sound, 0) << i;
    slots += std::ssize(c.frames);
    for (int f = 0; f < std::ssize(c.frames); ++f) {
      EXPECT_LT(c.frames[f], d.frames.size()) << i << ":" << f;
    }
  }
  EXPECT_EQ(slots, 2698);
}

// The sound bytes of the cues are exactly the tabled ones; all cue values in range.
TEST(GhostCharacter, CueSoundsAndRanges) {
  const CharacterDef& d = ghost_def();
  int sounds = 0;
  for (int i = 0; i < std::ssize(d.clips); ++i) {
    const ClipDef& c = d.clips[i];
    // Cues are optional for a clip, but where they exist there is one for each frame slot, so f
    // indexes both tables.
    if (c.cues == nullptr) continue;
    for (int f = 0; f < std::ssize(c.frames); ++f) {
      const FrameCue& cue = c.cues[f];
      EXPECT_EQ(cue.sound, ghost::cue_sound(i, f)) << i << ":" << f;
      // The comparison adds 1 for a slot with a sound and 0 for a silent one; the sum counts cues,
      // not distinct sounds.
      sounds += cue.sound != 0;
      EXPECT_LE(cue.squash, 2);
      EXPECT_GE(cue.squash, -2);
      // kNoAnchor is a marker, not a coordinate, so it is exempt from the range check.
      if (cue.anchor_x != kNoAnchor) {
        EXPECT_GE(cue.anchor_x, 0);
        EXPECT_LT(cue.anchor_x, d.width);
      }
    }
  }
  EXPECT_EQ(sounds, 55);
  // Fixed numbers beside the comparison with cue_sound: they still fail if the cues and that
  // function change together.
  EXPECT_EQ(d.clips[48].cues[12].sound, 33);
  EXPECT_EQ(d.clips[70].cues[20].sound, 10);
}

TEST(GhostCharacter, MoodRowsAndRules) {
  const CharacterDef& d = ghost_def();
  // These three tables are in mood order, one entry for each mood. The rule counts add up to the
  // total checked at the end: 54 + 32 + 5 + 4 + 3 + 3 = 101.
  const int rule_counts[kMoodCount] = {54, 32, 5, 4, 3, 3};
  const int base_clips[kMoodCount] = {0, 2, 3, 5, 7, 63};
  const int slot_counts[kMoodCount] = {1, 0, 1, 1, 1, 0};
  int total = 0;
  for (int m = 0; m < kMoodCount; ++m) {
    const MoodRow& row = d.moods[m];
    EXPECT_EQ(row.rules.size(), rule_counts[m]) << m;
    EXPECT_EQ(row.base_clip, base_clips[m]) << m;
    EXPECT_EQ(row.idle_slots.size(), slot_counts[m]) << m;
    EXPECT_GT(row.bob.size(), 0) << m;
    expect_lines(row.lines, "mood " + std::to_string(m));
    total += row.rules.size();
    for (int k = 0; k < std::ssize(row.idle_slots); ++k) {
      EXPECT_LT(row.idle_slots[k].clip, d.clips.size());
      EXPECT_LE(row.idle_slots[k].min_ms, row.idle_slots[k].max_ms);
    }
    for (int r = 0; r < std::ssize(row.rules); ++r) {
      const ClipRule& rule = row.rules[r];
      // Rule clips count from 0, so the table size itself is out of range. The adult scene two
      // lines down has an inclusive bound: a value equal to kAdultSceneCount is legal there.
      EXPECT_LT(rule.clip, d.clips.size()) << m << "/" << r;
      EXPECT_GT(rule.weight, 0) << m << "/" << r;
      EXPECT_LE(rule.adult_scene, kAdultSceneCount) << m << "/" << r;
      EXPECT_EQ(rule.months, 0) << m << "/" << r;
    }
  }
  EXPECT_EQ(total, 101);
  // Spot checks of rows whose fields the table spells out.
  const ClipRule& lunch = d.moods[0].rules[10];
  EXPECT_EQ(lunch.clip, 20);
  EXPECT_EQ(lunch.hour_from, 12);
  EXPECT_EQ(lunch.hour_to, 18);
  EXPECT_EQ(lunch.boost_from, 13);
  EXPECT_EQ(lunch.boost_to, 15);
  EXPECT_EQ(lunch.cooldown, 120);
  const ClipRule& late = d.moods[0].rules[11];
  // This window runs from 20 to midnight, written as 0. Its end is smaller than its start, so a
  // plain test for from <= hour < to would match no hour at all.
  EXPECT_EQ(late.hour_from, 20);
  EXPECT_EQ(late.hour_to, 0);
  EXPECT_EQ(d.moods[0].rules[25].adult_scene, 2);
  const ClipRule& metal = d.moods[0].rules[32];
  EXPECT_EQ(metal.clip, 89);
  EXPECT_EQ(metal.weight, 200);
  // Props are held as bit masks with the enum value as the bit number. The need mask 0x5 sets bits
  // 0 and 2.
  EXPECT_EQ(metal.deny_a, 1u << static_cast<int>(Prop::Warm));
  EXPECT_EQ(metal.need_b, 0x5);
  EXPECT_EQ(d.moods[4].long_stay, 120);
  EXPECT_EQ(d.moods[4].long_stay_percent, 250);
  EXPECT_EQ(d.moods[3].dx, -4);
  EXPECT_EQ(d.moods[2].dy, 2);
}

TEST(GhostCharacter, TraitsTransitionsAndZones) {
  const CharacterDef& d = ghost_def();
  ASSERT_NE(d.traits, nullptr);
  const CharacterTraits& t = *d.traits;
  EXPECT_EQ(t.transitions.size(), 24);
  EXPECT_EQ(t.touch_zones.size(), 5);
  EXPECT_EQ(t.eyes.size(), 2);
  // One bit for each mood number: 0x13 is binary 10011, which selects moods 0, 1 and 4.
  EXPECT_EQ(t.glance_moods, 0x13);
  for (int i = 0; i < std::ssize(t.transitions); ++i) {
    const MoodTransition& tr = t.transitions[i];
    // Either end of a transition may be the wildcard kAnyMood instead of a mood number.
    EXPECT_TRUE(tr.from < kMoodCount || tr.from == kAnyMood) << i;
    EXPECT_TRUE(tr.to < kMoodCount || tr.to == kAnyMood) << i;
    EXPECT_LT(tr.clip, d.clips.size()) << i;
  }
  for (int i = 0; i < std::ssize(t.touch_zones); ++i) {
    const TouchZone& z = t.touch_zones[i];
    // x + w is one past the last column, so a zone may end exactly at the picture's edge, where
    // the sum equals the width.
    EXPECT_LE(z.x + z.w, d.width) << i;
    EXPECT_LE(z.y + z.h, d.height) << i;
    EXPECT_TRUE(valid_1based(z.clip, d)) << i;
    EXPECT_LT(z.kind, 4) << i;
  }
  // These four reactions must name a real clip, hence the extra check against 0; a touch zone
  // above may hold 0.
  for (uint16_t clip : {t.pestered_clip, t.fed_up_clip, t.attention_clip, t.ears_clip}) {
    EXPECT_TRUE(valid_1based(clip, d));
    EXPECT_NE(clip, 0);
  }
  // Unlike the four above, show-off clips count from 0.
  for (uint16_t clip : t.showoff_clips) EXPECT_LT(clip, d.clips.size());
  // Slots 0 to 7 are filled and the rest up to kTraitLineSlots stay empty. Filling a further slot
  // means moving the 8 in both loops.
  for (int i = 0; i < 8; ++i) expect_lines(t.trait_lines[i], "trait " + std::to_string(i));
  for (int i = 8; i < kTraitLineSlots; ++i) EXPECT_EQ(t.trait_lines[i].de.size(), 0);
  ASSERT_NE(t.hour_activity, nullptr);
  EXPECT_EQ(t.hour_activity[11], 110);
}

TEST(GhostCharacter, LinesOfTheDefinition) {
  const CharacterDef& d = ghost_def();
  expect_lines(d.touch_lines, "touch");
  for (int i = 0; i < kFocusLineCount; ++i) expect_lines(d.focus_lines[i], "focus");
  for (int i = 0; i < kAssistantLineCount; ++i) {
    // Groups 2 and 8 are empty in both languages, which a sum of 0 proves in one check. They keep
    // their place because the groups are found by index.
    if (i == 2 || i == 8) {
      EXPECT_EQ(d.assistant_lines[i].de.size() + d.assistant_lines[i].en.size(), 0) << i;
    } else {
      expect_lines(d.assistant_lines[i], "assistant " + std::to_string(i));
    }
  }
  expect_lines(d.reminder_soon_lines, "soon");
  expect_lines(d.reminder_now_lines, "now");
  expect_lines(d.music_start_lines, "music");
  expect_lines(d.music_liked_lines, "liked");
}

TEST(GhostCharacter, AdultScenes) {
  const CharacterDef& d = ghost_def();
  ASSERT_NE(d.adult_scenes, nullptr);
  // The table is a bare pointer without a length, so kAdultSceneCount is what bounds it.
  for (uint32_t i = 0; i < kAdultSceneCount; ++i) {
    const AdultSceneDef& s = d.adult_scenes[i];
    EXPECT_TRUE(valid_1based(s.clip, d)) << i;
    EXPECT_TRUE(valid_1based(s.sulky_clip, d)) << i;
    // A scene plays a single clip or a list of steps. Clip 0 passes the range check above, but
    // then the steps must not be empty.
    EXPECT_TRUE(s.clip != 0 || s.steps.size() > 0) << i;
    for (int k = 0; k < std::ssize(s.steps); ++k) {
      // Steps count from 0, unlike the scene's own clip, and kNoStepClip marks a step without one.
      EXPECT_TRUE(s.steps[k] == kNoStepClip || s.steps[k] < d.clips.size()) << i;
    }
    EXPECT_GT(s.hold_s, 0) << i;
    expect_lines(s.lines, "adult " + std::to_string(i));
  }
  // 21600 seconds are 6 hours.
  EXPECT_EQ(d.adult_scenes[0].hold_s, 21600);
  EXPECT_EQ(d.adult_scenes[2].sulky_clip, 85);
  EXPECT_EQ(d.adult_scenes[3].steps.size(), 4);
}

TEST(GhostCharacter, DreamSet) {
  const DreamSet& s = *ghost_def().dreams;
  EXPECT_EQ(s.scale, 3);
  EXPECT_EQ(s.scenes.size(), 13);
  EXPECT_EQ(s.pictures.size(), 54);
  EXPECT_EQ(s.puffs.size(), 3);
  EXPECT_EQ(s.key_index, 3);
  EXPECT_LT(s.cloud_picture, s.pictures.size());
  EXPECT_EQ(s.pictures[s.cloud_picture].width, 64);
  EXPECT_EQ(s.pictures[s.cloud_picture].height, 46);
  // Width and height in the order of the puffs, which grow from the first to the last.
  const int puff_sizes[3][2] = {{5, 4}, {7, 6}, {9, 8}};
  for (int i = 0; i < std::ssize(s.puffs); ++i) {
    // An assert, since the next two lines use the number as an index into the pictures.
    ASSERT_LT(s.puffs[i].picture, s.pictures.size());
    EXPECT_EQ(s.pictures[s.puffs[i].picture].width, puff_sizes[i][0]);
    EXPECT_EQ(s.pictures[s.puffs[i].picture].height, puff_sizes[i][1]);
  }
  for (int i = 0; i < std::ssize(s.scenes); ++i) {
    const DreamScene& sc = s.scenes[i];
    EXPECT_GT(sc.frames.size(), 0) << i;
    EXPECT_LE(sc.topic, static_cast<uint8_t>(DreamTopic::Adult)) << i;
    for (int k = 0; k < std::ssize(sc.frames); ++k) EXPECT_LT(sc.frames[k], s.pictures.size()) << i;
    expect_lines(sc.lines, sc.name);
  }
  EXPECT_STREQ(s.scenes[0].name, "music");
  EXPECT_EQ(s.scenes[0].cover_size, 14);
  EXPECT_EQ(s.scenes[12].topic, static_cast<uint8_t>(DreamTopic::Adult));
  EXPECT_TRUE(valid_1based(s.smile_clip, ghost_def()));
  EXPECT_TRUE(valid_1based(s.mumble_clip, ghost_def()));
}

TEST(GhostCharacter, PlacementsAndAnchors) {
  const CharacterDef& d = ghost_def();
  int accessories = 0;
  for (int i = 0; i < std::ssize(d.placements); ++i) {
    const PartPlacement& p = d.placements[i];
    EXPECT_LT(p.anchor, d.anchors.size()) << i;
    EXPECT_NE(p.front, 0) << i;
    EXPECT_GT(p.images.size(), 0) << i;
    for (uint16_t image : p.images) EXPECT_LT(image, d.part_images.size()) << i;
    if (p.accessory != nullptr) ++accessories;
    // Named accessories take up exactly the first eight placements and the later ones have no
    // name. A new accessory has to go in front of the unnamed ones, which shifts their indices.
    EXPECT_EQ(p.accessory != nullptr, i < 8) << i;
  }
  EXPECT_EQ(accessories, 8);
  EXPECT_STREQ(d.placements[7].accessory, "halo");
  EXPECT_EQ(d.placements[33].images[0], 4);
  for (int a = 0; a < std::ssize(d.anchors); ++a) {
    const PartAnchor& anchor = d.anchors[a];
    ASSERT_NE(anchor.per_frame, nullptr);
    for (int f = 0; f < std::ssize(d.frames); ++f) {
      // A point is absent, hidden or inside the picture. The x value alone marks an absent one,
      // while a hidden one needs the marker in both coordinates; a point with just one hidden
      // coordinate fails.
      const AnchorPoint p = anchor.per_frame[f];
      const bool none = p.x == kNoAnchor;
      const bool hidden = p.x == kHiddenAnchor && p.y == kHiddenAnchor;
      const bool inside = p.x >= 0 && p.x < d.width && p.y >= 0 && p.y < d.height;
      EXPECT_TRUE(none || hidden || inside) << a << ":" << f;
    }
  }
  EXPECT_EQ(d.anchors[0].per_mood[static_cast<int>(Mood::Sulky)].x, 46);
  EXPECT_EQ(d.anchors[1].per_mood[0].x, kNoAnchor);
}

// Every frame's stream yields exactly width x height indices inside the palette.
TEST(GhostCharacter, FramesDecodeWithinThePalette) {
  const CharacterDef& d = ghost_def();
  const std::size_t pixels = std::size_t{d.width} * d.height;
  // One buffer of 64 x 96 = 6144 indices serves all frames. The assert on the decoded count comes
  // before the palette check, so pixels left over from the previous frame cannot pass for those of
  // a short one.
  std::vector<uint8_t> buf(pixels);
  for (int f = 0; f < std::ssize(d.frames); ++f) {
    const std::size_t got = decode_rle_indices(d.frames[f], d.frame_sizes[f], pixels, buf.data());
    ASSERT_EQ(got, pixels) << f;
    for (uint8_t index : buf) ASSERT_LT(index, d.palette.size()) << f;
  }
}

TEST(GhostCharacter, PartImagesAndDreamPicturesDecode) {
  const CharacterDef& d = ghost_def();
  std::vector<uint8_t> buf;
  for (int i = 0; i < std::ssize(d.part_images); ++i) {
    const SpritePicture& p = d.part_images[i];
    EXPECT_EQ(p.width, ghost::kPartImageSizes[i].first) << i;
    EXPECT_EQ(p.height, ghost::kPartImageSizes[i].second) << i;
    // Checked before decoding: the raw data must hold at least one byte for each pixel. The dream
    // pictures below are run-length coded and are judged by their decoded count instead.
    ASSERT_GE(p.data_size, uint32_t{p.width} * p.height) << i;
    buf.assign(std::size_t{p.width} * p.height, 0);
    decode_part_image(d, p, buf.data());
    for (uint8_t index : buf) ASSERT_LT(index, d.part_palette.size()) << i;
  }
  const DreamSet& s = *d.dreams;
  for (int i = 0; i < std::ssize(s.pictures); ++i) {
    const SpritePicture& p = s.pictures[i];
    ASSERT_GT(p.width, 0) << i;
    const std::size_t pixels = std::size_t{p.width} * p.height;
    buf.assign(pixels, 0);
    ASSERT_EQ(decode_rle_indices(p.data, p.data_size, pixels, buf.data()), pixels) << i;
    for (uint8_t index : buf) ASSERT_LT(index, s.palette.size()) << i;
  }
}

TEST(CharacterRegistry, LooksUpByExactId) {
  EXPECT_EQ(character_registry().count, 1);
  EXPECT_EQ(find_character("tavik"), &kGhostCharacter);
  // The lookup folds no case and trims no blanks, and null counts as unknown.
  EXPECT_EQ(find_character("Tavik"), nullptr);
  EXPECT_EQ(find_character("tavik "), nullptr);
  EXPECT_EQ(find_character(nullptr), nullptr);
  // An unknown id falls back to the built-in character, whose id the App stores.
  std::string settings_id = "gone";
  // The argument points into the string that is being overwritten. This works because the new id
  // comes from the character definition and not from that buffer.
  settings_id = character_or_default(settings_id.c_str()).id;
  EXPECT_EQ(settings_id, "tavik");
}

}  // namespace
}  // namespace vormelind

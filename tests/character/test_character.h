#pragma once

#include "character/character_def.h"

// A small character for animator tests: a handful of clips with distinct
// frame ids, so that a pose's frame tells which clip plays.
namespace vormelind::testdef {

enum Clip : uint16_t {
  kAwakeBase,   // frames 0..3, 4 fps, loops
  kBlink,       // frames 10, 11 at 10 fps
  kRuleA,       // frames 20..23 at 4 fps, cues: dx 2 on frame 1, sound 5 on frame 2
  kRuleB,       // frames 30, 31 at 2 fps
  kToHappy,     // frames 40..42 at 10 fps, starting sound 7
  kHappyBase,   // frame 50, loops
  kAttention,   // frames 60, 61 at 10 fps
  kStartle,     // frames 70..72 at 25 fps
  kLooping,     // frames 80, 81 at 10 fps, loops
  kClipCount
};

inline constexpr uint16_t kFrames[] = {0,  1,  2,  3,  10, 11, 20, 21, 22, 23,
                                       30, 31, 40, 41, 42, 50, 60, 61, 70, 71,
                                       72, 80, 81};
inline constexpr FrameCue kRuleACues[] = {
    {}, {.dx = 2, .anchor_x = 10, .anchor_y = 20}, {.sound = 5}, {}};

inline constexpr ClipDef kClips[kClipCount] = {
    {{kFrames + 0, 4}, 4, 1},
    {{kFrames + 4, 2}, 10, 0},
    {{kFrames + 6, 4}, 4, 0, kRuleACues},
    {{kFrames + 10, 2}, 2, 0},
    {{kFrames + 12, 3}, 10, 0, nullptr, 7},
    {{kFrames + 15, 1}, 1, 1},
    {{kFrames + 16, 2}, 10, 0},
    {{kFrames + 18, 3}, 25, 0},
    {{kFrames + 21, 2}, 10, 1},
};

inline constexpr IdleSlot kBlinkSlot[] = {{kBlink, 1000, 2000, 0}};
inline constexpr int8_t kBob[] = {0, -1};
inline constexpr ClipRule kAwakeRules[] = {
    {.clip = kRuleA, .weight = 10, .mirror = 1},
    {.clip = kRuleB, .weight = 10},
};

inline constexpr MoodRow kMoods[kMoodCount] = {
    {.base_clip = kAwakeBase, .idle_slots = kBlinkSlot,
     .bob = kBob, .bob_rate = 2,
     .rules = kAwakeRules,
     .short_pause = {1, 2}, .avoid_last = 1, .burst = {0, 0}},
    {.base_clip = kHappyBase},
    {.base_clip = kAwakeBase, .dy = 2},
    {.base_clip = kAwakeBase, .dx = -4},
    {.base_clip = kAwakeBase},
    {.base_clip = kAwakeBase},
};

inline constexpr EyeRect kEyes[] = {{20, 44, 12, 10}, {32, 44, 12, 10}};
inline constexpr MoodTransition kTransitions[] = {{0, 1, kToHappy}};

inline constexpr CharacterTraits kTraits{
    .gaze_x = 2, .gaze_y = 1, .glance_moods = 0x01, .eyes = kEyes,
    .squash_max = 2, .motion_trail = 68, .transitions = kTransitions,
    .attention_clip = kAttention + 1, .glance_pause = {700, 3500}, .glance_hold = {400, 2600}};

// Frame ids below 100 are valid; the animator never looks at the pictures.
inline constexpr const uint8_t* kNoPictures[100] = {};

// The definition without traits, startle clip or idle behaviours; tests
// switch the parts they need on in a copy.
inline CharacterDef make_def() {
  CharacterDef d;
  d.id = "test";
  d.width = 64;
  d.height = 96;
  d.frames = kNoPictures;
  d.clips = kClips;
  d.moods = kMoods;
  return d;
}

}  // namespace vormelind::testdef

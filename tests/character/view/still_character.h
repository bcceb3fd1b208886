#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "character/character_def.h"

// A 64 x 96 character that holds still: no bob, no rules, no glances. Frame
// 0 is a plain body; frame 1 adds a dark eye. Clip 0 shows frame 0, clip 1
// (the first idle slot of every mood, due only after a minute) blinks the
// eye. Happy stands one pixel to the right, sulky five to the left.
namespace vormelind::test {

inline constexpr int kStillWidth = 64;
inline constexpr int kStillHeight = 96;
inline constexpr int kBodyX = 20, kBodyY = 40, kBodyW = 24, kBodyH = 48;
inline constexpr int kEyeX = 28, kEyeY = 50, kEyeSize = 4;

struct StillCharacter {
  StillCharacter() : frames(2, std::vector<uint8_t>(kStillWidth * kStillHeight, 0)) {
    for (auto& f : frames) fill(f, kBodyX, kBodyY, kBodyW, kBodyH, 1);
    fill(frames[1], kEyeX, kEyeY, kEyeSize, kEyeSize, 2);
    for (int i = 0; i < 2; ++i) frame_ptrs[i] = frames[i].data();
    for (int m = 0; m < kMoodCount; ++m) {
      moods[m] = MoodRow{.base_clip = 0, .idle_slots = {&slot, 1}};
    }
    moods[1].dx = 1;   // happy
    moods[3].dx = -5;  // sulky
    traits.squash_rows = {squash_rows, 4};
    traits.squash_columns = {squash_columns, 2};
    traits.squash_max = 2;
    traits.motion_trail = 68;
    def.id = "still";
    def.width = kStillWidth;
    def.height = kStillHeight;
    def.display_scale = 5;
    def.frame_bits = 8;
    def.palette = {palette, 3};
    def.frames = frame_ptrs;
    def.frame_sizes = frame_sizes;
    def.clips = {clips, 2};
    def.moods = moods.data();
    def.shadows = {&shadow, 1};
    def.theme.accent = 0xFFC85A;
    def.theme.bubble_border = 0x34397A;
    def.traits = &traits;
  }
  StillCharacter(const StillCharacter&) = delete;
  StillCharacter& operator=(const StillCharacter&) = delete;

  static void fill(std::vector<uint8_t>& f, int x0, int y0, int w, int h, uint8_t index) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) f[y * kStillWidth + x] = index;
    }
  }

  std::vector<std::vector<uint8_t>> frames;
  std::array<const uint8_t*, 2> frame_ptrs{};
  const uint16_t frame_sizes[2] = {kStillWidth * kStillHeight, kStillWidth * kStillHeight};
  const uint16_t palette[3] = {0x0000, 0xFFFF, 0x18C3};
  const uint16_t base_frames[1] = {0};
  const uint16_t blink_frames[3] = {1, 1, 0};
  const ClipDef clips[2] = {{.frames = {base_frames, 1}, .fps = 1, .loop = 1},
                            {.frames = {blink_frames, 3}, .fps = 10, .loop = 0}};
  const IdleSlot slot{.clip = 1, .min_ms = 60000, .max_ms = 60000};
  std::array<MoodRow, kMoodCount> moods{};
  const uint8_t squash_rows[4] = {61, 65, 59, 67};
  const BytePair squash_columns[2] = {{22, 41}, {20, 43}};
  CharacterTraits traits{};
  const ShadowEllipse shadow{32, 88, 14, 3, 0x10C8};
  CharacterDef def{};
};

}  // namespace vormelind::test

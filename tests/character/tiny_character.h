#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "character/character_def.h"

// A hand-built character of any size for renderer tests: raw 8-bit frames,
// a small palette and optional traits, parts and placements. Call finish()
// after changing any list; def then points into this object.
namespace vormelind::test {

// Frame palette indices of the tiny character.
inline constexpr uint8_t kBody = 1;      // white: bright, gets an outline
inline constexpr uint8_t kEyeWhite = 2;
inline constexpr uint8_t kPupilA = 3;
inline constexpr uint8_t kPupilB = 4;
inline constexpr uint8_t kDark = 5;

inline constexpr uint16_t kWhite565 = 0xFFFF;
inline constexpr uint16_t kDark565 = 0x18C3;
inline constexpr uint16_t kOutline565 = 0x31CF;  // from theme bubble_border 0x34397A
inline constexpr uint16_t kDot565 = 0xFF97;

struct TinyCharacter {
  TinyCharacter(int w, int h, int frame_count = 1) : width(w), height(h) {
    palette = {0x0000, kWhite565, 0xEF7D, 0x2104, 0x1082, kDark565};
    part_palette = {0x0000, 0xF800, kDark565};
    for (int i = 0; i < frame_count; ++i) frames.emplace_back(w * h, 0);
    traits.squash_max = 0;
    traits.motion_trail = -1;
    traits.dot_colour = kDot565;
    finish();
  }

  TinyCharacter(const TinyCharacter&) = delete;
  TinyCharacter& operator=(const TinyCharacter&) = delete;

  uint8_t& at(int frame, int x, int y) { return frames[frame][x + y * width]; }
  void fill(int frame, int x0, int y0, int w, int h, uint8_t index) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) at(frame, x, y) = index;
  }

  // A part image of w x h pixels, all `index`; returns its number.
  uint16_t add_part(int w, int h, uint8_t index) {
    part_data.emplace_back(w * h, index);
    parts.push_back({static_cast<uint8_t>(w), static_cast<uint8_t>(h), part_data.back().data(),
                     static_cast<uint32_t>(w * h)});
    return static_cast<uint16_t>(parts.size() - 1);
  }

  void use_traits() { with_traits = true; finish(); }

  void finish() {
    frame_ptrs.clear();
    for (auto& f : frames) frame_ptrs.push_back(f.data());
    for (std::size_t i = 0; i < parts.size(); ++i) parts[i].data = part_data[i].data();
    def = CharacterDef{};
    def.id = "tiny";
    def.width = static_cast<uint8_t>(width);
    def.height = static_cast<uint8_t>(height);
    def.display_scale = 2;
    def.frame_bits = 8;
    def.palette = palette;
    def.frames = frame_ptrs;
    def.gradient = gradient;
    def.shadows = shadows;
    def.sparkles = sparkles;
    def.sparkle_dim = 0x31CF;
    def.sparkle_bright = 0xB5FE;
    def.twinkle_period_ms = 1400;
    def.theme.accent = 0xFFC85A;
    def.theme.bubble_border = 0x34397A;
    def.layer_bits = 8;
    def.part_palette = part_palette;
    def.part_images = parts;
    def.anchors = anchors;
    def.placements = placements;
    def.traits = with_traits ? &traits : nullptr;
  }

  int width;
  int height;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<const uint8_t*> frame_ptrs;
  std::vector<uint16_t> palette;
  std::vector<uint16_t> part_palette;
  std::deque<std::vector<uint8_t>> part_data;
  std::vector<SpritePicture> parts;
  std::vector<PartAnchor> anchors;
  std::vector<PartPlacement> placements;
  std::vector<GradientStop> gradient;
  std::vector<ShadowEllipse> shadows;
  std::vector<SparklePoint> sparkles;
  CharacterTraits traits{};
  bool with_traits = false;
  CharacterDef def{};
};

}  // namespace vormelind::test

#pragma once

#include <array>
#include <cstdint>

// Shape of the built-in ghost's clips: length, speed, flags and the frame cues
// that request a sound. Plain constexpr data without other dependencies, so the
// art generator can include it and draw exactly these lengths.
namespace vormelind::ghost {

inline constexpr uint8_t kLoop = 0x01;
inline constexpr uint8_t kCues = 0x02;
inline constexpr uint8_t kBare = 0x04;

struct ClipShape {
  uint16_t count;
  uint8_t fps;
  uint8_t flags;  // kLoop | kCues | kBare
};

inline constexpr int kClipCount = 97;
inline constexpr int kFrameCount = 1230;

inline constexpr std::array<ClipShape, kClipCount> kClipShapes{{
    {4, 4, kLoop}, {4, 16, 0}, {4, 6, kLoop}, {12, 2, kLoop},  // 0
    {6, 2, 0}, {8, 3, kLoop}, {4, 3, 0}, {4, 4, kLoop},
    {3, 16, 0}, {33, 12, kCues}, {14, 12, kCues}, {48, 12, kCues},  // 8
    {24, 10, kCues}, {63, 12, kCues}, {34, 8, kCues}, {55, 12, kCues},
    {61, 12, kCues}, {37, 8, kBare}, {32, 10, kCues}, {27, 12, kCues | kBare},  // 16
    {19, 6, kCues}, {23, 12, kCues}, {28, 12, kCues | kBare}, {19, 8, kCues},
    {12, 8, kCues}, {24, 6, kBare}, {26, 12, kCues}, {20, 10, kCues},  // 24
    {20, 10, kCues}, {18, 10, kCues}, {12, 10, kCues}, {8, 12, kCues},
    {12, 10, kCues}, {12, 10, kCues}, {11, 8, kCues}, {11, 10, kCues},  // 32
    {11, 12, kCues}, {7, 10, kCues}, {7, 12, kCues}, {7, 12, kCues},
    {5, 10, kCues}, {12, 8, kCues}, {16, 12, kCues}, {14, 12, kCues},  // 40
    {14, 8, 0}, {17, 12, kCues}, {16, 8, kCues}, {15, 10, kCues},
    {58, 12, kCues}, {92, 12, kCues}, {43, 14, kCues}, {43, 14, kCues},  // 48
    {43, 14, kCues}, {43, 14, kCues}, {46, 10, kCues}, {24, 8, kCues},
    {27, 6, kCues}, {25, 10, kCues}, {26, 8, kCues}, {26, 10, kCues},  // 56
    {36, 8, kCues}, {60, 10, kCues}, {100, 10, kCues}, {24, 4, kLoop},
    {20, 4, 0}, {10, 4, 0}, {6, 2, 0}, {6, 3, 0},  // 64
    {25, 5, kCues}, {23, 5, kCues}, {28, 5, kCues}, {16, 5, kCues},
    {24, 7, kCues}, {67, 10, kCues}, {94, 10, kCues}, {32, 10, kCues},  // 72
    {16, 12, kCues}, {18, 12, kCues}, {24, 12, kCues}, {36, 12, kCues},
    {55, 10, kCues}, {53, 10, kCues}, {52, 10, kCues}, {76, 10, kCues},  // 80
    {32, 10, kCues}, {22, 8, 0}, {22, 8, 0}, {32, 8, 0},
    {32, 8, 0}, {28, 9, 0}, {28, 9, 0}, {32, 7, 0},  // 88
    {32, 7, 0}, {40, 7, 0}, {40, 7, 0}, {34, 10, 0},
    {34, 10, 0},  // 96
}};

// Offset of clip c's first slot in the concatenated frame lists.
constexpr uint32_t clip_offset(int clip) {
  uint32_t offset = 0;
  for (int c = 0; c < clip; ++c) offset += kClipShapes[c].count;
  return offset;
}

inline constexpr uint32_t kClipSlotCount = clip_offset(kClipCount);
static_assert(kClipSlotCount == 2698);

struct CueSound {
  uint8_t clip;
  uint8_t frame;
  uint8_t sound;  // SoundId
};

// Every frame cue that requests a sound; all other cues request none.
inline constexpr std::array<CueSound, 55> kCueSounds{{
    {11, 36, 22}, {12, 3, 10},  {13, 0, 22},  {14, 2, 20},  {16, 4, 22},  {18, 23, 23},
    {19, 17, 2},  {22, 18, 2},  {23, 3, 10},  {24, 4, 11},  {27, 3, 10},  {28, 3, 10},
    {32, 6, 11},  {33, 6, 11},  {48, 12, 33}, {48, 17, 33}, {50, 25, 34}, {51, 25, 34},
    {52, 25, 34}, {53, 25, 34}, {54, 31, 12}, {56, 17, 13}, {57, 12, 22}, {57, 16, 11},
    {58, 15, 11}, {60, 22, 28}, {61, 8, 27},  {61, 33, 24}, {62, 4, 22},  {62, 38, 27},
    {62, 44, 25}, {62, 52, 24}, {62, 72, 22}, {68, 20, 23}, {69, 18, 23}, {70, 14, 23},
    {70, 20, 10}, {71, 10, 23}, {72, 4, 13},  {73, 16, 25}, {74, 6, 26},  {74, 33, 27},
    {74, 81, 22}, {75, 4, 28},  {76, 0, 29},  {77, 0, 11},  {78, 0, 29},  {79, 2, 30},
    {80, 10, 29}, {81, 3, 32},  {81, 50, 22}, {82, 12, 31}, {83, 34, 28}, {83, 42, 27},
    {84, 4, 28},
}};

// The sound a cue of clip c, frame f must carry (0 none).
constexpr uint8_t cue_sound(int clip, int frame) {
  for (const CueSound& s : kCueSounds) {
    if (s.clip == clip && s.frame == frame) return s.sound;
  }
  return 0;
}

}  // namespace vormelind::ghost

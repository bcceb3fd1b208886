#pragma once

#include <array>
#include <cstdint>

#include "character/character_def.h"
#include "character/ghost/ghost_clip_table.h"

// The built-in ghost's pixel art. Exactly one source file defines all of these:
// the art generator's output in the build tree, or the small hand-made
// placeholder (ghost_art_placeholder.cpp) until that exists. Sizes are fixed
// here so that either definition must match them. Palette index 0 is
// transparent everywhere.
namespace vormelind::ghost {

inline constexpr int kFramePaletteSize = 58;
inline constexpr int kPartPaletteSize = 54;
inline constexpr int kDreamPaletteSize = 67;
inline constexpr int kPartImageCount = 54;
inline constexpr int kDreamPictureCount = 54;
inline constexpr int kAnchorCount = 7;

// Sizes of the part images (width, height), fixed by the part placements.
inline constexpr std::array<BytePair, kPartImageCount> kPartImageSizes{{
    {19, 19}, {15, 21}, {30, 10}, {14, 25}, {40, 24}, {15, 11}, {23, 19}, {17, 6},  // 0
    {17, 6},  {34, 12}, {46, 6},  {46, 6},  {46, 6},  {46, 6},  {29, 14}, {35, 6},  // 8
    {30, 5},  {5, 9},   {5, 9},   {35, 47}, {37, 48}, {37, 48}, {35, 52}, {37, 53}, // 16
    {37, 53}, {17, 15}, {17, 15}, {17, 15}, {46, 20}, {46, 20}, {34, 12}, {34, 12}, // 24
    {34, 12}, {14, 11}, {14, 11}, {16, 21}, {16, 21}, {30, 9},  {29, 11}, {29, 11}, // 32
    {10, 20}, {10, 20}, {48, 35}, {48, 35}, {44, 22}, {44, 22}, {11, 13}, {11, 13}, // 40
    {12, 15}, {9, 15},  {16, 18}, {16, 18}, {16, 18}, {40, 29},                     // 48
}};

// Sizes of the cloud and the three puffs (dream pictures 0..3).
inline constexpr std::array<BytePair, 4> kCloudAndPuffSizes{{{64, 46}, {5, 4}, {7, 6}, {9, 8}}};

// Frame palette, RGB565; index 0 transparent, 2 eye white, 3 and 4 pupils.
extern const std::array<uint16_t, kFramePaletteSize> kFramePalette;

// Frame id -> run-length coded 64 x 96 palette indices, and its coded length.
extern const std::array<const uint8_t*, kFrameCount> kFrameData;
extern const std::array<uint16_t, kFrameCount> kFrameDataSize;

// Every clip's frame ids, concatenated in clip order; clip c starts at
// clip_offset(c) and holds kClipShapes[c].count ids below kFrameCount.
extern const std::array<uint16_t, kClipSlotCount> kClipFrames;

// One cue per slot of kClipFrames. Only clips with kCues use theirs; the
// others' entries are neutral (all 0, anchor -128). The sound bytes are
// exactly those of kCueSounds.
extern const std::array<FrameCue, kClipSlotCount> kClipCues;

// Per-frame positions of the seven part anchors: x -128 none, (-120, -120)
// hidden on that frame.
extern const std::array<std::array<AnchorPoint, kFrameCount>, kAnchorCount> kAnchorFrames;

// Part palette, RGB565, and the part images (raw, one byte per pixel, sizes
// as kPartImageSizes).
extern const std::array<uint16_t, kPartPaletteSize> kPartPalette;
extern const std::array<SpritePicture, kPartImageCount> kPartImages;

// Dream palette, RGB565 (index 3 is the cloud's key colour), and the dream
// pictures (run-length coded): 0 the cloud, 1..3 the puffs (kCloudAndPuffSizes),
// 4..53 the scene pictures (about 48 x 34).
extern const std::array<uint16_t, kDreamPaletteSize> kDreamPalette;
extern const std::array<SpritePicture, kDreamPictureCount> kDreamPictures;

}  // namespace vormelind::ghost

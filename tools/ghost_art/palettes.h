/*
 * Declares the three RGB565 palettes and the named indices that the drawing code writes into frame
 * canvases, so a canvas holds palette positions and not colours.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace ghost_art {

uint16_t rgb565(uint32_t rgb);
bool is_bright(uint16_t c);

// Palettes as RGB565; index 0 is transparent.
const std::vector<uint16_t>& frame_palette();
const std::vector<uint16_t>& part_palette();
// An index means something only with its own palette: kWhite is 2 in the frame palette but 3 among
// the part colours.
const std::vector<uint16_t>& dream_palette();

// Frame palette roles the painter uses by name.
namespace fp {
inline constexpr uint8_t kInk = 1, kWhite = 2, kGlint = 3, kPupil = 4;
// The painter compares these by value: kHi to kHem2 (5 to 12) count as body, and from kShade up a
// pixel fades to kFaint2 instead of kFaint. Renumbering them changes what fades.
inline constexpr uint8_t kHi = 5, kLight = 6, kMid = 7, kShade = 8, kShade2 = 9, kDeep = 10;
inline constexpr uint8_t kHem = 11, kHem2 = 12, kFaint = 13, kFaint2 = 14, kFaintEdge = 15;
inline constexpr uint8_t kMouth = 16, kTongue = 17, kLid = 18;
inline constexpr uint8_t kBlushLight = 19, kBlush = 20, kFlush = 21;
inline constexpr uint8_t kTear = 22, kTearHi = 23, kBags = 24;
inline constexpr uint8_t kGold = 25, kGoldLight = 26, kPaleYellow = 27, kSparkle = 28, kSparkleDim = 29;
inline constexpr uint8_t kBubble = 30, kBubbleRim = 31, kColdCheek = 32, kSteam = 33, kSteamShade = 34;
inline constexpr uint8_t kMug = 35, kMugShade = 36, kCoffee = 37, kCrema = 38;
inline constexpr uint8_t kCig = 39, kFilter = 40, kEmber = 41, kSmoke = 42, kSmokeLight = 43;
inline constexpr uint8_t kFlameYellow = 44, kFlameOrange = 45;
inline constexpr uint8_t kTomato = 46, kTomatoShade = 47, kLeaf = 48, kSnow = 49, kIce = 50;
inline constexpr uint8_t kNotes = 51, kCensor = 52, kCensorSym = 53, kOrb = 54, kOrbGlow = 55;
inline constexpr uint8_t kStar = 56, kRedMark = 57;
}  // namespace fp

}  // namespace ghost_art

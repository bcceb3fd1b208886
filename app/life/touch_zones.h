#pragma once

#include <cstdint>
#include <span>

#include "character/character_def.h"

namespace vormelind {

// Taps that come quickly one after another: every 2500 ms without a tap
// takes one off the count.
struct TapCounter {
  static constexpr uint32_t kDrainMs = 2500;
  static constexpr int32_t kMaxCount = 6;

  int32_t count = 0;
  uint32_t last_ms = 0;
};

// 0 an ordinary tap, 1 the third quick tap, 2 the fourth and later.
uint8_t count_taps(TapCounter& counter, uint32_t now_ms);

// The first zone holding the frame pixel (x, y), or -1.
int touch_zone_at(std::span<const TouchZone> zones, int32_t x, int32_t y);

// Touch zone body parts, which are also the petting rows 0..3.
enum TouchPart : uint8_t { kPartHead, kPartTummy, kPartHem, kPartHand };
// Petting rows after the body parts.
inline constexpr int kThirdTapRow = 4;
inline constexpr int kLaterTapRow = 5;
inline constexpr int kPettingRows = 6;
inline constexpr int kTimerLineKinds = 5;

// The App's own lines for a character that has none.
const LinePair& builtin_petting_lines(int row);
const LinePair& builtin_timer_lines(int kind);

}  // namespace vormelind

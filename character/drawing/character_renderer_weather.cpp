// Weather over the opaque background: fog, rain, snow, leaves and thunder.
#include <cstdlib>

#include "character/drawing/character_renderer.h"
#include "character/drawing/renderer_tables.h"
#include "core/deadline.h"
#include "core/xorshift32.h"

namespace vormelind {
namespace {

using renderer_tables::effect_hash;
using renderer_tables::kWobble;

// Draws weather as a function of the clock. Fog, rain, snow and leaves keep no state: fixed seeds
// give each particle its column and phase, and the time moves it on, so frames may be skipped
// freely. Thunder differs, as it plans its next flash and bolt in thunder_ and raises a flag when
// a flash begins. draw_weather lays the kinds over one another in a fixed order, with thunder last
// so that its flash tints the rest.
constexpr uint16_t kFogColour = 0xA55A;
constexpr uint16_t kRainColour = 0x84BB;
constexpr uint16_t kRainTipColour = 0xCEDF;
constexpr uint16_t kSnowColour = 0xF7BF;
constexpr uint16_t kSnowShadeColour = 0xBE1D;
constexpr uint16_t kFlashColour = 0xDF3F;
constexpr uint16_t kBoltColour = 0xFFB9;
constexpr int kFlashAlpha = 120;
constexpr uint32_t kFlashMs = 259;
constexpr uint32_t kNextFlashMinMs = 6000;
constexpr uint32_t kNextFlashSpreadMs = 9001;
constexpr int kBoltTop = 18;
constexpr int kBoltBottom = 51;

// The built-in remainder follows the sign of the dividend, which would give negative columns for
// movement to the left: -9 with modulus 40 must become 31.
int positive_mod(int64_t value, int modulus) {
  const int64_t m = value % modulus;
  return static_cast<int>(m < 0 ? m + modulus : m);
}

// The last two steps of the effect mixer only.
uint32_t leaf_hash(uint32_t x) {
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

}  // namespace

void CharacterRenderer::draw_weather(uint32_t now_ms) {
  if (def_ == nullptr) return;
  if (conditions_.props.fog != 0) draw_fog(now_ms);
  if (conditions_.props.rain_level != 0) draw_rain(now_ms);
  if (conditions_.props.snow_level != 0) draw_snow(now_ms);
  if (conditions_.props.dry_wind != 0) draw_leaves(now_ms);
  if (conditions_.props.thunder != 0) draw_thunder(now_ms);
}

void CharacterRenderer::draw_fog(uint32_t now_ms) {
  const int ground = effect_ground();
  const int first_rows[3] = {24, 44, ground - 12};
  const int offsets[3] = {0, 11, 22};
  // The middle band drifts against the other two, by one column per 400 ms.
  const int directions[3] = {1, -1, 1};
  const int64_t step = now_ms / 400;
  for (int k = 0; k < 3; ++k) {
    for (int row = 0; row < 4; ++row) {
      const bool band_edge = row == 0 || row == 3;
      for (int x = 0; x < width_; ++x) {
        const int z = positive_mod(offsets[k] + directions[k] * step + x, 40);
        // Each 40-column period has 30 columns of fog and a gap of 10.
        if (z > 29) continue;
        const int soft = (z < 3 || z > 26 ? 1 : 0) + (band_edge ? 1 : 0);
        // Alpha is 70 inside, 45 at one kind of edge and 20 in a corner where both meet.
        blend_pixel(x, first_rows[k] + row, kFogColour, 70 - 25 * soft);
      }
    }
  }
}

void CharacterRenderer::draw_rain(uint32_t now_ms) {
  // Caps the level for the table lookup.
  const int level = conditions_.props.rain_level > 3 ? 3 : conditions_.props.rain_level;
  const int drops = renderer_tables::kRainDrops[level];
  const int streak = conditions_.props.rain_level > 2 ? 4 : 3;
  const int ground = effect_ground();
  // A fall starts with the streak wholly above row 0 and lasts until its top reaches the row above
  // the ground, hence the extra streak rows.
  const uint32_t cycle = static_cast<uint32_t>(ground + streak);
  const uint32_t slant = conditions_.props.wind_level < 2 ? 3 : 2;
  for (int i = 0; i < drops; ++i) {
    const uint32_t r = effect_hash(17u + static_cast<uint32_t>(i) * 0x9E3779B1u);
    // Moves by one streak length per 100 ms, so the heavier rain with its longer streak also falls
    // faster. p is not reduced here because column() needs the running total to carry the slant
    // from one fall into the next.
    const uint32_t p = (r >> 8) % cycle + (now_ms / 100) * static_cast<uint32_t>(streak);
    const int top = static_cast<int>(p % cycle) - streak;
    const auto column = [&](int k) {
      const uint32_t base = r % static_cast<uint32_t>(width_);
      if (conditions_.props.wind_level == 0) return static_cast<int>(base);
      // One column sideways for each `slant` rows, wrapping at the edge. Stronger wind divides by
      // 2 instead of 3 and so leans the streak more.
      return static_cast<int>((base + (p + k) / slant) % static_cast<uint32_t>(width_));
    };
    for (int k = 0; k < streak; ++k) {
      set_effect_pixel(column(k), top + k, k == streak - 1 ? kRainTipColour : kRainColour);
    }
    const int landing = static_cast<int>(p % cycle);
    // The row below the tip. A streak of 3 moves 3 rows a step, so this window of three rows is
    // met once per fall; a streak of 4 can step over it and land without a splash.
    if (landing >= ground - 1 && landing <= ground + 1) {
      set_effect_pixel(column(streak) - 1, ground - 1, kRainColour);
      set_effect_pixel(column(streak) + 1, ground - 1, kRainColour);
    }
  }
}

void CharacterRenderer::draw_snow(uint32_t now_ms) {
  const int level = conditions_.props.snow_level > 3 ? 3 : conditions_.props.snow_level;
  const int flakes = renderer_tables::kSnowFlakes[level];
  // Two rows more than the ground, so that a flake begins at y = -2, fully out of sight.
  const uint32_t cycle = static_cast<uint32_t>(effect_ground() + 2);
  uint32_t seed = 991;
  uint32_t number = now_ms / 250;
  // Stepping `number` with the flake gives neighbours different sway phases.
  for (int i = 0; i < flakes; ++i, seed += 0x9E37, ++number) {
    const uint32_t r = effect_hash(seed);
    const uint32_t fall = (r >> 8) % cycle + now_ms / 125;
    const int y = static_cast<int>(fall % cycle) - 2;
    // Uses the unwrapped fall, so the sideways drift does not jump when the flake starts again at
    // the top. The 64-bit product cannot overflow.
    const int64_t drift = static_cast<int64_t>(conditions_.props.wind_level) * fall / 3;
    const int x = positive_mod(kWobble[number % 8] + static_cast<int64_t>(r % width_) + drift, width_);
    // Wrapped separately, so a flake on the last column shows its right half in column 0.
    const int x1 = (x + 1) % width_;
    set_effect_pixel(x, y, kSnowColour);
    set_effect_pixel(x1, y, kSnowColour);
    set_effect_pixel(x, y + 1, kSnowColour);
    set_effect_pixel(x1, y + 1, kSnowShadeColour);
  }
}

void CharacterRenderer::draw_leaves(uint32_t now_ms) {
  const int ground = effect_ground();
  // The row below is taken modulo ground - 4, which must be positive.
  if (ground <= 4) return;
  // Six columns more than the sprite, as a leaf is drawn 1 to 3 columns left of c. It thus slides
  // in and out at the sides instead of popping.
  const uint32_t span = static_cast<uint32_t>(width_ + 6);
  const uint32_t speed = conditions_.props.wind_level > 1 ? 3 : 2;
  const uint32_t tick = now_ms / 100;
  uint32_t seed = 0x7FC19F87u;
  for (int k = 0; k < 8; ++k, seed -= 0x032E14FDu) {
    const uint32_t r = leaf_hash(seed);
    const int c = static_cast<int>((r % span + speed * tick) % span);
    const int row = static_cast<int>((r >> 12) % static_cast<uint32_t>(ground - 4)) + 12 +
                    2 * kWobble[(tick + 3u * k) % 8];
    const uint16_t colour = renderer_tables::kLeafColours[k % 3];
    // The shape changes every 200 ms, with neighbouring leaves in opposite phase.
    if ((k + now_ms / 200) % 2 == 1) {
      // Flat: a small diamond.
      set_effect_pixel(c - 2, row, colour);
      set_effect_pixel(c - 3, row + 1, colour);
      set_effect_pixel(c - 2, row + 1, colour);
      set_effect_pixel(c - 1, row + 1, colour);
      set_effect_pixel(c - 2, row + 2, colour);
    } else {
      // Tumbling: a short diagonal.
      set_effect_pixel(c - 1, row, colour);
      set_effect_pixel(c - 2, row + 1, colour);
      set_effect_pixel(c - 1, row + 1, colour);
      set_effect_pixel(c - 3, row + 2, colour);
    }
  }
}

uint32_t CharacterRenderer::next_thunder_random() { return xorshift32(thunder_.random); }

// Runs one flash at a time: wait, flash for kFlashMs, then plan the next. A flash whose time
// passed without a call is replanned and not shown late.
void CharacterRenderer::draw_thunder(uint32_t now_ms) {
  // The signed difference is negative before the flash and stays right when the clock wraps.
  const int32_t since_flash = static_cast<int32_t>(now_ms - thunder_.next_flash_ms);
  // One further ahead than the longest wait was planned over 2^31 ms ago.
  const bool stale = since_flash < 0 && due_reached(now_ms, thunder_.next_flash_ms,
                                                    kNextFlashMinMs + kNextFlashSpreadMs);
  if (since_flash > static_cast<int32_t>(kFlashMs) || stale) {
    const uint32_t x = next_thunder_random();
    const uint32_t z = next_thunder_random();
    const uint32_t y = next_thunder_random();
    // The next flash comes 6000 to 15000 ms from now.
    thunder_.next_flash_ms = now_ms + kNextFlashMinMs + x % kNextFlashSpreadMs;
    thunder_.bolt_column =
        z % 100 > 49 ? width_ - 12 + static_cast<int>(y % 7) : 3 + static_cast<int>(y % 9);
    thunder_.startled = false;
    return;
  }
  if (since_flash < 0) return;
  // Raises startle_pending once per flash, on the first call inside it, even if that call falls in
  // the dark gap. Planning the next flash re-arms it.
  if (!thunder_.startled) {
    thunder_.startle_pending = true;
    thunder_.startled = true;
  }
  // Two bursts, 0 to 89 ms and 150 to 239 ms, with darkness between and after them.
  if (!(since_flash < 90 || (since_flash >= 150 && since_flash < 240))) return;
  const int ground = effect_ground();
  for (int y = 0; y < ground && y < height_; ++y) {
    for (int x = 0; x < width_; ++x) blend_pixel(x, y, kFlashColour, kFlashAlpha);
  }
  int column = thunder_.bolt_column;
  for (int row = kBoltTop; row <= kBoltBottom; ++row) {
    // Turns at rows 23, 29, 35, 41 and 47, by +2, -2, +2, -2 and +2 columns, which gives the
    // zigzag.
    if (row % 6 == 5) column += 4 * ((row / 6) % 2) - 2;
    set_effect_pixel(column, row, kBoltColour);
    set_effect_pixel(column + 1, row, kBoltColour);
  }
}

}  // namespace vormelind

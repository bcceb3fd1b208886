// Effects drawn in code on top of the art: the alpha-mode finish (outline,
// edge softening, appear dissolve, glints), confetti and fireworks.
#include <algorithm>
#include <cstring>

#include "character/drawing/character_renderer.h"
#include "character/drawing/renderer_tables.h"
#include "character/drawing/sprite_codec.h"

namespace vormelind {
namespace {

using renderer_tables::effect_hash;
using renderer_tables::kDither;
using renderer_tables::kWobble;

// Draws procedural effects on the finished picture. finish_alpha runs the alpha-mode steps in a
// fixed order, each working on the colour and alpha planes the previous one left. Confetti and
// fireworks keep no state per particle: positions are computed afresh from the time since the
// start, with hashes or tables supplying the variety, so a skipped frame does no harm. Coordinates
// from the tables are on a 64 x 96 grid and are scaled to the sprite size.
constexpr int kSoftEdge = 6;
constexpr int kRimRun = 8;  // pixels tested as one word
static_assert(kRimRun == sizeof(uint64_t));
// Stands for eight opaque pixels only as long as kAlphaOpaque is 255.
constexpr uint64_t kAllOpaque = ~uint64_t{0};

// Copies through memcpy because a run may start at any address. Byte order does not matter, as the
// word is only tested for all ones or, after OR-ing, for zero.
uint64_t load_run(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// All kRimRun pixels opaque already, or no rim source beside any of them.
bool quiet_run(const uint8_t* alpha, const uint8_t* source, int stride) {
  if (load_run(alpha) == kAllOpaque) return true;
  return (load_run(source - 1) | load_run(source + 1) | load_run(source - stride) |
          load_run(source + stride)) == 0;
}

constexpr int kConfettiPieces = 22;
constexpr uint32_t kConfettiSeed = 77;
constexpr uint32_t kConfettiSeedStep = 0x85EBCA77u;
constexpr int kRiseMs = 450;
constexpr int kBurstEndMs = 1750;
constexpr int kFullRadius = 112;
constexpr int kInnerRingProduct = 6400;

}  // namespace

// The outline comes first so that softening and dissolving can thin it along with the body. Glints
// come last and so stay whole while the figure is still appearing.
void CharacterRenderer::finish_alpha(const AnimPose& pose) {
  if (finish_.outline) draw_outline();
  soften_edges(pose);
  if (finish_.appear_level < kFullyShown) dissolve();
  if (finish_.glint_size > 0) draw_glints();
}

// A dark rim around bright opaque pixels; the rim itself is not bright, so it
// stays one pixel wide. Runs of kRimRun pixels with no source beside them, or
// nothing to draw on, are passed over in one test each.
void CharacterRenderer::draw_outline() {
  // If the outline colour itself counts as bright, a drawn rim pixel becomes a source and the rim
  // spreads to pixels visited later, to the right and below.
  const uint8_t rim_is_source = is_bright(backdrop_.outline_colour) ? 1 : 0;
  // The rim source plane has a spare cell at both ends of a row, so looking left or right of an
  // edge pixel stays within the plane.
  const int stride = width_ + 2;
  for (int y = 0; y < height_; ++y) {
    uint16_t* colour = &picture_.colour[pixel_at(0, y)];
    uint8_t* alpha = &picture_.alpha[pixel_at(0, y)];
    uint8_t* source = &picture_.rim_source[rim_at(0, y)];
    for (int x = 0; x < width_;) {
      // Skipping is exact: with no source beside any pixel of the run nothing would be drawn, so
      // no new source could arise inside it either.
      if (x + kRimRun <= width_ && quiet_run(alpha + x, source + x, stride)) {
        x += kRimRun;
        continue;
      }
      // In order, as a rim drawn here may be a source for the next pixel.
      for (const int end = std::min(x + kRimRun, width_); x < end; ++x) {
        if (alpha[x] == kAlphaOpaque) continue;
        const int beside = source[x - 1] | source[x + 1] | source[x - stride] | source[x + stride];
        if (beside == 0) continue;
        colour[x] = backdrop_.outline_colour;
        alpha[x] = kAlphaOpaque;
        source[x] = rim_is_source;
      }
    }
  }
}

// Only the top rows and the side columns lie within the soft edge.
void CharacterRenderer::soften_edges(const AnimPose& pose) {
  // Near its home position the figure has just its body pixels softened; further away other opaque
  // pixels fade at the edge as well.
  const bool far = pose.x < -8 || pose.x > 8 || pose.y < -24;
  const auto soften = [&](int x, int y) {
    // Distance to the nearest of the top, left and right edges. The bottom is left out, so the
    // lower edge stays hard between the sides.
    const int d = std::min({y, x, width_ - 1 - x});
    const int p = pixel_at(x, y);
    if (picture_.alpha[p] != kAlphaOpaque || (!far && picture_.kind[p] != kKindBody)) return;
    // The limit rises with the distance, so fewer pixels are cleared further in: d = 0 gives 0, d
    // = 3 gives 16 * 3 / 6 = 8, and d = 5 gives 13.
    if (kDither[y % 4][x % 4] >= 16 * d / kSoftEdge) {
      picture_.colour[p] = 0;
      picture_.alpha[p] = 0;
    }
  };
  for (int y = 0; y < height_; ++y) {
    if (y < kSoftEdge) {
      for (int x = 0; x < width_; ++x) soften(x, y);
      continue;
    }
    const int left_end = std::min(kSoftEdge, width_);
    for (int x = 0; x < left_end; ++x) soften(x, y);
    // Starting no earlier than left_end keeps the two side strips from overlapping in a narrow
    // sprite: with width 8 the left strip is 0 to 5 and the right one 6 to 7.
    for (int x = std::max(width_ - kSoftEdge, left_end); x < width_; ++x) soften(x, y);
  }
}

// The head shows first and the hem last.
void CharacterRenderer::dissolve() {
  const int top = height_ * 30 / 96;
  const int span = height_ * 54 / 96;
  for (int y = 0; y < height_; ++y) {
    int delay = 24;
    if (y < top) {
      delay = 0;
    } else if (y - top < span) {
      delay = (y - top) * 24 / span;
    }
    // At appear_level 4 the threshold is 20 for the head, 8 where the delay is 12 and -4 at the
    // hem.
    const int threshold = 5 * finish_.appear_level - delay;
    for (int x = 0; x < width_; ++x) {
      if (kDither[y % 4][x % 4] < threshold) continue;
      picture_.colour[pixel_at(x, y)] = 0;
      picture_.alpha[pixel_at(x, y)] = 0;
    }
  }
}

void CharacterRenderer::draw_glints() {
  const CharacterTraits* t = traits();
  if (t == nullptr) return;
  const uint16_t accent = rgb565_from_rgb888(def_->theme.accent);
  const int count = std::min(finish_.glint_count, 3);
  for (int k = 0; k < count; ++k) {
    // Odd glints are one size smaller, so at size 1 the second one is left out.
    const int size = finish_.glint_size - (k % 2);
    if (size <= 0) continue;
    const int cx = renderer_tables::kGlintPoints[k].x * width_ / 64;
    const int cy = renderer_tables::kGlintPoints[k].y * height_ / 96;
    if (size == 1) {
      set_effect_pixel(cx, cy, accent);
      continue;
    }
    // Size 2 gives a small cross. Larger sizes give the first glint arms of 3 pixels and the
    // others arms of 2.
    const int arm = size == 2 ? 1 : (k == 0 ? 3 : 2);
    for (int n = 1; n <= arm; ++n) {
      set_effect_pixel(cx - n, cy, accent);
      set_effect_pixel(cx + n, cy, accent);
      set_effect_pixel(cx, cy - n, accent);
      set_effect_pixel(cx, cy + n, accent);
    }
    set_effect_pixel(cx, cy, t->dot_colour);
  }
}

void CharacterRenderer::draw_confetti(uint32_t now_ms) {
  // Unsigned subtraction stays right when the millisecond clock wraps between start and now.
  const uint32_t elapsed = now_ms - confetti_.start_ms;
  // The width test protects the modulo by width_ - 4 below.
  if (elapsed >= kConfettiMs || width_ <= 4) return;
  const int e = static_cast<int>(elapsed);
  const int ground = effect_ground();
  for (int i = 0; i < kConfettiPieces; ++i) {
    const uint32_t r = effect_hash(kConfettiSeed + static_cast<uint32_t>(i) * kConfettiSeedStep);
    // Each piece falls 18 to 33 rows a second from a start up to 39 rows higher. At 2000 ms, speed
    // 20 and offset 10, y is 40 - 10 = 30 and the piece covers rows 26 and 27.
    const int y = e * static_cast<int>(((r >> 8) & 15) + 18) / 1000 - static_cast<int>((r >> 13) % 40);
    if (y - 4 < 0 || y - 4 >= ground) continue;
    const int x = kWobble[(e / 120 + i) % 8] + 2 + static_cast<int>(r % (width_ - 4));
    const uint16_t colour = renderer_tables::kConfettiColours[i % 5];
    // Switching between 2 and 3 columns every 150 ms makes the piece seem to flutter.
    const int columns = (e / 150 + i) % 2 == 1 ? 3 : 2;
    for (int dx = 0; dx < columns; ++dx) {
      set_effect_pixel(x + dx, y - 4, colour);
      set_effect_pixel(x + dx, y - 3, colour);
    }
  }
}

void CharacterRenderer::draw_fireworks(uint32_t now_ms) {
  const uint32_t elapsed = now_ms - fireworks_.start_ms;
  if (elapsed >= kFireworksMs) {
    fireworks_.on = false;
    return;
  }
  // Set around the rockets alone. draw_one_placement also reads this mask, so it must be back at 0
  // before other drawing goes on.
  effect_mask_ = 1;
  for (int k = 0; k < static_cast<int>(renderer_tables::kRockets.size()); ++k) {
    draw_rocket(k, elapsed);
  }
  effect_mask_ = 0;
}

// Shows one rocket at a moment of its own clock: it climbs for kRiseMs, then bursts until
// kBurstEndMs. Outside that time nothing is drawn, so rockets can start at different times.
void CharacterRenderer::draw_rocket(int index, uint32_t elapsed_ms) {
  const renderer_tables::Rocket& rocket = renderer_tables::kRockets[index];
  const int t = static_cast<int>(elapsed_ms) - rocket.start_ms;
  if (t < 0 || t >= kBurstEndMs) return;
  const int u = rocket.x * width_ / 64;
  const int v = rocket.y * height_ / 96;
  const int ground = effect_ground();
  const uint16_t a = rocket.colour_a;
  const uint16_t head = alpha_mode_ ? rocket.colour_a : rocket.colour_b;
  if (t < kRiseMs) {
    // A straight climb from the ground to v: with ground 80 and v 20, t = 225 gives 80 - 225 * 60
    // / 450 = 50.
    const int q = ground - t * (ground - v) / kRiseMs;
    set_effect_pixel(u, q, head);
    set_effect_pixel(u, q + 1, a);
    if (t % 120 < 80) set_effect_pixel(u, q + 2, a);
    return;
  }
  const int w = t - kRiseMs;
  int radius = kFullRadius;
  bool inner_ring = true;
  int sink = 0;
  if (w < 500) {
    const int p = w * 256 / 500;
    // Quick at first, then slowing: at w = 250, p is 128, (384 * 128) >> 8 is 192, and the radius
    // is 192 * 112 / 256 = 84 of the full 112.
    const int product = (((512 - p) * p) >> 8) * kFullRadius;
    radius = product >> 8;
    // 6400 is a radius of 25 in this scale, the first at which the inner ring, 24 smaller, has a
    // positive radius.
    inner_ring = product >= kInnerRingProduct;
  } else if (w >= 601) {
    // The sparks sag by one row per 220 ms, reaching 3 rows by the end of the burst.
    sink = (t - 1050) / 220;
  }
  for (int k = 0; k < static_cast<int>(renderer_tables::kSparkDirections.size()); ++k) {
    const renderer_tables::Direction d = renderer_tables::kSparkDirections[k];
    const int sx = u + radius * d.dx / 256;
    const int sy = v + radius * d.dy / 256 + sink;
    if (w <= 900) {
      if (sy < ground) set_effect_pixel(sx, sy, w < 250 ? head : a);
      const int inner_y = v + (radius - 24) * d.dy / 256 + sink;
      if (w < 700 && inner_ring && inner_y < ground) {
        set_effect_pixel(u + (radius - 24) * d.dx / 256, inner_y, a);
      }
    } else if ((w / 90 + k) % 3 != 0 && sy < ground) {
      set_effect_pixel(sx, sy, a);
    }
  }
  if (w < 160) {
    set_effect_pixel(u, v, head);
    set_effect_pixel(u - 1, v, head);
    set_effect_pixel(u + 1, v, head);
    set_effect_pixel(u, v - 1, head);
    set_effect_pixel(u, v + 1, head);
  }
}

}  // namespace vormelind

// The character window's passes over its pixels on each present: a body
// with a soft rim and a faint ground shadow on a transparent window, drawn
// 3 px to the side of where it was on every call, as it floats, below a
// speech bubble that stays.
// Arg 0: a small changed area (48 x 72), 1: a large one (150 x 160).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "desktop/window/window_pixels.h"

namespace {

using namespace tavik;

constexpr int32_t kWidth = 450;
constexpr int32_t kHeight = 719;
constexpr int32_t kStepPixels = 3;
constexpr int32_t kLeft = 150;  // off the block grid, as the body mostly is
constexpr int32_t kTop = 300;
constexpr double kRimPixels = 3.0;
constexpr uint32_t kShadowAlpha = 40;
constexpr uint32_t kMaskAlpha = 1;  // the input mask under a compositing manager
constexpr ui::Area kBubble{25, 20, 424, 129};
constexpr int32_t kBubbleCornerPixels = 16;

struct Size {
  int32_t width;
  int32_t height;
};
constexpr Size kSizes[] = {{48 - kStepPixels, 72}, {150 - kStepPixels, 160}};

uint32_t body_alpha(double dx, double dy, double radius) {
  const double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * radius;
  if (inside <= 0) return 0;
  return inside >= kRimPixels ? 255 : static_cast<uint32_t>(inside / kRimPixels * 255);
}

void paint_bubble(std::vector<uint32_t>& pixels) {
  for (int32_t y = kBubble.y1; y <= kBubble.y2; ++y) {
    for (int32_t x = kBubble.x1; x <= kBubble.x2; ++x) {
      const int32_t dx =
          std::max({kBubble.x1 + kBubbleCornerPixels - x, x - kBubble.x2 + kBubbleCornerPixels, 0});
      const int32_t dy =
          std::max({kBubble.y1 + kBubbleCornerPixels - y, y - kBubble.y2 + kBubbleCornerPixels, 0});
      if (dx * dx + dy * dy > kBubbleCornerPixels * kBubbleCornerPixels) continue;
      pixels[static_cast<size_t>(y) * kWidth + x] = 0xFFE9EDFF;
    }
  }
}

// The body fills the box's upper part, its shadow the lower; its colours
// move with it, so every row it covers changes.
void paint(std::vector<uint32_t>& pixels, int32_t left, const Size& size) {
  std::fill(pixels.begin(), pixels.end(), 0);
  paint_bubble(pixels);
  const int32_t body_h = size.height * 6 / 7;
  const double rx = size.width / 2.0;
  const double ry = body_h / 2.0;
  for (int32_t y = 0; y < size.height; ++y) {
    for (int32_t x = 0; x < size.width; ++x) {
      const double dx = (x + 0.5 - rx) / rx;
      uint32_t alpha = 0;
      if (y < body_h) {
        alpha = body_alpha(dx, (y + 0.5 - ry) / ry, std::min(rx, ry));
      } else {
        const double sy = (y - body_h + 0.5) / (size.height - body_h) * 2 - 1;
        alpha = dx * dx + sy * sy < 1 ? kShadowAlpha : 0;
      }
      const uint32_t colour =
          (static_cast<uint32_t>(x) * 0x050301u + static_cast<uint32_t>(y) * 0x020507u) & 0xFFFFFF;
      pixels[static_cast<size_t>(kTop + y) * kWidth + left + x] = (alpha << 24) | colour;
    }
  }
}

struct Scene {
  explicit Scene(const benchmark::State& state) : size(kSizes[state.range(0)]) {
    for (int32_t i = 0; i < 2; ++i) {
      frames[i].resize(static_cast<size_t>(kWidth) * kHeight);
      paint(frames[i], kLeft + i * kStepPixels, size);
    }
    area = ui::Area::from_size(kLeft, kTop, size.width + kStepPixels, size.height);
    blocks.resize(kWidth, kHeight);
    mask.resize(kWidth, kHeight);
    mask.update(frames[0].data(), 0, kHeight - 1);
    blocks.update(frames[0].data(), area);
    track_shape(frames[0].data(), inside.data(), kWidth, area, kMaskAlpha);
  }
  // The frame of the next present, never the one before.
  const uint32_t* next() { return frames[turn++ & 1].data(); }

  Size size;
  std::array<std::vector<uint32_t>, 2> frames;
  ui::Area area;
  ChangedBlocks blocks;
  AlphaMask mask{kMaskAlpha};
  std::vector<uint8_t> inside = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight);
  std::vector<uint32_t> band = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight);
  uint32_t turn = 1;
};

void BM_ChangedBlocks(benchmark::State& state) {
  Scene scene(state);
  for (auto _ : state) benchmark::DoNotOptimize(scene.blocks.update(scene.next(), scene.area));
}
BENCHMARK(BM_ChangedBlocks)->Arg(0)->Arg(1);

void BM_TrackShape(benchmark::State& state) {
  Scene scene(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        track_shape(scene.next(), scene.inside.data(), kWidth, scene.area, kMaskAlpha));
  }
}
BENCHMARK(BM_TrackShape)->Arg(0)->Arg(1);

void BM_MaskUpdate(benchmark::State& state) {
  Scene scene(state);
  for (auto _ : state) benchmark::DoNotOptimize(scene.mask.update(scene.next(), scene.area));
}
BENCHMARK(BM_MaskUpdate)->Arg(0)->Arg(1);

// The rectangles alone, right after the change that makes them asked for.
void BM_MaskRects(benchmark::State& state) {
  Scene scene(state);
  for (auto _ : state) {
    scene.mask.update(scene.next(), scene.area);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(scene.mask.rects().size());
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_MaskRects)->Arg(0)->Arg(1)->UseManualTime();

// Without a compositing manager: what the window's cut leaves of an area.
void BM_ShapeBounds(benchmark::State& state) {
  Scene scene(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(shape_bounds(scene.next(), kWidth, scene.area, kShapeAlpha));
  }
}
BENCHMARK(BM_ShapeBounds)->Arg(0)->Arg(1);

// Arg 1 of the pair: opaque (no compositing manager) or premultiplied.
void BM_ShownArea(benchmark::State& state) {
  Scene scene(state);
  const bool opaque = state.range(1) != 0;
  for (auto _ : state) {
    shown_area(scene.next(), kWidth, scene.area, opaque, scene.band.data(), scene.area.width());
    benchmark::DoNotOptimize(scene.band.data());
  }
}
BENCHMARK(BM_ShownArea)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// One present under a compositing manager as the window makes it: the
// changed blocks, their shape, the input mask if it changed, the pixels.
void BM_Present(benchmark::State& state) {
  Scene scene(state);
  for (auto _ : state) {
    const uint32_t* pixels = scene.next();
    bool mask_changed = false;
    const std::vector<MaskRect>& parts = scene.blocks.update(pixels, scene.area);
    for (const MaskRect& part : parts) {
      const ui::Area where = to_area(part);
      const RowSpan rows =
          track_shape(pixels, scene.inside.data(), kWidth, where, scene.mask.min_alpha());
      if (rows.empty()) continue;
      mask_changed |= scene.mask.update(pixels, ui::Area{where.x1, rows.y1, where.x2, rows.y2});
    }
    if (mask_changed) benchmark::DoNotOptimize(scene.mask.rects().size());
    for (const MaskRect& part : parts) {
      const ui::Area where = to_area(part);
      shown_area(pixels, kWidth, where, false, scene.band.data(), where.width());
    }
    benchmark::DoNotOptimize(scene.band.data());
  }
}
BENCHMARK(BM_Present)->Arg(0)->Arg(1);

}  // namespace

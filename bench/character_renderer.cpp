// One picture of the built-in character in alpha mode, as the view asks for
// it on every tick that changes the pose, and the changed rectangles after it.
#include <benchmark/benchmark.h>

#include <vector>

#include "character/drawing/character_renderer.h"
#include "character/ghost/ghost_character.h"

namespace {

using namespace vormelind;

// The built-in character cycling through frames and squash, one picture per step.
struct Pictures {
  explicit Pictures(uint32_t worn) {
    r.bind(&kGhostCharacter);
    r.set_alpha_mode(true);
    r.set_worn(worn);
  }
  // Draws the next picture; returns how many rectangles changed.
  int next() {
    now += 40;
    pose.frame = static_cast<uint16_t>((now / 40) % 4);
    pose.squash = static_cast<int32_t>((now / 200) % 5) - 2;
    r.render(pose, 0, now);
    return r.dirty_rects(rects, CharacterRenderer::kMaxDirtyRects);
  }

  CharacterRenderer r;
  AnimPose pose{};
  uint32_t now = 0;
  DirtyRect rects[CharacterRenderer::kMaxDirtyRects];
};

void BM_RenderPose(benchmark::State& state) {
  Pictures p(state.range(0) != 0 ? 0x85u : 0u);  // bow, glasses, halo
  for (auto _ : state) benchmark::DoNotOptimize(p.next());
}
BENCHMARK(BM_RenderPose)->Arg(0)->Arg(1);

// The same pictures copied on, as the view does, into a canvas at pixel scale 3.
void BM_RenderPoseAndCopy(benchmark::State& state) {
  constexpr int kScale = 3;
  Pictures p(0);
  const int stride = p.r.width() * kScale;
  std::vector<uint16_t> colour(static_cast<std::size_t>(stride) * p.r.height() * kScale);
  std::vector<uint8_t> alpha(colour.size());
  for (auto _ : state) {
    const int n = p.next();
    for (int i = 0; i < n; ++i) {
      p.r.blit_scaled_alpha(p.rects[i], kScale, colour.data(), alpha.data(), stride);
    }
    benchmark::DoNotOptimize(colour.data());
  }
}
BENCHMARK(BM_RenderPoseAndCopy);

void BM_DirtyRectsUnchanged(benchmark::State& state) {
  CharacterRenderer r;
  r.bind(&kGhostCharacter);
  r.set_alpha_mode(true);
  DirtyRect rects[CharacterRenderer::kMaxDirtyRects];
  r.render_pose(0, 0, 0, 0, 0);
  r.dirty_rects(rects, CharacterRenderer::kMaxDirtyRects);
  r.render_pose(0, 0, 0, 0, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.dirty_rects(rects, CharacterRenderer::kMaxDirtyRects));
  }
}
BENCHMARK(BM_DirtyRectsUnchanged);

}  // namespace

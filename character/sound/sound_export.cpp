/*
 * Renders a clip to samples without an audio device and measures the peak of such samples.
 */
#include "character/sound/sound_export.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "character/sound/sound_engine.h"

namespace vormelind {
namespace {

constexpr uint32_t kFrameSamples = 256;
constexpr double kSilenceDbfs = -120.0;

}  // namespace

RenderedSound render_clip(const SoundClip& clip, uint8_t volume) {
  SoundEngine engine;
  engine.configure({true, volume, true, true, true});
  // With volume 0 the configured volume is 0 too, so nothing is queued and the result is empty.
  engine.play_clip_at(clip, volume);

  RenderedSound out;
  int16_t frame[kFrameSamples];
  // Whole frames only: 625 of them make exactly 160000 samples.
  while (engine.busy() && out.samples.size() + kFrameSamples <= kMaxRenderedSamples) {
    engine.render(frame, kFrameSamples);
    out.samples.insert(out.samples.end(), frame, frame + kFrameSamples);
  }
  while (!out.samples.empty() && out.samples.back() == 0) out.samples.pop_back();
  out.clipped = engine.clipped();
  return out;
}

double peak_dbfs(const std::vector<int16_t>& samples) {
  int peak = 0;
  // Widened first, as the magnitude of -32768 does not fit 16 bits.
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  if (peak == 0) return kSilenceDbfs;
  return 20.0 * std::log10(peak / 32768.0);
}

}  // namespace vormelind

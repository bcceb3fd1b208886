// Cost of listening to PC music: one second of 44.1 kHz stereo floats
// resampled to 16 kHz mono and fed to the beat detector, which runs all day
// while music plays. The time per iteration is the cost per second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/hearing/beat_detector.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kPacketFrames = 441;  // 10 ms packets, as a capture delivers them

std::vector<float> music_second() {
  std::vector<float> frames(2 * kRate);
  uint32_t rng = 99;
  for (uint32_t f = 0; f < kRate; ++f) {
    rng = rng * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(rng >> 8) / (1 << 24) - 0.5) * 0.1;
    const double t = static_cast<double>(f % (kRate / 2)) / kRate;
    const double kick = 0.6 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 60.0 * t);
    frames[2 * f] = static_cast<float>(noise + kick);
    frames[2 * f + 1] = static_cast<float>(noise - kick * 0.5);
  }
  return frames;
}

void BM_ListenOneSecond(benchmark::State& state) {
  const std::vector<float> second = music_second();
  vormelind::BeatDetector detector;
  vormelind::MonoResampler resampler(kRate);
  std::vector<int16_t> mono(kPacketFrames);
  for (auto _ : state) {
    for (uint32_t at = 0; at < kRate; at += kPacketFrames) {
      uint32_t count = 0;
      resampler.feed(second.data() + 2 * at, kPacketFrames, 2, false, mono.data(), count);
      detector.feed(mono.data(), count, false);
    }
    benchmark::DoNotOptimize(detector.locked());
  }
  state.counters["locked"] = detector.locked() ? 1 : 0;
}

BENCHMARK(BM_ListenOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

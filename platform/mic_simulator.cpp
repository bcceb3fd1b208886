/*
 * Computes artificial room sounds one sample at a time over a floor of low noise. set_kind
 * restarts the sample count, seeds the generator and, for Talk, lays out the syllables; next_frame
 * then draws one random value per sample and lets sample_at shape it. The same kind and seed
 * therefore give the same sound again.
 */
#include "platform/mic_simulator.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

using vormelind::MicSignal;

constexpr uint32_t kEventStart = 16000;  // one second in
constexpr float kRate = 16000.0f;
constexpr float kBaseNoise = 45.081455f;       // about -62 dBFS RMS
// Uniform noise between -1 and 1 has an RMS of 1/sqrt(3), so this factor makes its RMS equal the
// level it is multiplied by. kBaseNoise already contains it: 26.03 x 1.732 = 45.08.
constexpr float kUniformToRms = 1.732f;
constexpr float kBangLevel = 13045.176f;       // -8 dBFS
constexpr uint32_t kBangSamples = 960;         // 60 ms
constexpr float kKnockLevel = 5193.378f;       // -16 dBFS
constexpr float kKnockOmega = 1130.9734f;      // 2 pi x 180 Hz
constexpr uint32_t kKnockStarts[] = {16000, 20320, 24800};
constexpr uint32_t kKnockSamples = 720;
constexpr float kToneLevel = 653.8075f;        // -34 dBFS
constexpr float kThumpLevel = 8230.949f;       // -12 dBFS
constexpr uint32_t kMusicRamp = 32000;
constexpr uint32_t kBeatSamples = 8000;        // a beat every 0.5 s
constexpr uint32_t kThumpSamples = 1600;
constexpr float kLoudLevel = 6538.0757f;       // -14 dBFS
constexpr uint32_t kLoudSamples = 32000;

float clamp16(float v) { return std::clamp(v, -32768.0f, 32767.0f); }

}  // namespace

void MicSimulator::set_kind(MicSignal kind, uint32_t seed) {
  kind_ = kind;
  frame_count_ = 0;
  // An xorshift generator never leaves state 0, so seed 0 becomes 1.
  rng_ = seed != 0 ? seed : 1;
  if (kind != MicSignal::Talk) return;
  uint32_t position = kEventStart;
  for (Syllable& s : syllables_) {
    s.start = position;
    // Steps of 16 samples are 1 ms. A syllable lasts 120 to 299 ms, and the next starts 40 to 299
    // ms after its end, so they never overlap; levels run from -32 to -20 dB.
    const uint32_t extra = (xorshift32(rng_) % 180) * 16;
    s.length = 1920 + extra;
    s.level = static_cast<float>(static_cast<int>(xorshift32(rng_) % 13) - 32);
    position = s.start + 2560 + extra + (xorshift32(rng_) % 260) * 16;
  }
}

bool MicSimulator::next_frame(MicFrame& frame) {
  if (kind_ == MicSignal::Off) return false;
  frame.speaker_active = false;
  for (uint32_t k = 0; k < kMicFrameSamples; ++k) {
    const uint32_t t = frame_count_ * kMicFrameSamples + k;
    const float r = static_cast<float>(xorshift32(rng_) % 20001) / 10000.0f - 1.0f;
    const float base = r * kBaseNoise;
    frame.samples[k] = static_cast<int16_t>(sample_at(t, r, base));
  }
  ++frame_count_;
  return true;
}

float MicSimulator::sample_at(uint32_t t, float r, float base) const {
  // Before the event d wraps to a huge value, so no event branch fires.
  const uint32_t d = t - kEventStart;
  switch (kind_) {
    case MicSignal::Bang:
      if (d >= kBangSamples) return base;
      return clamp16(base + r * kUniformToRms * kBangLevel * std::exp(-static_cast<float>(d) / 400.0f));
    case MicSignal::Knock: {
      float v = base;
      for (uint32_t s : kKnockStarts) {
        if (t < s || t >= s + kKnockSamples) continue;
        const float since = static_cast<float>(t - s);
        const float g = std::exp(-since / 192.0f);
        if (g > 0.0f) v += (std::sin(since * kKnockOmega / kRate) * 0.7f + r * 0.7f) * g * kKnockLevel;
      }
      return clamp16(v);
    }
    case MicSignal::Music: {
      // Needed because the tones have no end: the wrapped d would count as past the ramp and play
      // them at full level.
      if (t < kEventStart) return base;
      const float ramp = d < kMusicRamp ? static_cast<float>(d) / kMusicRamp : 1.0f;
      const float seconds = static_cast<float>(t) / kRate;
      float v = base + (std::sin(seconds * 1382.3008f) + std::sin(seconds * 2073.4512f)) *
                           kToneLevel * ramp;
      const uint32_t b = d % kBeatSamples;
      if (b < kThumpSamples) {
        const float g = std::exp(-static_cast<float>(b) / 640.0f);
        if (g > 0.0f) {
          v += ramp * g * kThumpLevel * 1.4f *
               (r * 0.3f + std::sin(static_cast<float>(b) * 565.4867f / kRate));
        }
      }
      return clamp16(v);
    }
    case MicSignal::Talk:
      return talk_at(t, r, base);
    case MicSignal::Loud:
      // Needs no clamp: the peak is about 1.732 x 6538 + 45 = 11369.
      return d < kLoudSamples ? base + r * kUniformToRms * kLoudLevel : base;
    default:
      return base;
  }
}

float MicSimulator::talk_at(uint32_t t, float r, float base) const {
  float v = base;
  for (const Syllable& s : syllables_) {
    if (t < s.start || t >= s.start + s.length) continue;
    const float since = static_cast<float>(t - s.start);
    const float f = since / static_cast<float>(s.length);
    // f also grows with since, so the pitch climbs twice as fast as the factor suggests, from 180
    // Hz to nearly 340 Hz.
    const float voice = std::sin((f * 80.0f + 180.0f) * 6.2831855f * since / kRate);
    // The half sine over f brings each syllable in and out from silence, without a click. A level
    // of -20 dB gives 3276.8 before the other factors.
    v += 32768.0f * std::pow(10.0f, s.level / 20.0f) * std::sin(f * 3.14159f) * 1.2f *
         (0.4f * r + voice);
  }
  return clamp16(v);
}

}  // namespace sim

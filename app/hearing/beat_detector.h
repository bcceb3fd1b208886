#pragma once

#include <array>
#include <cstdint>

namespace vormelind {

// Finds the tempo and beat phase of 16 kHz mono audio: three band energies
// per 10 ms step give an onset strength, and every 500 ms the last 6 s of
// onsets are autocorrelated. Five agreeing estimates lock a tempo; the lock
// follows slow drift, jumps after four disagreeing estimates and drops
// after 9 s without sound or 15 s without a confirmed estimate. Samples
// marked as the character's own sound count as empty steps. Pure logic, no
// allocation; one caller at a time.
class BeatDetector {
 public:
  static constexpr int kStepSamples = 160;
  static constexpr uint32_t kStepMs = 10;
  static constexpr int kHistory = 600;
  static constexpr uint32_t kEstimateEvery = 50;
  static constexpr float kResetPeriod = 50.0f;

  void feed(const int16_t* samples, uint32_t count, bool own_sound);
  // Zero samples for the time the source delivered none.
  void feed_silence(uint32_t ms);
  void reset() { *this = BeatDetector(); }
  // Milliseconds since the latest beat of the locked tempo.
  double ms_since_beat() const;

  bool locked() const { return locked_; }
  float period() const { return period_; }  // steps
  double phase() const { return phase_; }
  uint32_t steps() const { return steps_; }
  uint32_t last_update_step() const { return last_update_step_; }

 private:
  // Step offsets within the history of n entries of the comb of beats of
  // the period that collects the most onset strength: the strongest of all,
  // and the strongest near a given offset; far_leads when the strongest
  // also leads the near one beat for beat.
  struct PhaseFound {
    double best;
    double near;
    bool far_leads;
  };

  void step(bool own_sound);
  void estimate_tempo();
  PhaseFound find_phase(const float* h, int n, float period, double around = 0.0) const;
  void follow_phase(const PhaseFound& found);

  float lp1_ = 0.0f;
  float lp2_ = 0.0f;
  float fast_ = 0.0f;
  float band_low_ = 0.0f;
  float band_mid_ = 0.0f;
  float band_high_ = 0.0f;
  int32_t block_fill_ = 0;
  float level_ = 0.0f;
  std::array<float, 3> band_ref_{};
  std::array<float, kHistory> flux_{};
  std::array<bool, kHistory> voiced_{};
  uint32_t steps_ = 0;
  bool locked_ = false;
  int32_t agree_ = 0;
  uint32_t last_candidate_step_ = 0;
  uint32_t last_update_step_ = 0;
  uint32_t last_voiced_step_ = 0;
  float period_ = kResetPeriod;
  double phase_ = 0.0;
  int32_t far_estimates_ = 0;  // in a row, each best near the one before
  double far_best_ = 0.0;      // the latest far estimate's best, a step number
};

// Mixes interleaved float frames of any rate of at least 16 kHz down to
// 16 kHz mono by averaging the first two channels and then every frame that
// falls into one output sample (at 44100 Hz most outputs average three
// frames, every fourth or fifth two).
class MonoResampler {
 public:
  static constexpr uint32_t kOutputRate = 16000;
  static constexpr int kLoudSample = 20;

  explicit MonoResampler(uint32_t sample_rate)
      : ratio_(static_cast<double>(sample_rate) / kOutputRate) {}

  // Appends to out (room for frames / ratio + 1 samples); a silent packet
  // gives zeros. True when an output sample is louder than +-20.
  bool feed(const float* frames, uint32_t frame_count, uint32_t channels, bool silent, int16_t* out,
            uint32_t& out_count);
  double ratio() const { return ratio_; }

 private:
  double ratio_;
  double position_ = 0.0;
  double sum_ = 0.0;
  uint32_t count_ = 0;
};

}  // namespace vormelind

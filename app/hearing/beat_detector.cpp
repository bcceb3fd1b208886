#include "app/hearing/beat_detector.h"

#include <algorithm>
#include <cmath>

namespace vormelind {

namespace {

constexpr float kSlowPole = 0.057f;
constexpr float kFastPole = 0.54f;
constexpr float kLevelRise = 0.02f;
constexpr float kLevelFall = 0.002f;
constexpr float kMinReference = 0.000002f;
constexpr float kVoicedEnergy = 0.0000001f;
constexpr std::array<float, 3> kBandFloor{0.003f, 0.003f, 0.001f};
constexpr std::array<float, 3> kBandWeight{1.0f, 0.45f, 0.45f};
constexpr float kMaxFlux = 1.5f;
constexpr uint32_t kMinHistory = 350;
constexpr uint32_t kSilentStepsToDrop = 900;
constexpr uint32_t kUnconfirmedStepsToDrop = 1500;
constexpr uint32_t kCandidateGapSteps = 100;
constexpr int kMinLag = 31;
constexpr int kMaxLagTable = 400;
constexpr int kFirstCandidate = 33;
constexpr int kLastCandidate = 100;
constexpr double kPreferredLag = 54.0;
constexpr float kMinStrength = 0.25f;
constexpr float kMinLockedStrength = 0.18f;
constexpr float kSameTempo = 0.04f;
constexpr int kAgreeToLock = 5;
constexpr int kDisagreeToJump = 3;
constexpr int kPhaseWindow = 400;
constexpr double kNearPhase = 0.3;  // of the period: a move, not a jump
constexpr double kPhasePull = 0.4;
// A locked beat jumps only when the same far comb wins this many estimates
// in a row. Music at twice the locked tempo has two trains of beats as
// strong as each other, whose lead swaps back and forth: a jump at each
// swap would make the dance limp. A train that is really stronger wins
// every time, so the beat still goes to it. Successive estimates share
// most of their history, so a lead that chance gives one of two equal
// trains lasts a few estimates: three were too few at 170-190 bpm.
constexpr int kFarEstimatesToJump = 4;
// A far comb counts only when its onsets beat the near comb's by this
// share, summed over the beats both combs have: a comb that starts early in
// the history has one beat more than one that starts late, and two equal
// trains differ by about a percent.
constexpr double kFarLead = 1.015;
// Steps either side of a beat whose onset strength counts as its onset:
// the whole onset, however it falls across the steps.
constexpr int kOnsetReach = 2;

double wrap(double value, double period) {
  double r = std::fmod(value, period);
  if (r < 0) r += period;
  return r;
}

// From b to a, the shorter way round the period's circle.
double apart(double a, double b, double period) {
  const double d = wrap(a - b, period);
  return d > period / 2.0 ? d - period : d;
}

}  // namespace

void BeatDetector::feed(const int16_t* samples, uint32_t count, bool own_sound) {
  for (uint32_t i = 0; i < count; ++i) {
    const float x = samples[i] / 32768.0f;
    lp1_ += kSlowPole * (x - lp1_);
    lp2_ += kSlowPole * (lp1_ - lp2_);
    fast_ += kFastPole * (x - fast_);
    band_low_ += lp2_ * lp2_;
    band_mid_ += (fast_ - lp1_) * (fast_ - lp1_);
    band_high_ += (x - fast_) * (x - fast_);
    if (block_fill_ == kStepSamples - 1) {
      step(own_sound);
    } else {
      ++block_fill_;
    }
  }
}

void BeatDetector::feed_silence(uint32_t ms) {
  static const std::array<int16_t, kStepSamples> kZeros{};
  for (uint32_t i = 0; i < ms / kStepMs; ++i) feed(kZeros.data(), kStepSamples, false);
}

void BeatDetector::step(bool own_sound) {
  const float e = (band_low_ + band_mid_ + band_high_) / kStepSamples;
  level_ += (e - level_) * (e > level_ ? kLevelRise : kLevelFall);
  const float reference = std::max(level_, kMinReference);
  std::array<float*, 3> bands{&band_low_, &band_mid_, &band_high_};
  float flux = 0.0f;
  for (size_t i = 0; i < bands.size(); ++i) {
    const float v = std::log10(*bands[i] / kStepSamples / reference + kBandFloor[i]);
    const float d = v - band_ref_[i];
    if (d > 0) {
      flux += std::min(d, kMaxFlux) * kBandWeight[i];
      band_ref_[i] += 0.6f * d;
    } else {
      band_ref_[i] += 0.35f * d;
    }
    *bands[i] = 0.0f;
  }

  block_fill_ = 0;
  const size_t slot = steps_ % kHistory;
  ++steps_;
  if (own_sound) {
    flux_[slot] = 0.0f;
    voiced_[slot] = false;
  } else {
    flux_[slot] = flux;
    voiced_[slot] = e > kVoicedEnergy;
    if (voiced_[slot]) last_voiced_step_ = steps_;
  }

  if (steps_ % kEstimateEvery == 0) estimate_tempo();
  if (locked_ && (steps_ - last_voiced_step_ > kSilentStepsToDrop ||
                  steps_ - last_update_step_ > kUnconfirmedStepsToDrop)) {
    locked_ = false;
    agree_ = 0;
  }
}

void BeatDetector::estimate_tempo() {
  if (steps_ < kMinHistory) return;
  const int n = steps_ < static_cast<uint32_t>(kHistory) ? static_cast<int>(steps_) : kHistory;
  const uint32_t first = steps_ - static_cast<uint32_t>(n);
  std::array<float, kHistory> h;
  int voiced = 0;
  for (int i = 0; i < n; ++i) {
    const size_t slot = (first + static_cast<uint32_t>(i)) % kHistory;
    h[i] = flux_[slot];
    voiced += voiced_[slot] ? 1 : 0;
  }
  if (voiced < n * 6 / 10) return;

  float m = 0.0f;
  for (int i = 0; i < n; ++i) m += h[i];
  m /= static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    m += (h[i] - m) * 0.02f;
    h[i] = std::max(h[i] - m, -0.1f);
  }
  float before = h[0];
  for (int i = 1; i < n - 1; ++i) {
    const float current = h[i];
    h[i] = 0.5f * current + 0.25f * (before + h[i + 1]);
    before = current;
  }
  double energy = 0.0;
  for (int i = 0; i < n; ++i) energy += static_cast<double>(h[i]) * h[i];
  if (energy < 0.001) return;

  const int lags = 2 * n / 3;
  std::array<float, kMaxLagTable> r{};
  for (int k = kMinLag; k < lags; ++k) {
    double sum = 0.0;
    for (int i = k; i < n; ++i) sum += static_cast<double>(h[i]) * h[i - k];
    r[k] = static_cast<float>(sum / energy * n / (n - k));
  }
  auto peak_near = [&](int centre) {
    float best = -1.0f;
    for (int k = centre - 1; k <= centre + 1; ++k) {
      if (k >= kMinLag && k < lags) best = std::max(best, r[k]);
    }
    return best;
  };

  int winner = 0;
  double best_weighted = -1e30;
  float strength = 0.0f;
  for (int l = kFirstCandidate; l <= kLastCandidate; ++l) {
    const float a = peak_near(2 * l);
    const float b = 4 * l < lags ? peak_near(4 * l) : peak_near(3 * l);
    const float score = 0.4f * r[l] + 0.35f * a + 0.25f * b;
    const double bias = std::log(l / kPreferredLag);
    const double weighted = score * std::exp(-0.9 * bias * bias);
    if (weighted > best_weighted) {
      best_weighted = weighted;
      winner = l;
      strength = score;
    }
  }

  // A multiple of the winner is measured more precisely.
  int multiple = 1;
  int reach = 1;
  if (lags > 4 * winner + 3) {
    multiple = 4;
    reach = 3;
  } else if (lags > 2 * winner + 3) {
    multiple = 2;
    reach = 2;
  }
  const int centre = multiple * winner;
  int j = centre;
  for (int k = centre - reach; k <= centre + reach; ++k) {
    if (k > kMinLag && k + 1 < lags && r[k] > r[j]) j = k;
  }
  double refined = j;
  if (j - 1 >= kMinLag && j + 1 < lags) {
    const double c = r[j - 1] - 2.0 * r[j] + r[j + 1];
    if (c < -0.000001) refined = j + 0.5 * (r[j - 1] - r[j + 1]) / c;
  }
  const float candidate = static_cast<float>(refined / multiple);
  const float q = std::fabs(candidate / period_ - 1.0f);

  if (!locked_) {
    if (strength < kMinStrength) {
      if (steps_ - last_candidate_step_ > kCandidateGapSteps) agree_ = 0;
      return;
    }
    agree_ = (q < kSameTempo || agree_ == 0) ? agree_ + 1 : 1;
    last_candidate_step_ = steps_;
    period_ = candidate;
    phase_ = first + find_phase(h.data(), n, period_).best;
    last_update_step_ = steps_;
    far_estimates_ = 0;
    if (agree_ >= kAgreeToLock) {
      locked_ = true;
      agree_ = 0;
    }
    return;
  }
  if (strength < kMinLockedStrength) return;
  if (q < kSameTempo) {
    agree_ = 0;
    period_ += 0.3f * (candidate - period_);
    const PhaseFound found = find_phase(h.data(), n, period_, phase_ - first);
    follow_phase({first + found.best, first + found.near, found.far_leads});
    last_update_step_ = steps_;
    return;
  }
  if (strength < kMinStrength) return;
  if (++agree_ > kDisagreeToJump) {
    agree_ = 0;
    period_ = candidate;
    phase_ = first + find_phase(h.data(), n, period_).best;
    far_estimates_ = 0;
    last_update_step_ = steps_;
  }
}

// found holds step numbers; near is the best within kNearPhase of the phase.
void BeatDetector::follow_phase(const PhaseFound& found) {
  const double d = apart(found.best, phase_, period_);
  if (std::fabs(d) <= kNearPhase * period_ || !found.far_leads) {
    far_estimates_ = 0;
    phase_ += kPhasePull * apart(found.near, phase_, period_);
    return;
  }
  const bool same_far = far_estimates_ > 0 &&
                        std::fabs(apart(found.best, far_best_, period_)) <= kNearPhase * period_;
  far_estimates_ = same_far ? far_estimates_ + 1 : 1;
  far_best_ = found.best;
  if (far_estimates_ >= kFarEstimatesToJump) {
    far_estimates_ = 0;
    phase_ += d;
    return;
  }
  phase_ += kPhasePull * apart(found.near, phase_, period_);
}

// Half-step offsets, combs over the last 4 s of the history; around is a
// history offset.
BeatDetector::PhaseFound BeatDetector::find_phase(const float* h, int n, float period,
                                                  double around) const {
  const int g = std::max(0, n - kPhaseWindow);
  const double last = n - 1;
  const double centre = wrap(around - g, period);
  double best_sum = -1e30;
  double near_sum = -1e30;
  PhaseFound found{0.0, 0.0, false};
  for (double o = 0.0; o < period; o += 0.5) {
    double sum = 0.0;
    for (double pos = g + o; pos < last; pos += period) {
      const int i = static_cast<int>(pos);
      const double f = pos - i;
      sum += h[i] * (1.0 - f) + h[i + 1] * f;
    }
    if (sum > best_sum) {
      best_sum = sum;
      found.best = g + o;
    }
    if (std::fabs(apart(o, centre, period)) <= kNearPhase * period && sum > near_sum) {
      near_sum = sum;
      found.near = g + o;
    }
  }
  auto beats = [&](double from) {
    int count = 0;
    for (double pos = from; pos < last; pos += period) ++count;
    return count;
  };
  auto onsets = [&](double from, int count) {
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
      const int at = static_cast<int>(std::lround(from + k * period));
      const int to = std::min(n - 1, at + kOnsetReach);
      for (int i = std::max(0, at - kOnsetReach); i <= to; ++i) sum += h[i];
    }
    return sum;
  };
  const int both = std::min(beats(found.best), beats(found.near));
  found.far_leads = onsets(found.best, both) > kFarLead * onsets(found.near, both);
  return found;
}

double BeatDetector::ms_since_beat() const {
  const double t = steps_ + static_cast<double>(block_fill_) / kStepSamples - phase_;
  return wrap(t, period_) * kStepMs;
}

bool MonoResampler::feed(const float* frames, uint32_t frame_count, uint32_t channels, bool silent,
                         int16_t* out, uint32_t& out_count) {
  bool loud = false;
  for (uint32_t f = 0; f < frame_count; ++f) {
    double value = 0.0;
    if (!silent && channels > 0) {
      const float* frame = frames + static_cast<size_t>(f) * channels;
      value = channels >= 2 ? (frame[0] + frame[1]) / 2.0 : frame[0];
    }
    sum_ += value;
    ++count_;
    position_ += 1.0;
    if (position_ < ratio_) continue;
    position_ -= ratio_;
    const double scaled = std::clamp(sum_ / count_ * 32767.0, -32767.0, 32767.0);
    const int16_t sample = static_cast<int16_t>(scaled);
    out[out_count++] = sample;
    if (sample > kLoudSample || sample < -kLoudSample) loud = true;
    sum_ = 0.0;
    count_ = 0;
  }
  return loud;
}

}  // namespace vormelind

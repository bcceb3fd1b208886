/*
 * Turns the notes of one clip into samples: load stores the clip and prepares its first note, then
 * repeated render calls add sound to the caller's buffer until the last note ends. For a sounding
 * note, render multiplies volume, envelope level and oscillator value, then passes the product
 * through a smoothing filter. position_ and length_ count samples within the current note.
 * start_note resets them but leaves phase_ running, so a note picks up the waveform where the
 * previous one left it.
 */
#include "character/sound/synth_voice.h"

#include <cmath>

namespace vormelind {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSmoothing = 0.6f;

bool is_rest(const Note& note) { return note.start_hz == 0 || note.volume == 0; }

// A duty of 0 means the waveform's default: a quarter for Pulse, half for the others.
float duty_fraction(const Note& note) {
  if (note.duty != 0) return note.duty / 100.0f;
  return note.waveform == Waveform::Pulse ? 0.25f : 0.5f;
}

// Levels per unit of amplitude: crush 1, 2 and 3 give 32, 16 and 8, and 4 or more stays at 4. The
// cap also keeps the shift count from going negative.
float crush_step(uint8_t crush) {
  return crush >= 4 ? 4.0f : static_cast<float>(1u << (6 - crush));
}

}  // namespace

void SynthVoice::load(const SoundClip& clip) {
  clip_ = clip;
  note_index_ = 0;
  playing_ = clip_.count > 0;
  smoothed_ = 0.0f;
  if (playing_) start_note();
}

void SynthVoice::start_note() {
  const Note& note = clip_.notes[note_index_];
  position_ = 0;
  length_ = uint32_t{note.duration_ms} * kSamplesPerMs;
  frequency_ = note.start_hz;
  glide_multiplier_ = 1.0f;
  glide_increment_ = 0.0f;
  crush_hold_ = 0;
  const bool glides = note.start_hz != 0 && length_ > 1 && note.end_hz != 0 &&
                      note.end_hz != note.start_hz;
  if (!glides) return;
  // The first sample plays start_hz itself, so the glide has one step fewer than the note has
  // samples: 10 ms is 160 samples and 159 steps.
  const float steps = static_cast<float>(length_ - 1);
  if (note.exp_glide != 0) {
    glide_multiplier_ =
        std::pow(static_cast<float>(note.end_hz) / static_cast<float>(note.start_hz), 1.0f / steps);
  } else {
    glide_increment_ = (static_cast<float>(note.end_hz) - static_cast<float>(note.start_hz)) / steps;
  }
}

float SynthVoice::envelope(const Note& note) const {
  const uint32_t n = length_;
  const uint32_t p = position_;
  uint32_t attack = uint32_t{note.attack_ms} * kSamplesPerMs;
  uint32_t release = uint32_t{note.release_ms} * kSamplesPerMs;
  // When the two ramps don't fit, each gets a third of the note: with 160 samples, an attack of
  // 128 and a release of 80 both become 53.
  if (attack + release > n) attack = release = n / 3;

  float level = 1.0f;
  const uint32_t decay = uint32_t{note.decay_ms} * kSamplesPerMs;
  if (p < attack) {
    level = static_cast<float>(p) / static_cast<float>(attack);
  } else if (decay != 0) {
    const float sustain = note.sustain / 255.0f;
    level = p < attack + decay
                ? 1.0f - static_cast<float>(p - attack) * (1.0f - sustain) / static_cast<float>(decay)
                : sustain;
  }
  // Dividing by release + 1 lets the last sample end just above zero: a release of 3 scales by
  // 3/4, 2/4 and 1/4.
  if (release != 0 && p + release >= n) {
    level *= static_cast<float>(n - p) / static_cast<float>(release + 1);
  }
  return level;
}

float SynthVoice::oscillator_value(const Note& note) {
  if (crush_hold_ > 0) {
    --crush_hold_;
    return crush_value_;
  }
  float value = 0.0f;
  switch (note.waveform) {
    case Waveform::Triangle:
      value = std::fabs(phase_ - 0.5f) * 4.0f - 1.0f;
      break;
    case Waveform::Square:
    case Waveform::Pulse:
      value = phase_ < duty_fraction(note) ? 1.0f : -1.0f;
      break;
    case Waveform::Sine:
      value = std::sin(kTwoPi * phase_);
      break;
    default:
      value = noise_value_;
      break;
  }
  // The rounded value is repeated for the next crush samples, so crush 3 yields a new value every
  // fourth sample, in steps of 1/8. The phase keeps advancing meanwhile, so the pitch is
  // unchanged.
  if (note.crush != 0) {
    const float q = crush_step(note.crush);
    value = std::round(value * q) / q;
    crush_value_ = value;
    crush_hold_ = note.crush;
  }
  return value;
}

// Every wrap of the oscillator steps the noise register, so noise follows
// the note's pitch.
void SynthVoice::advance_phase(float hz) {
  phase_ += hz / static_cast<float>(kSampleRate);
  while (phase_ >= 1.0f) {
    phase_ -= 1.0f;
    const uint16_t r = noise_register_;
    const uint16_t bit = (r ^ (r >> 1)) & 1u;
    noise_register_ = static_cast<uint16_t>((r >> 1) | (bit << 14));
    noise_value_ = (noise_register_ & 1u) ? 1.0f : -1.0f;
  }
}

uint32_t SynthVoice::render(float* out, uint32_t n, float gain) {
  uint32_t produced = 0;
  while (playing_ && produced < n) {
    // Checked before a sample is made, so notes of zero length are passed over. A clip ending
    // exactly at n stays playing until the next call, which then returns 0.
    if (position_ >= length_) {
      if (++note_index_ >= clip_.count) {
        playing_ = false;
        break;
      }
      start_note();
      continue;
    }
    const Note& note = clip_.notes[note_index_];
    float raw = 0.0f;
    if (!is_rest(note)) {
      const float level = envelope(note);
      float hz = frequency_;
      if (note.vibrato_rate != 0 && note.vibrato_depth != 0) {
        const float v = std::sin(kTwoPi * vibrato_phase_);
        vibrato_phase_ += (note.vibrato_rate / 10.0f) / static_cast<float>(kSampleRate);
        while (vibrato_phase_ >= 1.0f) vibrato_phase_ -= 1.0f;
        // Vibrato bends only this sample's pitch and leaves frequency_ to the glide. Rate is in
        // tenths of a hertz and depth in percent: 50 and 3 swing the pitch by 3% five times a
        // second.
        hz = frequency_ * (1.0f + note.vibrato_depth / 100.0f * v);
      }
      const float value = oscillator_value(note);
      advance_phase(hz);
      raw = (note.volume / 255.0f) * level * value;
      frequency_ = frequency_ * glide_multiplier_ + glide_increment_;
    }
    // Rests pass through here with raw 0, so the previous note fades out over a few samples
    // instead of stopping with a click.
    smoothed_ += (raw - smoothed_) * kSmoothing;
    out[produced++] += smoothed_ * gain;
    ++position_;
  }
  return produced;
}

}  // namespace vormelind

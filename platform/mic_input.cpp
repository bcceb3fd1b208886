/*
 * Gathers microphone sound from the capture callback, a loaded WAV recording or the simulator into
 * frames of one size and pushes them into one ring, which read_frame empties. The callback fills a
 * pending frame, while pump turns elapsed samples into whole frames and carries the remainder
 * over. While the simulator is on, it shuts out the other two.
 */
#include "platform/mic_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sim {
namespace {

constexpr uint64_t kSpeechLeadIn = 6400;  // 0.4 s of low noise before the speech
constexpr size_t kWavMinBytes = 44;

// 7919 leaves 8 when divided by 9, so the value falls by one each step: positions 0, 1, 2, 3 give
// -4, 4, 3, 2.
int16_t low_noise(uint64_t position) {
  // A sawtooth of period 9 between -4 and 4.
  return static_cast<int16_t>(static_cast<int>((position * 7919u) % 9u) - 4);
}

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The offsets count from the chunk's start, 8 bytes before its content; the last read ends at byte
// 24, so the content must hold at least 16 bytes.
bool is_16k_mono_pcm(const uint8_t* fmt) {
  return le16(fmt + 8) == 1 && le16(fmt + 10) == 1 && le32(fmt + 12) == 16000 &&
         le16(fmt + 22) == 16;
}

}  // namespace

MicInput::MicInput() { ring_.init(kMicRingFrames); }

void MicInput::set_enabled(bool on, AudioBackend& backend) {
  enabled_.exchange(on);
  if (capture_device_ != 0) {
    backend.pause(capture_device_, !on);
    if (on) return;
  }
  if (!on) ring_.reset();
}

void MicInput::push(MicFrame& frame) {
  vormelind::AudioSource* source = source_.load();
  // Set here for every producer, replacing what the simulator wrote: the flag tells whether the
  // speaker was busy when the frame was pushed.
  frame.speaker_active = source != nullptr && source->busy();
  std::lock_guard lock(mutex_);
  ring_.push(frame);
}

void MicInput::on_samples(const uint8_t* buffer, int length) {
  if (!enabled_.load() || simulator_on_.load()) return;
  const int count = length / 2;
  for (int i = 0; i < count; ++i) {
    // pending_ keeps an unfinished frame between callbacks, so buffers need not match the frame
    // size.
    pending_.samples[pending_count_++] = static_cast<int16_t>(le16(buffer + 2 * i));
    if (pending_count_ < kMicFrameSamples) continue;
    push(pending_);
    pending_count_ = 0;
  }
}

void MicInput::pump(uint32_t samples) {
  if (pump_speech(samples)) return;
  // Rearms the recording, so that after the microphone was off it plays again from its lead-in.
  if (!enabled_.load()) speech_started_ = false;
  if (simulator_on_.load() && enabled_.load()) {
    pump_simulator(samples);
    return;
  }
  simulator_owed_ = 0;
}

bool MicInput::pump_speech(uint32_t samples) {
  if (speech_samples_.empty() || !enabled_.load() || simulator_on_.load()) return false;
  if (!speech_started_) {
    speech_started_ = true;
    speech_position_ = 0;
    speech_owed_ = samples;
  } else {
    speech_owed_ += samples;
  }
  const uint64_t speech_end = kSpeechLeadIn + speech_samples_.size();
  // Whole frames only: with frames of 256 samples, 600 owed give two frames and leave 88 for the
  // next pump. After the recording ends, low noise goes on.
  while (speech_owed_ > kMicFrameSamples - 1) {
    speech_owed_ -= kMicFrameSamples;
    MicFrame frame;
    for (uint32_t k = 0; k < kMicFrameSamples; ++k) {
      const uint64_t p = speech_position_ + k;
      const bool speaking = p >= kSpeechLeadIn && p < speech_end;
      frame.samples[k] = speaking ? speech_samples_[p - kSpeechLeadIn] : low_noise(p);
    }
    speech_position_ += kMicFrameSamples;
    push(frame);
  }
  return true;
}

void MicInput::pump_simulator(uint32_t samples) {
  simulator_owed_ += samples;
  while (simulator_owed_ > kMicFrameSamples - 1) {
    simulator_owed_ -= kMicFrameSamples;
    MicFrame frame;
    if (!simulator_.next_frame(frame)) return;
    push(frame);
  }
}

void MicInput::set_signal(vormelind::MicSignal kind, uint32_t seed) {
  simulator_.set_kind(kind, seed);
  simulator_owed_ = 0;
  simulator_on_.exchange(kind != vormelind::MicSignal::Off);
}

bool MicInput::read_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < kWavMinBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  bool format_ok = false;
  size_t at = 12;
  for (;;) {
    // at never passes the end, because the step below is checked first, so this subtraction cannot
    // wrap.
    if (bytes.size() - at < 8) return false;
    const uint8_t* chunk = bytes.data() + at;
    const uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format_ok) return false;
      const size_t available = bytes.size() - at - 8;
      // A data size larger than the file is cut to the bytes present.
      const size_t count = std::min<size_t>(size, available) / 2;
      speech_samples_.resize(count);
      for (size_t i = 0; i < count; ++i) {
        speech_samples_[i] = static_cast<int16_t>(le16(chunk + 8 + 2 * i));
      }
      std::printf("--say: %.2f s of speech for the microphone\n", count / 16000.0);
      return count > 0;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && bytes.size() - at - 8 >= 16) {
      format_ok = is_16k_mono_pcm(chunk);
    }
    // Odd sizes carry a pad byte; the sum wraps in 32 bits as in the file.
    const uint32_t padded = (size + 1u) & ~1u;
    if (bytes.size() - at - 8 < padded) return false;
    at += 8 + size_t{padded};
  }
}

}  // namespace sim

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/audio_source.h"
#include "core/sound_words.h"
#include "platform/audio_backend.h"
#include "platform/frame_ring.h"
#include "platform/mic_simulator.h"

namespace sim {

inline constexpr uint64_t kMicRingFrames = 32;  // 512 ms

// The microphone half of the audio service: frames from a capture device,
// a loaded speech recording or the simulator cross to the main thread in
// one ring. Producers push under the microphone mutex; only the main
// thread pops.
class MicInput {
 public:
  MicInput();

  void set_source(vormelind::AudioSource* source) { source_.store(source); }
  void set_capture_device(uint32_t device) { capture_device_ = device; }
  uint32_t capture_device() const { return capture_device_; }

  void set_enabled(bool on, AudioBackend& backend);
  bool enabled() const { return enabled_.load(); }
  bool read_frame(MicFrame& out) { return ring_.pop(out); }
  // Body of the capture callback (capture thread).
  void on_samples(const uint8_t* buffer, int length);
  // The main thread's share of the elapsed samples: speech or simulator.
  void pump(uint32_t samples);

  void set_signal(vormelind::MicSignal kind, uint32_t seed);
  vormelind::MicSignal signal() const { return simulator_.kind(); }
  bool read_wav(const std::string& path);

  const FrameRing& ring() const { return ring_; }
  size_t speech_sample_count() const { return speech_samples_.size(); }

 private:
  void push(MicFrame& frame);
  bool pump_speech(uint32_t samples);
  void pump_simulator(uint32_t samples);

  FrameRing ring_;
  std::mutex mutex_;
  std::atomic<vormelind::AudioSource*> source_{nullptr};
  uint32_t capture_device_ = 0;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> simulator_on_{false};
  MicFrame pending_;
  uint32_t pending_count_ = 0;
  std::vector<int16_t> speech_samples_;
  bool speech_started_ = false;
  uint32_t speech_owed_ = 0;
  uint64_t speech_position_ = 0;
  uint32_t simulator_owed_ = 0;
  MicSimulator simulator_;
};

}  // namespace sim

#pragma once

#include <cstdint>
#include <mutex>

#include "character/sound/sound_clip.h"
#include "character/sound/synth_voice.h"
#include "core/audio_source.h"
#include "core/sound_words.h"

namespace vormelind {

// The engine's copy of the user's sound settings, five bytes in this order.
struct AudioConfig {
  bool sound_on = true;
  uint8_t volume = 60;  // percent
  bool babble = true;
  bool night_mute = true;
  bool focus_quiet = true;
};

struct AudioSettings {
  // (min(volume, 100) / 100) squared.
  static float gain(const AudioConfig& config);
};

// 0 babble, 1 ordinary, 2 important, 3 timer and explicit test sounds.
inline constexpr uint8_t kPriorityBabble = 0;
inline constexpr uint8_t kPriorityTimer = 3;

uint8_t sound_class(SoundId id);
uint8_t sound_priority(SoundId id);

// The character's mixer: up to three waiting clips by priority and one
// voice that plays the head of the queue. Every public call takes the
// engine's mutex; render runs on the audio thread or the main thread.
class SoundEngine : public AudioSource {
 public:
  void configure(const AudioConfig& config);
  AudioConfig get_config() const;
  void set_context(bool night, bool focus);
  bool may_play(uint8_t priority) const;
  bool play(SoundId id, uint8_t priority);
  bool play_id(SoundId id) override;
  bool play_clip(const SoundClip& clip);
  // Bypasses the settings and quiet rules; volume 0 means the configured one.
  bool play_clip_at(const SoundClip& clip, uint8_t volume);
  void stop_all();
  bool busy() const override;
  bool render(int16_t* samples, uint32_t count) override;
  // Samples limited to the 16-bit range so far.
  uint32_t clipped() const;

 private:
  static constexpr uint32_t kQueueSlots = 3;
  static constexpr uint32_t kBlockSamples = 128;

  struct Slot {
    SoundClip clip;
    uint8_t priority = 0;
    float gain = 0.0f;
  };

  bool may_play_locked(uint8_t priority) const;
  bool enqueue(const SoundClip& clip, uint8_t priority, float gain);
  void start_fade();
  void remove_queued_babble();
  bool start_next();
  void render_block(float* block, uint32_t count);
  void convert(const float* block, int16_t* samples, uint32_t count);

  mutable std::mutex mutex_;
  AudioConfig config_;
  bool night_ = false;
  bool focus_ = false;
  SynthVoice voice_;
  bool playing_ = false;
  uint8_t current_priority_ = 0;
  float current_gain_ = 0.0f;
  Slot queue_[kQueueSlots];
  uint32_t queued_ = 0;
  uint32_t fade_left_ = 0;
  uint32_t clipped_ = 0;
};

// The single process-wide engine, created on first use.
SoundEngine& sound_engine();

}  // namespace vormelind

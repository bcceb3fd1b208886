/*
 * Plays queued clips one at a time through a single voice and turns them into 16-bit samples. The
 * play calls check the settings and put a clip with its priority and gain in the queue; render()
 * takes clips from its head. A clip that outranks the playing one starts a short fade, after which
 * the voice moves on. The private helpers expect the mutex to be held already, and since it is not
 * recursive they must not call the public methods.
 */
#include "character/sound/sound_engine.h"

#include <algorithm>
#include <cstring>

#include "character/sound/sound_recipe.h"

namespace vormelind {
namespace {

constexpr uint32_t kFadeSamples = 80;  // 5 ms
// One more than the fade's samples, so the factor runs from 80/81 down to 1/81.
constexpr float kFadeDivisor = 81.0f;
constexpr float kHeadroom = 0.85f;
constexpr float kFullScale = 32767.0f;

// Squares the level: 60 percent gives a gain of 0.36. Values above 100 count as 100.
float volume_gain(uint8_t volume) {
  const float level = static_cast<float>(std::min<uint8_t>(volume, 100)) / 100.0f;
  return level * level;
}

}  // namespace

float AudioSettings::gain(const AudioConfig& config) { return volume_gain(config.volume); }

uint8_t sound_class(SoundId id) {
  switch (id) {
    case SoundId::Alert:
    case SoundId::TimerDone:
    case SoundId::ClaudeWaiting:
    case SoundId::ListenStart:
    case SoundId::ListenEnd:
      return 2;
    default:
      return 1;
  }
}

uint8_t sound_priority(SoundId id) {
  if (id == SoundId::TimerDone) return kPriorityTimer;
  return sound_class(id) == 2 ? 2 : 1;
}

void SoundEngine::configure(const AudioConfig& config) {
  std::lock_guard lock(mutex_);
  config_ = config;
  // Switching sound off empties the queue and fades the playing clip; switching babble off only
  // removes waiting lines.
  if (!config_.sound_on || config_.volume == 0) {
    queued_ = 0;
    start_fade();
    return;
  }
  if (!config_.babble) remove_queued_babble();
}

AudioConfig SoundEngine::get_config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

// Affects later requests only; what plays or waits goes on.
void SoundEngine::set_context(bool night, bool focus) {
  std::lock_guard lock(mutex_);
  night_ = night;
  focus_ = focus;
}

bool SoundEngine::may_play(uint8_t priority) const {
  std::lock_guard lock(mutex_);
  return may_play_locked(priority);
}

// At night only timer priority passes, during focus priority 2 and up. Babble needs its own switch
// on and neither mute in force.
bool SoundEngine::may_play_locked(uint8_t priority) const {
  if (!config_.sound_on || config_.volume == 0) return false;
  const bool night_muted = night_ && config_.night_mute;
  const bool focus_muted = focus_ && config_.focus_quiet;
  if (priority == kPriorityBabble) return config_.babble && !night_muted && !focus_muted;
  if (night_muted) return priority == kPriorityTimer;
  return !(focus_muted && priority < 2);
}

bool SoundEngine::play(SoundId id, uint8_t priority) {
  SoundClip clip;
  // Built before the lock is taken, so the audio thread does not wait for it.
  if (!sound_recipe(id, clip)) return false;
  std::lock_guard lock(mutex_);
  if (!may_play_locked(priority)) return false;
  // The gain is fixed here; a later volume change does not reach clips already queued.
  return enqueue(clip, priority, AudioSettings::gain(config_));
}

bool SoundEngine::play_id(SoundId id) { return play(id, sound_priority(id)); }

bool SoundEngine::play_clip(const SoundClip& clip) {
  if (clip.count == 0) return false;
  std::lock_guard lock(mutex_);
  if (!may_play_locked(kPriorityBabble)) return false;
  // A new line replaces whatever babble waits or plays.
  remove_queued_babble();
  // enqueue() fades only for a higher priority, so babble replacing babble needs this.
  if (current_priority_ == kPriorityBabble) start_fade();
  return enqueue(clip, kPriorityBabble, AudioSettings::gain(config_));
}

bool SoundEngine::play_clip_at(const SoundClip& clip, uint8_t volume) {
  if (clip.count == 0) return false;
  std::lock_guard lock(mutex_);
  // Does not consult sound_on; a volume of 0 in both places still refuses the clip.
  const uint8_t level = volume != 0 ? volume : config_.volume;
  if (level == 0) return false;
  queued_ = 0;
  start_fade();
  return enqueue(clip, kPriorityTimer, volume_gain(level));
}

void SoundEngine::stop_all() {
  std::lock_guard lock(mutex_);
  queued_ = 0;
  start_fade();
}

bool SoundEngine::busy() const {
  std::lock_guard lock(mutex_);
  return playing_ || queued_ > 0;
}

uint32_t SoundEngine::clipped() const {
  std::lock_guard lock(mutex_);
  return clipped_;
}

void SoundEngine::start_fade() {
  // A running fade is not restarted, which would make the level jump back up.
  if (playing_ && fade_left_ == 0) fade_left_ = kFadeSamples;
}

// Closes the gaps in place, keeping the order of the other clips.
void SoundEngine::remove_queued_babble() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < queued_; ++i) {
    if (queue_[i].priority == kPriorityBabble) continue;
    if (kept != i) queue_[kept] = queue_[i];
    ++kept;
  }
  queued_ = kept;
}

bool SoundEngine::enqueue(const SoundClip& clip, uint8_t priority, float gain) {
  if (playing_ && current_priority_ < priority) start_fade();
  if (queued_ == kQueueSlots) {
    // The last slot holds the lowest priority, and of equals the latest.
    if (priority <= queue_[kQueueSlots - 1].priority) return false;
    --queued_;
  }
  // Goes behind clips of equal priority, so those play in the order they came. With 3, 2, 1
  // waiting, a new 2 pushes out the 1 and leaves 3, 2, 2.
  uint32_t at = 0;
  while (at < queued_ && queue_[at].priority >= priority) ++at;
  for (uint32_t i = queued_; i > at; --i) queue_[i] = queue_[i - 1];
  queue_[at].clip = clip;
  queue_[at].priority = priority;
  queue_[at].gain = gain;
  ++queued_;
  return true;
}

bool SoundEngine::start_next() {
  if (queued_ == 0) return false;
  voice_.load(queue_[0].clip);
  current_priority_ = queue_[0].priority;
  current_gain_ = queue_[0].gain;
  for (uint32_t i = 1; i < queued_; ++i) queue_[i - 1] = queue_[i];
  --queued_;
  playing_ = voice_.playing();
  return playing_;
}

bool SoundEngine::render(int16_t* samples, uint32_t count) {
  std::lock_guard lock(mutex_);
  // Silence is rendered whenever no device plays it, a second at a time
  // while the window is hidden: without a voice it is plain zeros.
  if (!playing_ && queued_ == 0) {
    std::memset(samples, 0, count * sizeof(int16_t));
    return false;
  }
  bool active = false;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(kBlockSamples, count - done);
    // Zeroed because the voice may fill only part of it; the remainder is silence.
    float block[kBlockSamples] = {};
    // Read before rendering, since a clip may end inside this block.
    const bool was_playing = playing_ || queued_ > 0;
    render_block(block, n);
    active = active || was_playing;
    convert(block, samples + done, n);
    done += n;
  }
  return active;
}

void SoundEngine::render_block(float* block, uint32_t count) {
  uint32_t at = 0;
  while (at < count) {
    if (!playing_ && !start_next()) return;
    if (fade_left_ == 0) {
      at += voice_.render(block + at, count - at, current_gain_);
      // The loop goes on with the next clip at the very next sample, without waiting for a new
      // block.
      if (!voice_.playing()) playing_ = false;
      continue;
    }
    // The fade keeps its length even when the clip ends inside it.
    const uint32_t left = fade_left_;
    const uint32_t span = std::min(left, count - at);
    const uint32_t made = voice_.render(block + at, span, current_gain_);
    for (uint32_t j = 0; j < made; ++j) {
      // left carries over between blocks: a fade with 50 samples done resumes at 30/81.
      block[at + j] *= static_cast<float>(left - j) / kFadeDivisor;
    }
    at += span;
    fade_left_ -= span;
    // Only now is the voice freed, and the next pass loads the head of the queue.
    if (fade_left_ == 0) {
      voice_.stop();
      playing_ = false;
    }
  }
}

void SoundEngine::convert(const float* block, int16_t* samples, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const float value = block[i] * kHeadroom * kFullScale;
    // Limited before the cast, because converting a float outside the 16-bit range is undefined.
    if (value > 32767.0f) {
      samples[i] = 32767;
      ++clipped_;
    } else if (value < -32768.0f) {
      samples[i] = -32768;
      ++clipped_;
    } else {
      samples[i] = static_cast<int16_t>(value);
    }
  }
}

SoundEngine& sound_engine() {
  // A local static is initialised once even if several threads get here together.
  static SoundEngine engine;
  return engine;
}

}  // namespace vormelind

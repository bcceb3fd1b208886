/*
 * Follows what plays to the default sink on the listener's own thread and turns it into a beat
 * snapshot. run() goes round in passes: it connects, follows the server's notices, then drains the
 * capture, reads the meter or sleeps until a notice. A loud meter reading confirmed on the next
 * pass opens the capture, whose packets go through the resampler into detector_, and publish()
 * copies the result to state_. mutex_ covers the detector, snapshot and times, wake_mutex_ the
 * wake-up, and no code here holds both at once.
 */
#include "desktop/pc_music/music_listen.h"

#include <pthread.h>

#include <chrono>
#include <utility>
#include <vector>

#include "character/sound/sound_engine.h"
#include "core/deadline.h"
#include "core/platform_services.h"
#include "desktop/pc_music/pulse_loopback.h"

namespace tavik {

// What the listener's thread keeps from one pass to the next.
struct MusicListen::Ears {
  PulseLoopback pulse;
  vormelind::MonoResampler resampler{vormelind::MonoResampler::kOutputRate};
  std::vector<int16_t> mono;
  uint32_t last_loud_ms = 0;
  uint32_t mute_until_ms = 0;
  uint32_t last_feed_ms = 0;
  bool heard = false;  // the last meter reading was loud, and not the character
  bool own = false;    // the last packet was taken for the character's own sound
};

// A packet of 480 frames at 48000 per second whose first frame is 30 ms old, drained at 10000,
// ended at 10000 + 10 - 30 = 9980. A rate of 0 would divide by zero and falls back to now.
double packet_end_ms(uint32_t now_ms, uint32_t frames, uint32_t rate, const std::optional<double>& age_ms) {
  if (!age_ms || rate == 0) return now_ms;
  return now_ms + frames * 1000.0 / rate - *age_ms;
}

MusicListen::~MusicListen() {
  // Set before the wake-up, since both ways of waiting test stopping_ under wake_mutex_ and would
  // otherwise go back to sleep.
  stopping_.store(true);
  signal_wake();
  if (thread_.joinable()) thread_.join();
}

void MusicListen::set_active(bool on) {
  if (active_.exchange(on) == on) return;
  if (on) {
    {
      std::lock_guard lock(mutex_);
      times_.active_ms = sim::millis();
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    signal_wake();
    return;
  }
  signal_wake();
  // active_ is false by now, so a publish() that gets the lock later leaves state_ alone, and one
  // that came earlier is wiped here.
  std::lock_guard lock(mutex_);
  state_ = MusicSnapshot{};
  detector_.reset();
}

MusicSnapshot MusicListen::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

ListenTimes MusicListen::times() const {
  std::lock_guard lock(mutex_);
  return times_;
}

void MusicListen::note_device(bool found) {
  if (has_device_.exchange(found) == found || !found) return;
  std::lock_guard lock(mutex_);
  times_.device_ms = sim::millis();
}

void MusicListen::note_capturing(bool on) {
  if (capturing_.exchange(on) == on) return;
  std::lock_guard lock(mutex_);
  (on ? times_.capture_started_ms : times_.capture_ended_ms) = sim::millis();
}

void MusicListen::note_meter(const std::string& device) {
  std::lock_guard lock(mutex_);
  if (device == times_.meter_device) return;
  times_.meter_device = device;
  if (!device.empty()) times_.meter_ms = sim::millis();
}

void MusicListen::note_first_loud() {
  std::lock_guard lock(mutex_);
  times_.meter_loud_ms = sim::millis();
}

void MusicListen::note_heard_locked(Ears& ears, bool own, uint32_t loud_before, uint32_t now_ms) {
  auto keep = [](std::vector<HeardStretch>& kept, HeardStretch stretch) {
    if (kept.size() == kStretchesKept) kept.erase(kept.begin());
    kept.push_back(stretch);
  };
  if (own && (!ears.own || times_.own_sound.empty())) keep(times_.own_sound, {now_ms, now_ms});
  if (own) times_.own_sound.back().to_ms = now_ms;
  ears.own = own;
  // Equality means this packet was loud and not the character's. With the last loud one at 5000
  // and this one at 6200, the 1200 ms gap exceeds 1000 and is kept as 5000 to 6200.
  if (ears.last_loud_ms == now_ms && now_ms - loud_before > kNoMusicNotedMs) {
    keep(times_.no_music, {loud_before, now_ms});
  }
}

void MusicListen::feed_pcm(const int16_t* samples, uint32_t count, bool own_sound) {
  test_feeding_.store(true);
  std::lock_guard lock(mutex_);
  feed_locked(samples, count, own_sound, sim::millis());
}

void MusicListen::signal_wake() {
  {
    std::lock_guard lock(wake_mutex_);
    // Stays set until a wait consumes it, so a signal sent while the thread is busy elsewhere
    // still cuts its next wait short.
    woken_ = true;
    if (waiting_ != nullptr) waiting_->wake();
  }
  wake_.notify_one();
}

void MusicListen::wait(uint32_t ms) {
  std::unique_lock lock(wake_mutex_);
  auto woken = [this] { return woken_ || stopping_.load(); };
  if (ms == 0) {
    wake_.wait(lock, woken);
  } else {
    wake_.wait_for(lock, std::chrono::milliseconds(ms), woken);
  }
  woken_ = false;
}

void MusicListen::feed_locked(const int16_t* samples, uint32_t count, bool own_sound,
                              double time_ms) {
  detector_.feed(samples, count, own_sound);
  publish(time_ms);
}

void MusicListen::feed_silence_locked(uint32_t ms, double time_ms) {
  detector_.feed_silence(ms);
  publish(time_ms);
}

void MusicListen::publish(double time_ms) {
  if (!active_.load()) return;
  const bool locked = detector_.locked();
  state_.music = locked;
  state_.beat = locked && detector_.steps() - detector_.last_update_step() <= kBeatFreshSteps;
  state_.period_ms = detector_.period() * vormelind::BeatDetector::kStepMs;
  // time_ms is the end of the sound just fed, so an end at 9980 with the beat 130 ms back gives
  // 9850.
  state_.last_beat_ms = time_ms - detector_.ms_since_beat();
}

void MusicListen::run() {
  pthread_setname_np(pthread_self(), "Musik");
  Ears ears;
  PulseLoopback& pulse = ears.pulse;
  while (!stopping_.load()) {
    if (!active_.load()) {
      pulse.release();
      note_meter("");
      note_capturing(false);
      ears.heard = false;
      wait(0);
      continue;
    }
    if (!pulse.connected() && !pulse.connect()) {
      note_device(false);
      note_meter("");
      note_capturing(false);
      wait(kNoDeviceRetryMs);
      continue;
    }
    if (!pulse.follow()) {
      pulse.release();
      note_meter("");
      continue;
    }
    note_device(pulse.has_output());
    note_meter(pulse.metering() ? pulse.monitor() : std::string());
    // Tested before metering(), as the meter stream can stay open, paused, during a capture.
    if (pulse.capturing()) {
      const bool still = capture_pass(ears);
      note_capturing(still);
      if (still) wait(kCaptureDrainMs);
    } else if (pulse.metering()) {
      meter_pass(ears);
    } else {
      // Nothing plays to the default sink: nothing can be music until the
      // server says that something does.
      note_capturing(false);
      ears.heard = false;
      wait_for_notice(pulse);
    }
  }
}

// One drain of the capture; false when it ended.
bool MusicListen::capture_pass(Ears& ears) {
  const bool ok = ears.pulse.drain_capture([&](const float* frames, uint32_t count, uint32_t channels,
                                               bool silent, const PulseLoopback::Age& age_ms) {
    const uint32_t now = sim::millis();
    // Room for the resampled packet plus two spare samples: a ratio of 3 turns 480 frames into 162
    // places.
    ears.mono.resize(static_cast<size_t>(count / ears.resampler.ratio()) + 2);
    uint32_t produced = 0;
    const bool loud = ears.resampler.feed(frames, count, channels, silent, ears.mono.data(), produced);
    const uint32_t loud_before = ears.last_loud_ms;
    bool own = false;
    if (vormelind::sound_engine().busy()) {
      // Renewed by each packet drained while the engine is busy, so the mute ends 350 ms after the
      // last such packet.
      ears.mute_until_ms = now + kOwnSoundMuteMs;
      own = true;
    } else {
      // A hold's end further ahead than a hold lasts is long past: no sound
      // of its own for 2^31 ms would otherwise mute the music for as long.
      own = !vormelind::due_reached(now, ears.mute_until_ms, kOwnSoundMuteMs);
      if (!own && loud) ears.last_loud_ms = now;
    }
    if (test_feeding_.load()) return;
    std::lock_guard lock(mutex_);
    times_.last_loud_ms = ears.last_loud_ms;
    if (keep_stretches_.load()) note_heard_locked(ears, own, loud_before, now);
    feed_locked(ears.mono.data(), produced, own, packet_end_ms(now, count, ears.pulse.rate(), age_ms));
    ears.last_feed_ms = now;
  });
  if (!ok) {
    ears.pulse.release();
    return false;
  }
  const uint32_t now = sim::millis();
  // No packet came for a while, so the gap is fed as silence to keep the detector's time running:
  // last fed at 5000 and now 5240 feeds 240 ms.
  if (!test_feeding_.load() && now - ears.last_feed_ms > kSilenceFeedAfterMs) {
    std::lock_guard lock(mutex_);
    feed_silence_locked(now - ears.last_feed_ms, now);
    ears.last_feed_ms = now;
  }
  if (now - ears.last_loud_ms > kQuietCaptureEndMs) ears.pulse.stop_capture();
  return ears.pulse.capturing();
}

// One meter reading; a loud one, heard again a moment later, starts the capture.
void MusicListen::meter_pass(Ears& ears) {
  PulseLoopback& pulse = ears.pulse;
  float peak = 0.0f;
  // Cleared on each reading, so two loud ones must come in a row.
  const bool was_heard = std::exchange(ears.heard, false);
  if (!pulse.read_peak(peak)) {
    pulse.release();
  } else if (peak > kPeakToCapture && !vormelind::sound_engine().busy() && !test_feeding_.load()) {
    // The end of the character's own sound may still be on its way out
    // of the speaker when the engine is done with it, the longer the busier
    // the machine: music is what is still there a moment later.
    if (!was_heard) {
      note_first_loud();
      ears.heard = true;
      wait(kOwnSoundMuteMs);
      return;
    }
    if (pulse.open_capture(kCaptureDrainMs)) {
      ears.resampler = vormelind::MonoResampler(pulse.rate());
      // Both clocks start now; left at an old value, the 20 s quiet limit could end the new
      // capture on its first pass.
      ears.last_loud_ms = ears.last_feed_ms = sim::millis();
      ears.own = false;
      std::lock_guard lock(mutex_);
      times_.last_loud_ms = ears.last_loud_ms;
    } else {
      pulse.release();
    }
  }
  note_capturing(pulse.capturing());
  if (!pulse.capturing()) wait(kMeterPollMs);
}

// libpulse's wait forgets a wake-up that came before it was prepared; one
// that comes after wakes it.
void MusicListen::wait_for_notice(PulseLoopback& pulse) {
  if (!pulse.begin_wait()) {
    pulse.release();
    return;
  }
  {
    std::lock_guard lock(wake_mutex_);
    // signal_wake() takes the same mutex, so a signal is either seen here or finds waiting_ set;
    // none falls between. In the first case the prepared loop is woken so that end_wait() returns
    // at once.
    if (woken_ || stopping_.load()) {
      pulse.wake();
    } else {
      waiting_ = &pulse;
    }
  }
  const bool ok = pulse.end_wait();
  {
    std::lock_guard lock(wake_mutex_);
    // Cleared before a release() can free the loop that signal_wake() would touch through it.
    waiting_ = nullptr;
    woken_ = false;
  }
  if (!ok) pulse.release();
}

}  // namespace tavik

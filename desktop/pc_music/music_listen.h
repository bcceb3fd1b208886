#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/hearing/beat_detector.h"

namespace tavik {

// What the main thread reads of the listener; all zero while it is off.
struct MusicSnapshot {
  bool music = false;        // the detector holds a tempo lock
  bool beat = false;         // and confirmed it within the last 4.5 s
  float period_ms = 0.0f;
  double last_beat_ms = 0.0;  // on the millis() clock
};

// The beat follower's decision at now_ms. Beats are named by their time
// on the detector's grid (last_beat_ms + k x period_ms), not by a count
// from last_beat_ms, which moves on by one beat at every beat. A step is
// due for the latest beat at or before now + 45 ms when it lies far enough
// past the beat last danced (more than half a beat past the next one to
// dance), when now is early in it (less than 0.35 of the dance interval
// late) and not too soon after the last step. Fast music (a period below
// 380 ms) is danced on every second beat; a period below 200 ms is never
// danced. wait_ms aims at 45 ms before the next beat to dance (after this
// step, when one is due), so that the loop wakes on it whether or not the
// listener has published that beat yet.
struct DanceStep {
  bool due = false;
  uint32_t beat_ms = 0;      // the named beat's time, millis() clock
  uint32_t interval_ms = 0;  // the dance interval, the sway's length
  uint32_t wait_ms = 0;      // 0: no beat to wait for
};
DanceStep next_dance_step(const MusicSnapshot& s, uint32_t now_ms, uint32_t last_danced_beat_ms,
                          uint32_t last_dance_ms);

class PulseLoopback;

// A captured packet's end on the millis() clock, so that the beats are
// timed from when the sound played, not from when the listener drained it:
// now, plus the packet's length, less the age of its first frame; now when
// its age is not known.
double packet_end_ms(uint32_t now_ms, uint32_t frames, uint32_t rate, const std::optional<double>& age_ms);

// A stretch of the capture, by when the listener drained it, on the
// millis() clock.
struct HeardStretch {
  uint32_t from_ms;
  uint32_t to_ms;
};

// When the listener's states last changed, on the millis() clock; -1 for
// never. For the test API.
struct ListenTimes {
  int64_t active_ms = -1;           // listening was switched on
  int64_t device_ms = -1;           // the output device was found
  int64_t capture_started_ms = -1;
  int64_t capture_ended_ms = -1;
  int64_t meter_ms = -1;            // the meter opened on meter_device
  int64_t meter_loud_ms = -1;       // its first loud reading of the last sound
  int64_t last_loud_ms = -1;        // the capture's last loud packet not the character's
  std::string meter_device;         // the monitor it reads; empty while closed
  // The latest stretches, oldest first, that the beat detector heard as
  // silence for the character's own sound, and that brought no loud sound
  // but its own for longer than kNoMusicNotedMs: what pauses a dance. Kept
  // only after keep_heard_stretches().
  std::vector<HeardStretch> own_sound;
  std::vector<HeardStretch> no_music;
};

// Listens to what the computer plays (the monitor of the default PulseAudio
// or PipeWire sink) on a thread of its own named "Musik" and feeds the beat
// detector with 16 kHz mono; while nothing plays to that sink it only waits
// for the sound server's notices. The flags are atomics; the detector and
// the snapshot are shared under one mutex, which the main thread takes only
// for snapshot(), set_active(false) and feed_pcm(). Without a sound server
// the thread keeps retrying every 5 s and has_device() stays false.
class MusicListen {
 public:
  static constexpr uint32_t kNoDeviceRetryMs = 5000;
  static constexpr uint32_t kMeterPollMs = 1000;
  static constexpr uint32_t kCaptureDrainMs = 40;
  static constexpr uint32_t kQuietCaptureEndMs = 20000;
  static constexpr uint32_t kOwnSoundMuteMs = 350;
  static constexpr size_t kStretchesKept = 8;
  static constexpr uint32_t kNoMusicNotedMs = 1000;
  static constexpr uint32_t kSilenceFeedAfterMs = 200;
  static constexpr uint32_t kBeatFreshSteps = 449;
  static constexpr float kPeakToCapture = 0.0008f;

  MusicListen() = default;
  MusicListen(const MusicListen&) = delete;
  MusicListen& operator=(const MusicListen&) = delete;
  // Stops and joins the thread, so that a shell built in a test can end.
  ~MusicListen();

  // Starts the thread on the first call with true; off clears the state.
  void set_active(bool on);
  MusicSnapshot snapshot() const;
  // 16 kHz mono from the test API; from then on the capture stays off.
  void feed_pcm(const int16_t* samples, uint32_t count, bool own_sound);

  bool active() const { return active_.load(); }
  bool capturing() const { return capturing_.load(); }
  bool has_device() const { return has_device_.load(); }
  bool test_feeding() const { return test_feeding_.load(); }
  ListenTimes times() const;
  // Only the test API reads the stretches: a user's run keeps none.
  void keep_heard_stretches() { keep_stretches_.store(true); }

 private:
  struct Ears;

  void run();
  bool capture_pass(Ears& ears);
  void meter_pass(Ears& ears);
  void wait_for_notice(PulseLoopback& pulse);
  void signal_wake();
  // Waits for a wake-up, up to the time (0: without limit).
  void wait(uint32_t ms);
  // Under the lock, while active.
  void publish(double time_ms);
  void feed_locked(const int16_t* samples, uint32_t count, bool own_sound, double time_ms);
  void feed_silence_locked(uint32_t ms, double time_ms);
  void note_device(bool found);
  void note_capturing(bool on);
  void note_meter(const std::string& device);
  void note_first_loud();
  // Under the lock; loud_before is the last loud sound before this packet.
  void note_heard_locked(Ears& ears, bool own, uint32_t loud_before, uint32_t now_ms);

  std::thread thread_;
  std::atomic<bool> active_{false};
  std::atomic<bool> capturing_{false};
  std::atomic<bool> has_device_{false};
  std::atomic<bool> test_feeding_{false};
  std::atomic<bool> keep_stretches_{false};
  std::atomic<bool> stopping_{false};
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool woken_ = false;  // an auto-resetting event
  PulseLoopback* waiting_ = nullptr;  // while the thread waits for the server
  mutable std::mutex mutex_;
  vormelind::BeatDetector detector_;
  MusicSnapshot state_;
  ListenTimes times_;
};

}  // namespace tavik

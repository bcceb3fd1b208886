#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/audio_source.h"
#include "core/sound_words.h"
#include "platform/audio_backend.h"
#include "platform/mic_input.h"

namespace sim {

struct AudioOptions {
  bool no_output = false;  // open no output device at all
  bool open_mic = false;   // open the default capture device at start
  std::string wav_path;    // when set, everything played is written here at exit
  bool mute = false;       // never start SDL audio; render on the main thread only
  bool lazy = false;       // open the output device on demand from update_audio
};

// Drives the sound engine: opens an output device only while something is
// to be heard (on a helper thread, at most every 2000 ms, the first at a
// clock reading of 2000), closes it after 3000 ms of silence or while the
// character is away, and while no device is open renders the engine on the
// main thread so sounds keep their time.
// Lazily, the audio subsystem itself starts with the first device and ends
// with each close: idle, it keeps no threads and no sound server busy. The
// subsystem starts and ends, and counts its devices, on the helper thread
// only: the caller never waits for it. A sound waits only while a device
// is being opened or closed; while the helper counts or ends the subsystem,
// which may never return, the main thread renders it unheard.
class AudioService {
 public:
  using Clock = std::function<uint32_t()>;

  explicit AudioService(AudioBackend& backend, Clock clock);
  ~AudioService();

  // The engine to play; the character layer above hands it over.
  void set_source(vormelind::AudioSource* source);

  void init(const AudioOptions& options);
  void update();
  // Milliseconds until update() has work: rendering a sound while no device
  // plays it, looking at a device being opened, closing after the silence.
  // kNothingDue while nothing sounds and no device is open.
  static constexpr uint32_t kNothingDue = UINT32_MAX;
  uint32_t next_update_in(uint32_t now) const;
  void pump(uint32_t ms);
  void advance(uint32_t ms);
  void set_suspended(bool suspended) { suspended_ = suspended; }
  bool output_open() const { return output_device_.load() != 0 || opening_.load(); }
  // Whether a sound can be heard: false only when SDL audio did not start or
  // knows no output device. Without the service, or before the helper thread
  // has first counted, nothing is known against it.
  bool output_available();
  bool play_sound_id(vormelind::SoundId id);

  // Joins the helper thread, closes the devices and writes the recording.
  // The helper is waited for kHelperEndWaitMs at most: one held inside the
  // sound library (its start or end may not return) is left there, as the
  // process ends without destroying it, and so are the devices then.
  static constexpr uint32_t kHelperEndWaitMs = 1000;
  // A device's close waits for its thread, which waits for the sound
  // server: one that asks for nothing more (its sink suspended, as at the
  // session's end) would hold it for good. It runs on the helper, waited
  // for this long at most.
  static constexpr uint32_t kDeviceCloseWaitMs = 500;
  bool record_wav();
  // How many waits for the helper ran out: each cost its whole bound.
  uint32_t helper_waits_run_out() const { return helper_waits_run_out_; }
  void join_open_thread();

  MicInput& mic() { return mic_; }
  AudioBackend& backend() { return backend_; }
  uint32_t output_device() const { return output_device_.load(); }
  size_t recorded_sample_count();

 private:
  static void on_output(void* user_data, uint8_t* buffer, int length);
  static void on_capture(void* user_data, uint8_t* buffer, int length);
  // Runs the job on the helper thread once the one before it has ended.
  void run_on_helper(std::function<void()> job);
  bool wait_for_helper(std::chrono::milliseconds most);
  void open_device(uint32_t now, bool keep_running);
  void count_output_devices(uint32_t now, bool keep_running);
  void start_open_attempt(uint32_t now);
  void close_output();
  bool start_backend();
  void record_samples(const int16_t* samples, uint32_t count);
  bool source_busy() const;
  void render_source(int16_t* samples, uint32_t count);

  AudioBackend& backend_;
  Clock clock_;
  std::atomic<vormelind::AudioSource*> source_{nullptr};
  AudioOptions options_;
  std::atomic<uint32_t> output_device_{0};
  std::atomic<bool> opening_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> helper_busy_{false};  // opening, closing or counting
  std::atomic<bool> unavailable_{false};  // the subsystem would not start: sound off
  std::thread open_thread_;
  std::mutex helper_mutex_;  // with helper_ended_, for a bounded wait
  std::condition_variable helper_ended_;
  bool suspended_ = false;
  bool initialised_ = false;
  uint32_t last_tick_ms_ = 0;
  uint32_t last_open_attempt_ms_ = 0;
  uint32_t last_sound_ms_ = 0;
  std::atomic<bool> counted_{false};
  std::atomic<bool> none_seen_{false};  // the last count found no output device
  std::atomic<uint32_t> counted_ms_{0};
  uint32_t owed_samples_ = 0;
  uint32_t helper_waits_run_out_ = 0;
  std::mutex recording_mutex_;
  std::vector<int16_t> recorded_samples_;
  MicInput mic_;
};

// The process-wide service over SDL and millis(), for the shell and the App.
AudioService& audio_service();
void set_audio_source(vormelind::AudioSource* source);
void init_audio(const AudioOptions& options);
void update_audio();
uint32_t next_audio_update_in();
void pump_audio(uint32_t ms);
void advance_audio(uint32_t ms);
void set_audio_suspended(bool suspended);
bool audio_output_open();
bool play_sound_id(vormelind::SoundId id);
bool record_wav();

void set_mic_enabled(bool on);
bool mic_read_frame(MicFrame& out);
void set_mic_signal(vormelind::MicSignal kind);
vormelind::MicSignal mic_signal();
bool read_wav_for_mic(const std::string& path);

}  // namespace sim

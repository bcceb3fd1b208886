#include "platform/audio_service.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/platform_services.h"
#include "platform/wav_writer.h"

namespace sim {
namespace {

constexpr uint32_t kSamplesPerMs = 16;
constexpr uint32_t kFrameSamples = 256;
constexpr uint32_t kOpenRetryMs = 2000;
// How long a count's answer holds: each count starts the sound system anew,
// which costs more than a speech bubble.
constexpr uint32_t kDeviceRecheckMs = 30000;
constexpr uint32_t kCloseAfterSilenceMs = 3000;
constexpr uint32_t kMaxPumpMs = 1000;
// How often the main thread renders a sound while no device plays it, and
// looks whether a device being opened is there.
constexpr uint32_t kRenderStepMs = 32;
constexpr uint32_t kOpeningCheckMs = 50;
// While a device plays, how often the silence is looked for.
constexpr uint32_t kPlayingCheckMs = 500;

}  // namespace

AudioService::AudioService(AudioBackend& backend, Clock clock)
    : backend_(backend), clock_(std::move(clock)) {}

AudioService::~AudioService() {
  // Normally record_wav has done this; a device left open would call back
  // into a destroyed service.
  join_open_thread();
  const uint32_t output = output_device_.exchange(0);
  if (output != 0) backend_.close(output);
  if (mic_.capture_device() != 0) backend_.close(mic_.capture_device());
}

void AudioService::set_source(vormelind::AudioSource* source) {
  source_.store(source);
  mic_.set_source(source);
}

bool AudioService::source_busy() const {
  vormelind::AudioSource* source = source_.load();
  return source != nullptr && source->busy();
}

void AudioService::render_source(int16_t* samples, uint32_t count) {
  vormelind::AudioSource* source = source_.load();
  if (source != nullptr) {
    source->render(samples, count);
  } else {
    std::memset(samples, 0, count * sizeof(int16_t));
  }
}

void AudioService::init(const AudioOptions& options) {
  options_ = options;
  initialised_ = true;
  last_tick_ms_ = clock_();
  if (options_.mute) return;
  if (options_.lazy) {
    // Counted at once, so that the first sound asked for finds it known.
    if (!options_.no_output) {
      const uint32_t now = last_tick_ms_;
      const bool keep_running = mic_.capture_device() != 0;
      run_on_helper([this, now, keep_running] { count_output_devices(now, keep_running); });
    }
    return;
  }
  if (!start_backend()) return;
  if (!options_.no_output) {
    const uint32_t device = backend_.open(false, &AudioService::on_output, this);
    output_device_.store(device);
    if (device != 0) {
      backend_.pause(device, false);
      std::printf("Sound: on (SDL audio, 16 kHz; --mute turns it off)\n");
    } else {
      log_printf("audio: no output device (%s), playing silently\n", backend_.error());
    }
  }
  if (options_.open_mic) {
    // The capture device stays paused until the microphone is switched on.
    const uint32_t device = backend_.open(true, &AudioService::on_capture, this);
    mic_.set_capture_device(device);
    if (device != 0) {
      std::printf("Microphone: PC microphone (only the level is used, nothing is stored)\n");
    } else {
      log_printf("audio: no microphone (%s)\n", backend_.error());
    }
  }
  std::fflush(stdout);
}

bool AudioService::start_backend() {
  if (backend_.was_init()) return true;
  if (backend_.init()) return true;
  unavailable_.store(true);
  log_printf("audio: SDL audio not available (%s), sound off\n", backend_.error());
  return false;
}

void AudioService::update() {
  if (!initialised_) return;
  const uint32_t now = clock_();
  const uint32_t elapsed = now - last_tick_ms_;
  last_tick_ms_ = now;
  // Nothing is opened or closed while the helper thread is at work.
  if (options_.lazy && !options_.no_output && !options_.mute && !unavailable_.load() &&
      !helper_busy_.load()) {
    const bool busy = source_busy();
    const bool open = output_device_.load() != 0;
    if (busy) last_sound_ms_ = now;
    if (busy && !open) {
      // The last attempt counts from 0: the first needs a reading of 2000.
      if (!suspended_ && now - last_open_attempt_ms_ >= kOpenRetryMs) start_open_attempt(now);
    } else if (open && (suspended_ || now - last_sound_ms_ > kCloseAfterSilenceMs)) {
      close_output();
    }
  }
  pump(std::min(elapsed, kMaxPumpMs));
}

bool AudioService::output_available() {
  if (!initialised_ || options_.mute) return true;
  if (output_device_.load() != 0 || opening_.load()) return true;
  if (unavailable_.load()) return false;
  // The last count stands while the helper thread is at work.
  if (helper_busy_.load()) return !none_seen_.load();
  if (backend_.was_init()) return backend_.output_device_count() != 0;
  const uint32_t now = clock_();
  if (counted_.load() && now - counted_ms_.load() < kDeviceRecheckMs) return !none_seen_.load();
  // Asked because a sound is about to play: the subsystem starts to count,
  // on the helper thread, and until it has counted the last count stands.
  const bool keep_running = !options_.lazy || mic_.capture_device() != 0;
  run_on_helper([this, now, keep_running] { count_output_devices(now, keep_running); });
  return !none_seen_.load();
}

// Idle, the subsystem ends again after the count.
void AudioService::count_output_devices(uint32_t now, bool keep_running) {
  if (!start_backend()) return;
  none_seen_.store(backend_.output_device_count() == 0);
  counted_ms_.store(now);
  counted_.store(true);
  if (!keep_running && output_device_.load() == 0) backend_.quit();
}

// The sound system's start and end wait for threads of its own, one of
// them (SDL's device watch) at the lowest priority: beside busy processors
// it may not run for many seconds, and the main thread must not wait so.
void AudioService::run_on_helper(std::function<void()> job) {
  join_open_thread();
  helper_busy_.store(true);
  open_thread_ = std::thread([this, job = std::move(job)] {
    job();
    backend_.end_thread();
    {
      const std::lock_guard lock(helper_mutex_);
      helper_busy_.store(false);
    }
    helper_ended_.notify_all();
  });
}

uint32_t AudioService::next_update_in(uint32_t now) const {
  if (!initialised_) return kNothingDue;
  const bool busy = source_busy();
  if (opening_.load() || closing_.load()) return kOpeningCheckMs;
  if (output_device_.load() == 0) return busy ? kRenderStepMs : kNothingDue;
  if (busy) return kPlayingCheckMs;
  const uint32_t silent_ms = now - last_sound_ms_;
  return silent_ms > kCloseAfterSilenceMs ? 0 : kCloseAfterSilenceMs + 1 - silent_ms;
}

void AudioService::start_open_attempt(uint32_t now) {
  last_open_attempt_ms_ = now;
  opening_.store(true);
  const bool keep_running = mic_.capture_device() != 0;
  run_on_helper([this, now, keep_running] { open_device(now, keep_running); });
}

// Runs on the helper thread; a failure stays silent and is retried later.
// One that found no device counts them, and the subsystem ends.
void AudioService::open_device(uint32_t now, bool keep_running) {
  const bool started = start_backend();
  const uint32_t device = started ? backend_.open(false, &AudioService::on_output, this) : 0;
  output_device_.exchange(device);
  if (device != 0) backend_.pause(device, false);
  // Answered: the sound waits no longer, whatever the count and the end
  // after a failure may hold up.
  opening_.store(false);
  if (started && device == 0) count_output_devices(now, keep_running);
}

void AudioService::join_open_thread() {
  if (open_thread_.joinable()) open_thread_.join();
}

// False when the helper is still at work after `most`; it stays joinable.
bool AudioService::wait_for_helper(std::chrono::milliseconds most) {
  {
    std::unique_lock lock(helper_mutex_);
    if (!helper_ended_.wait_for(lock, most, [this] { return !helper_busy_.load(); })) {
      ++helper_waits_run_out_;
      return false;
    }
  }
  join_open_thread();
  return true;
}

// The id is cleared first, and the main thread renders again only once the
// close has waited for a running device callback; the subsystem's end, which
// may never return, holds only the helper.
void AudioService::close_output() {
  const uint32_t device = output_device_.exchange(0);
  const bool end_subsystem = options_.lazy && mic_.capture_device() == 0;
  closing_.store(true);
  run_on_helper([this, device, end_subsystem] {
    if (device != 0) backend_.close(device);
    closing_.store(false);
    if (end_subsystem && backend_.was_init()) backend_.quit();
  });
}

void AudioService::pump(uint32_t ms) {
  const uint32_t samples = ms * kSamplesPerMs;
  if (output_device_.load() == 0 && !opening_.load() && !closing_.load()) {
    owed_samples_ += samples;
    int16_t frame[kFrameSamples];
    while (owed_samples_ >= kFrameSamples) {
      render_source(frame, kFrameSamples);
      record_samples(frame, kFrameSamples);
      owed_samples_ -= kFrameSamples;
    }
  }
  mic_.pump(samples);
}

void AudioService::advance(uint32_t ms) {
  if (initialised_) pump(ms);
}

bool AudioService::play_sound_id(vormelind::SoundId id) {
  vormelind::AudioSource* source = source_.load();
  return source != nullptr && source->play_id(id);
}

void AudioService::on_output(void* user_data, uint8_t* buffer, int length) {
  auto* self = static_cast<AudioService*>(user_data);
  const auto count = static_cast<uint32_t>(length / 2);
  auto* samples = reinterpret_cast<int16_t*>(buffer);
  self->render_source(samples, count);
  self->record_samples(samples, count);
}

void AudioService::on_capture(void* user_data, uint8_t* buffer, int length) {
  static_cast<AudioService*>(user_data)->mic_.on_samples(buffer, length);
}

void AudioService::record_samples(const int16_t* samples, uint32_t count) {
  if (options_.wav_path.empty()) return;
  std::lock_guard lock(recording_mutex_);
  recorded_samples_.insert(recorded_samples_.end(), samples, samples + count);
}

size_t AudioService::recorded_sample_count() {
  std::lock_guard lock(recording_mutex_);
  return recorded_samples_.size();
}

bool AudioService::record_wav() {
  const bool helper_free = wait_for_helper(std::chrono::milliseconds(kHelperEndWaitMs));
  const uint32_t output = output_device_.exchange(0);
  const uint32_t capture = mic_.capture_device();
  mic_.set_capture_device(0);
  if (helper_free && backend_.was_init() && (output != 0 || capture != 0)) {
    run_on_helper([this, output, capture] {
      if (output != 0) backend_.close(output);
      if (capture != 0) backend_.close(capture);
    });
    if (!wait_for_helper(std::chrono::milliseconds(kDeviceCloseWaitMs))) {
      log_printf("audio: the sound server did not let the devices close within %u ms; ending"
                 " without it\n",
                 kDeviceCloseWaitMs);
    }
  }
  if (options_.wav_path.empty()) return true;

  std::lock_guard lock(recording_mutex_);
  const std::string& path = options_.wav_path;
  if (!write_wav_file(path, recorded_samples_, kWavSampleRate)) {
    log_printf("audio: could not write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s (%.2f s of sound)\n", path.c_str(),
              static_cast<double>(recorded_samples_.size()) / kWavSampleRate);
  std::fflush(stdout);
  return true;
}

AudioService& audio_service() {
  static AudioService service(sdl_audio_backend(), [] { return millis(); });
  return service;
}

void set_audio_source(vormelind::AudioSource* source) { audio_service().set_source(source); }
void init_audio(const AudioOptions& options) { audio_service().init(options); }
void update_audio() { audio_service().update(); }
uint32_t next_audio_update_in() { return audio_service().next_update_in(millis()); }
void pump_audio(uint32_t ms) { audio_service().pump(ms); }
void advance_audio(uint32_t ms) { audio_service().advance(ms); }
void set_audio_suspended(bool suspended) { audio_service().set_suspended(suspended); }
bool audio_output_open() { return audio_service().output_open(); }
bool speaker_available() { return audio_service().output_available(); }
bool play_sound_id(vormelind::SoundId id) { return audio_service().play_sound_id(id); }
bool record_wav() { return audio_service().record_wav(); }

void set_mic_enabled(bool on) {
  AudioService& service = audio_service();
  service.mic().set_enabled(on, service.backend());
}

bool mic_read_frame(MicFrame& out) { return audio_service().mic().read_frame(out); }

void set_mic_signal(vormelind::MicSignal kind) {
  audio_service().mic().set_signal(kind, millis() | 1u);
  std::printf("microphone signal: %s\n", vormelind::mic_signal_name(kind));
  std::fflush(stdout);
}

vormelind::MicSignal mic_signal() { return audio_service().mic().signal(); }

bool read_wav_for_mic(const std::string& path) { return audio_service().mic().read_wav(path); }

}  // namespace sim

#include "desktop/pc_music/music_listen.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "character/sound/sound_engine.h"
#include "core/platform_services.h"
#include "platform/shared_library.h"

namespace tavik {

namespace {

constexpr uint32_t kServerAnswerMs = 2000;
constexpr uint32_t kPeakRate = 25;  // peak values per second while metering
constexpr uint32_t kCaptureFragmentMs = 10;
constexpr uint32_t kMinCaptureRate = vormelind::MonoResampler::kOutputRate;

constexpr char kPulseLibrary[] = "libpulse.so.0";

// The libpulse calls of the loopback, loaded when the listener first looks
// for a sound server: a program that never listens never maps libpulse.
struct PulseCalls {
  decltype(&::pa_context_connect) context_connect = nullptr;
  decltype(&::pa_context_disconnect) context_disconnect = nullptr;
  decltype(&::pa_context_get_server_info) context_get_server_info = nullptr;
  decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
  decltype(&::pa_context_get_state) context_get_state = nullptr;
  decltype(&::pa_context_new) context_new = nullptr;
  decltype(&::pa_context_unref) context_unref = nullptr;
  decltype(&::pa_mainloop_dispatch) mainloop_dispatch = nullptr;
  decltype(&::pa_mainloop_free) mainloop_free = nullptr;
  decltype(&::pa_mainloop_get_api) mainloop_get_api = nullptr;
  decltype(&::pa_mainloop_iterate) mainloop_iterate = nullptr;
  decltype(&::pa_mainloop_new) mainloop_new = nullptr;
  decltype(&::pa_mainloop_poll) mainloop_poll = nullptr;
  decltype(&::pa_mainloop_prepare) mainloop_prepare = nullptr;
  decltype(&::pa_operation_cancel) operation_cancel = nullptr;
  decltype(&::pa_operation_unref) operation_unref = nullptr;
  decltype(&::pa_stream_connect_record) stream_connect_record = nullptr;
  decltype(&::pa_stream_cork) stream_cork = nullptr;
  decltype(&::pa_stream_disconnect) stream_disconnect = nullptr;
  decltype(&::pa_stream_drop) stream_drop = nullptr;
  decltype(&::pa_stream_get_state) stream_get_state = nullptr;
  decltype(&::pa_stream_new) stream_new = nullptr;
  decltype(&::pa_stream_peek) stream_peek = nullptr;
  decltype(&::pa_stream_unref) stream_unref = nullptr;
};

bool load_pulse(PulseCalls& calls) {
  void* library = sim::open_shared_library(kPulseLibrary);
  if (library == nullptr) return false;
  return sim::bind_symbol(library, "pa_context_connect", calls.context_connect) &&
         sim::bind_symbol(library, "pa_context_disconnect", calls.context_disconnect) &&
         sim::bind_symbol(library, "pa_context_get_server_info", calls.context_get_server_info) &&
         sim::bind_symbol(library, "pa_context_get_sink_info_by_name", calls.context_get_sink_info_by_name) &&
         sim::bind_symbol(library, "pa_context_get_state", calls.context_get_state) &&
         sim::bind_symbol(library, "pa_context_new", calls.context_new) &&
         sim::bind_symbol(library, "pa_context_unref", calls.context_unref) &&
         sim::bind_symbol(library, "pa_mainloop_dispatch", calls.mainloop_dispatch) &&
         sim::bind_symbol(library, "pa_mainloop_free", calls.mainloop_free) &&
         sim::bind_symbol(library, "pa_mainloop_get_api", calls.mainloop_get_api) &&
         sim::bind_symbol(library, "pa_mainloop_iterate", calls.mainloop_iterate) &&
         sim::bind_symbol(library, "pa_mainloop_new", calls.mainloop_new) &&
         sim::bind_symbol(library, "pa_mainloop_poll", calls.mainloop_poll) &&
         sim::bind_symbol(library, "pa_mainloop_prepare", calls.mainloop_prepare) &&
         sim::bind_symbol(library, "pa_operation_cancel", calls.operation_cancel) &&
         sim::bind_symbol(library, "pa_operation_unref", calls.operation_unref) &&
         sim::bind_symbol(library, "pa_stream_connect_record", calls.stream_connect_record) &&
         sim::bind_symbol(library, "pa_stream_cork", calls.stream_cork) &&
         sim::bind_symbol(library, "pa_stream_disconnect", calls.stream_disconnect) &&
         sim::bind_symbol(library, "pa_stream_drop", calls.stream_drop) &&
         sim::bind_symbol(library, "pa_stream_get_state", calls.stream_get_state) &&
         sim::bind_symbol(library, "pa_stream_new", calls.stream_new) &&
         sim::bind_symbol(library, "pa_stream_peek", calls.stream_peek) &&
         sim::bind_symbol(library, "pa_stream_unref", calls.stream_unref);
}

// Null when libpulse is not there. Loaded once, on the listener's thread.
const PulseCalls* pulse() {
  static PulseCalls calls;
  static const bool loaded = load_pulse(calls);
  return loaded ? &calls : nullptr;
}

// The loopback of the default sink through libpulse, driven by its own
// non-threaded main loop on the listener's thread alone. A peak-detecting
// stream at 25 values a second meters the monitor while nothing plays; the
// capture stream runs at the sink's own rate only while sound plays.
class PulseLoopback {
 public:
  PulseLoopback() = default;
  PulseLoopback(const PulseLoopback&) = delete;
  PulseLoopback& operator=(const PulseLoopback&) = delete;
  ~PulseLoopback() { release(); }

  bool open() const { return peak_ != nullptr; }
  bool capturing() const { return capture_ != nullptr; }
  const std::string& monitor() const { return monitor_; }
  uint32_t rate() const { return rate_; }

  // Still the default sink's monitor, asked of the server now.
  bool still_default() {
    uint32_t rate = 0;
    uint8_t channels = 0;
    return query_monitor(rate, channels) == monitor_;
  }

  // Connects and starts metering the default sink's monitor.
  bool open_device() {
    release();
    pulse_ = pulse();
    if (pulse_ == nullptr) return false;
    loop_ = pulse_->mainloop_new();
    if (loop_ == nullptr) return false;
    context_ = pulse_->context_new(pulse_->mainloop_get_api(loop_), "Quillop");
    if (context_ == nullptr ||
        pulse_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !wait_for([this] { return pulse_->context_get_state(context_) == PA_CONTEXT_READY; },
                  [this] { return !PA_CONTEXT_IS_GOOD(pulse_->context_get_state(context_)); })) {
      release();
      return false;
    }
    monitor_ = query_monitor(rate_, channels_);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeakRate, 1};
    peak_ = monitor_.empty() ? nullptr : connect(spec, sizeof(float), PA_STREAM_PEAK_DETECT);
    if (peak_ == nullptr) release();
    return open();
  }

  // The newest value, the peak of what plays now; false when the stream
  // failed. The older ones have waited since the last read, and the
  // loudest of them could be the character's own sound of a moment ago.
  bool read_peak(float& peak) {
    peak = 0.0f;
    return drain(peak_, [&](const float* values, uint32_t count, bool) {
      if (count > 0) peak = std::fabs(values[count - 1]);
    });
  }

  // The meter pauses while the capture runs: unread, each of its values
  // would hold a block of libpulse's shared pool until the pool ran out.
  bool open_capture() {
    if (rate_ < kMinCaptureRate || channels_ == 0) return false;  // an unusable format
    const uint8_t channels = std::min<uint8_t>(channels_, 2);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate_, channels};
    capture_ = connect(spec, rate_ * kCaptureFragmentMs / 1000 * channels * sizeof(float), 0);
    capture_channels_ = channels;
    if (capturing()) cork(peak_, true);
    return capturing();
  }

  // What the meter still holds is from before the capture, loud music
  // most likely, and must not start the next one.
  void stop_capture() {
    end_stream(capture_);
    if (drain(peak_, [](const float*, uint32_t, bool) {})) cork(peak_, false);
  }

  // Hands every ready packet to the sink (frames, frame count, channels,
  // silent); false when the stream or the server failed.
  template <typename Sink>
  bool drain_capture(Sink&& sink) {
    const uint32_t channels = capture_channels_;
    return drain(capture_, [&](const float* values, uint32_t count, bool silent) {
      sink(values, count / channels, channels, silent);
    });
  }

  void release() {
    end_stream(capture_);
    end_stream(peak_);
    if (context_ != nullptr) {
      pulse_->context_disconnect(context_);
      pulse_->context_unref(context_);
      context_ = nullptr;
    }
    if (loop_ != nullptr) {
      pulse_->mainloop_free(loop_);
      loop_ = nullptr;
    }
    monitor_.clear();
    rate_ = 0;
    channels_ = 0;
  }

 private:
  struct MonitorQuery {
    std::string sink;
    std::string monitor;
    uint32_t rate = 0;
    uint8_t channels = 0;
    bool done = false;
  };

  // Runs the main loop until done() or failed(), at most kServerAnswerMs.
  template <typename Done, typename Failed>
  bool wait_for(Done&& done, Failed&& failed) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerAnswerMs);
    while (!done()) {
      if (failed() || std::chrono::steady_clock::now() >= until) return false;
      if (pulse_->mainloop_prepare(loop_, 10000) < 0 || pulse_->mainloop_poll(loop_) < 0 ||
          pulse_->mainloop_dispatch(loop_) < 0) {
        return false;
      }
    }
    return true;
  }

  bool context_good() const {
    return context_ != nullptr && pulse_->context_get_state(context_) == PA_CONTEXT_READY;
  }

  bool run(pa_operation* operation, const bool& done) {
    if (operation == nullptr) return false;
    const bool ok = wait_for([&] { return done; }, [this] { return !context_good(); });
    pulse_->operation_cancel(operation);
    pulse_->operation_unref(operation);
    return ok;
  }

  // The default sink's monitor source with the sink's rate and channels;
  // empty when there is none.
  std::string query_monitor(uint32_t& rate, uint8_t& channels) {
    if (!context_good()) return {};
    MonitorQuery query;
    pa_operation* server = pulse_->context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* data) {
          auto* q = static_cast<MonitorQuery*>(data);
          if (info != nullptr && info->default_sink_name != nullptr) q->sink = info->default_sink_name;
          q->done = true;
        },
        &query);
    if (!run(server, query.done) || query.sink.empty()) return {};
    query.done = false;
    pa_operation* sink = pulse_->context_get_sink_info_by_name(
        context_, query.sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
          auto* q = static_cast<MonitorQuery*>(data);
          if (eol != 0) {
            q->done = true;
            return;
          }
          if (info == nullptr || info->monitor_source_name == nullptr) return;
          q->monitor = info->monitor_source_name;
          q->rate = info->sample_spec.rate;
          q->channels = info->sample_spec.channels;
        },
        &query);
    if (!run(sink, query.done)) return {};
    rate = query.rate;
    channels = query.channels;
    return query.monitor;
  }

  pa_stream* connect(const pa_sample_spec& spec, uint32_t fragment_bytes, int extra_flags) {
    pa_stream* stream = pulse_->stream_new(context_, "Musik", &spec, nullptr);
    if (stream == nullptr) return nullptr;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = fragment_bytes;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY |
                                                      extra_flags);
    if (pulse_->stream_connect_record(stream, monitor_.c_str(), &attr, flags) < 0 ||
        !wait_for([&] { return pulse_->stream_get_state(stream) == PA_STREAM_READY; },
                  [&] { return !PA_STREAM_IS_GOOD(pulse_->stream_get_state(stream)); })) {
      end_stream(stream);
      return nullptr;
    }
    return stream;
  }

  void cork(pa_stream* stream, bool paused) {
    pa_operation* operation = pulse_->stream_cork(stream, paused ? 1 : 0, nullptr, nullptr);
    if (operation != nullptr) pulse_->operation_unref(operation);
  }

  void end_stream(pa_stream*& stream) {
    if (stream == nullptr) return;
    pulse_->stream_disconnect(stream);
    pulse_->stream_unref(stream);
    stream = nullptr;
  }

  // Reads every fragment that is ready as floats; a hole counts as silence.
  template <typename Take>
  bool drain(pa_stream* stream, Take&& take) {
    if (stream == nullptr || loop_ == nullptr) return false;
    while (pulse_->mainloop_iterate(loop_, 0, nullptr) > 0) {
    }
    if (!context_good() || pulse_->stream_get_state(stream) != PA_STREAM_READY) return false;
    while (true) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pulse_->stream_peek(stream, &data, &bytes) < 0) return false;
      if (bytes == 0) break;  // nothing left
      const uint32_t count = static_cast<uint32_t>(bytes / sizeof(float));
      if (data == nullptr) {
        silence_.assign(count, 0.0f);
        take(silence_.data(), count, true);
      } else {
        take(static_cast<const float*>(data), count, false);
      }
      pulse_->stream_drop(stream);
    }
    return true;
  }

  const PulseCalls* pulse_ = nullptr;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* peak_ = nullptr;
  pa_stream* capture_ = nullptr;
  std::string monitor_;
  uint32_t rate_ = 0;
  uint8_t channels_ = 0;
  uint32_t capture_channels_ = 1;
  std::vector<float> silence_;
};

}  // namespace

MusicListen::~MusicListen() {
  stopping_.store(true);
  signal_wake();
  if (thread_.joinable()) thread_.join();
}

void MusicListen::set_active(bool on) {
  if (active_.exchange(on) == on) return;
  if (on) {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    signal_wake();
    return;
  }
  signal_wake();
  std::lock_guard lock(mutex_);
  state_ = MusicSnapshot{};
  detector_.reset();
}

MusicSnapshot MusicListen::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void MusicListen::feed_pcm(const int16_t* samples, uint32_t count, bool own_sound) {
  test_feeding_.store(true);
  std::lock_guard lock(mutex_);
  feed_locked(samples, count, own_sound, sim::millis());
}

void MusicListen::signal_wake() {
  {
    std::lock_guard lock(wake_mutex_);
    woken_ = true;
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
  state_.last_beat_ms = time_ms - detector_.ms_since_beat();
}

void MusicListen::run() {
  pthread_setname_np(pthread_self(), "Musik");
  PulseLoopback pulse;
  vormelind::MonoResampler resampler(kMinCaptureRate);
  std::vector<int16_t> mono;
  uint32_t last_check_ms = 0;
  uint32_t last_loud_ms = 0;
  uint32_t mute_until_ms = 0;
  uint32_t last_feed_ms = 0;
  bool heard = false;  // the last meter reading was loud, and not the character

  while (!stopping_.load()) {
    if (!active_.load()) {
      pulse.release();
      capturing_.store(false);
      heard = false;
      wait(0);
      continue;
    }
    uint32_t now = sim::millis();
    if (!pulse.open() || now - last_check_ms > kDeviceCheckMs) {
      if (!pulse.open() || !pulse.still_default()) pulse.open_device();
      has_device_.store(pulse.open());
      if (!pulse.open()) {
        capturing_.store(false);
        wait(kNoDeviceRetryMs);
        continue;
      }
      last_check_ms = now;
    }

    if (pulse.capturing()) {
      const bool ok = pulse.drain_capture([&](const float* frames, uint32_t count, uint32_t channels,
                                              bool silent) {
        now = sim::millis();
        mono.resize(static_cast<size_t>(count / resampler.ratio()) + 2);
        uint32_t produced = 0;
        const bool loud = resampler.feed(frames, count, channels, silent, mono.data(), produced);
        bool own = false;
        if (vormelind::sound_engine().busy()) {
          mute_until_ms = now + kOwnSoundMuteMs;
          own = true;
        } else {
          own = static_cast<int32_t>(mute_until_ms - now) > 0;
          if (!own && loud) last_loud_ms = now;
        }
        if (test_feeding_.load()) return;
        std::lock_guard lock(mutex_);
        feed_locked(mono.data(), produced, own, now);
        last_feed_ms = now;
      });
      if (!ok) {
        pulse.release();
        capturing_.store(false);
        continue;
      }
      now = sim::millis();
      if (!test_feeding_.load() && now - last_feed_ms > kSilenceFeedAfterMs) {
        std::lock_guard lock(mutex_);
        feed_silence_locked(now - last_feed_ms, now);
        last_feed_ms = now;
      }
      if (now - last_loud_ms > kQuietCaptureEndMs) pulse.stop_capture();
      capturing_.store(pulse.capturing());
      if (pulse.capturing()) {
        wait(kCaptureDrainMs);
        continue;
      }
    }

    float peak = 0.0f;
    const bool was_heard = std::exchange(heard, false);
    if (!pulse.read_peak(peak)) {
      pulse.release();
    } else if (peak > kPeakToCapture && !vormelind::sound_engine().busy() && !test_feeding_.load()) {
      // The end of the character's own sound may still be on its way out
      // of the speaker when the engine is done with it, the longer the busier
      // the machine: music is what is still there a moment later.
      if (!was_heard) {
        heard = true;
        wait(kOwnSoundMuteMs);
        continue;
      }
      if (pulse.open_capture()) {
        resampler = vormelind::MonoResampler(pulse.rate());
        last_loud_ms = last_feed_ms = now;
      } else {
        pulse.release();
      }
    }
    capturing_.store(pulse.capturing());
    if (!pulse.capturing()) wait(kMeterPollMs);
  }
}

}  // namespace tavik

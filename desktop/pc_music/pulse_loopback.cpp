/*
 * Loads the PulseAudio client library at run time and reads the monitor of the default sink
 * through it, as a slow peak meter or a full capture. connect() builds main loop, context and
 * subscription; follow() then has to be called regularly, because it runs the loop, looks the sink
 * up again after a notice and opens or closes the meter. Both streams hand their data out through
 * drain(). Callbacks run inside the loop calls on the calling thread, so the state they share
 * needs no lock; wake() is the one call that another thread makes. After a failure the connection
 * is released and built anew.
 */
#include "desktop/pc_music/pulse_loopback.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/hearing/beat_detector.h"
#include "platform/shared_library.h"

namespace tavik {

// A stream without a process id is listed with an empty one, which differs from the program's own
// and so counts as someone else's sound. With the sink at index 3, streams on 3 that are corked
// (paused) or our own give false; one more uncorked player there gives true.
bool output_plays(const std::vector<PlaybackStream>& streams, uint32_t sink,
                  const std::string& own_process_id) {
  return std::any_of(streams.begin(), streams.end(), [&](const PlaybackStream& s) {
    return s.sink == sink && !s.corked && s.process_id != own_process_id;
  });
}

// The libpulse calls of the loopback, loaded when the listener first looks
// for a sound server: a program that never listens never maps libpulse.
struct PulseCalls {
  decltype(&::pa_context_connect) context_connect = nullptr;
  decltype(&::pa_context_disconnect) context_disconnect = nullptr;
  decltype(&::pa_context_get_server_info) context_get_server_info = nullptr;
  decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
  decltype(&::pa_context_get_sink_input_info_list) context_get_sink_input_info_list = nullptr;
  decltype(&::pa_context_get_state) context_get_state = nullptr;
  decltype(&::pa_context_new) context_new = nullptr;
  decltype(&::pa_context_set_subscribe_callback) context_set_subscribe_callback = nullptr;
  decltype(&::pa_context_subscribe) context_subscribe = nullptr;
  decltype(&::pa_context_unref) context_unref = nullptr;
  decltype(&::pa_mainloop_dispatch) mainloop_dispatch = nullptr;
  decltype(&::pa_mainloop_free) mainloop_free = nullptr;
  decltype(&::pa_mainloop_get_api) mainloop_get_api = nullptr;
  decltype(&::pa_mainloop_iterate) mainloop_iterate = nullptr;
  decltype(&::pa_mainloop_new) mainloop_new = nullptr;
  decltype(&::pa_mainloop_poll) mainloop_poll = nullptr;
  decltype(&::pa_mainloop_prepare) mainloop_prepare = nullptr;
  decltype(&::pa_mainloop_wakeup) mainloop_wakeup = nullptr;
  decltype(&::pa_operation_cancel) operation_cancel = nullptr;
  decltype(&::pa_operation_unref) operation_unref = nullptr;
  decltype(&::pa_proplist_gets) proplist_gets = nullptr;
  decltype(&::pa_stream_connect_record) stream_connect_record = nullptr;
  decltype(&::pa_stream_cork) stream_cork = nullptr;
  decltype(&::pa_stream_disconnect) stream_disconnect = nullptr;
  decltype(&::pa_stream_drop) stream_drop = nullptr;
  decltype(&::pa_stream_get_latency) stream_get_latency = nullptr;
  decltype(&::pa_stream_get_state) stream_get_state = nullptr;
  decltype(&::pa_stream_new) stream_new = nullptr;
  decltype(&::pa_stream_peek) stream_peek = nullptr;
  decltype(&::pa_stream_unref) stream_unref = nullptr;
};

namespace {

constexpr uint32_t kServerAnswerMs = 2000;
constexpr uint32_t kPeakRate = 25;  // peak values per second while metering
constexpr uint32_t kMinCaptureRate = vormelind::MonoResampler::kOutputRate;
constexpr int kWaitWithoutLimit = -1;

constexpr char kPulseLibrary[] = "libpulse.so.0";

// What can make something play, or stop playing, to the default sink.
constexpr auto kNoticesFollowed = static_cast<pa_subscription_mask_t>(
    PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);

bool load_pulse(PulseCalls& calls) {
  void* library = sim::open_shared_library(kPulseLibrary);
  if (library == nullptr) return false;
  // The chain stops at the first symbol that is not found; pulse() then hands out null, so a
  // half-filled table is never used.
  return sim::bind_symbol(library, "pa_context_connect", calls.context_connect) &&
         sim::bind_symbol(library, "pa_context_disconnect", calls.context_disconnect) &&
         sim::bind_symbol(library, "pa_context_get_server_info", calls.context_get_server_info) &&
         sim::bind_symbol(library, "pa_context_get_sink_info_by_name", calls.context_get_sink_info_by_name) &&
         sim::bind_symbol(library, "pa_context_get_sink_input_info_list",
                          calls.context_get_sink_input_info_list) &&
         sim::bind_symbol(library, "pa_context_get_state", calls.context_get_state) &&
         sim::bind_symbol(library, "pa_context_new", calls.context_new) &&
         sim::bind_symbol(library, "pa_context_set_subscribe_callback",
                          calls.context_set_subscribe_callback) &&
         sim::bind_symbol(library, "pa_context_subscribe", calls.context_subscribe) &&
         sim::bind_symbol(library, "pa_context_unref", calls.context_unref) &&
         sim::bind_symbol(library, "pa_mainloop_dispatch", calls.mainloop_dispatch) &&
         sim::bind_symbol(library, "pa_mainloop_free", calls.mainloop_free) &&
         sim::bind_symbol(library, "pa_mainloop_get_api", calls.mainloop_get_api) &&
         sim::bind_symbol(library, "pa_mainloop_iterate", calls.mainloop_iterate) &&
         sim::bind_symbol(library, "pa_mainloop_new", calls.mainloop_new) &&
         sim::bind_symbol(library, "pa_mainloop_poll", calls.mainloop_poll) &&
         sim::bind_symbol(library, "pa_mainloop_prepare", calls.mainloop_prepare) &&
         sim::bind_symbol(library, "pa_mainloop_wakeup", calls.mainloop_wakeup) &&
         sim::bind_symbol(library, "pa_operation_cancel", calls.operation_cancel) &&
         sim::bind_symbol(library, "pa_operation_unref", calls.operation_unref) &&
         sim::bind_symbol(library, "pa_proplist_gets", calls.proplist_gets) &&
         sim::bind_symbol(library, "pa_stream_connect_record", calls.stream_connect_record) &&
         sim::bind_symbol(library, "pa_stream_cork", calls.stream_cork) &&
         sim::bind_symbol(library, "pa_stream_disconnect", calls.stream_disconnect) &&
         sim::bind_symbol(library, "pa_stream_drop", calls.stream_drop) &&
         sim::bind_symbol(library, "pa_stream_get_latency", calls.stream_get_latency) &&
         sim::bind_symbol(library, "pa_stream_get_state", calls.stream_get_state) &&
         sim::bind_symbol(library, "pa_stream_new", calls.stream_new) &&
         sim::bind_symbol(library, "pa_stream_peek", calls.stream_peek) &&
         sim::bind_symbol(library, "pa_stream_unref", calls.stream_unref);
}

// Null when libpulse is not there. Loaded once, on the listener's thread.
const PulseCalls* pulse() {
  static PulseCalls calls;
  // A failed load is remembered too: later calls return null without trying again, until the
  // program restarts.
  static const bool loaded = load_pulse(calls);
  return loaded ? &calls : nullptr;
}

}  // namespace

// The default sink as the server describes it now.
struct PulseLoopback::Output {
  std::string sink;
  uint32_t index = PA_INVALID_INDEX;
  std::string monitor;
  uint32_t rate = 0;
  uint8_t channels = 0;
  std::vector<PlaybackStream> streams;
  bool done = false;
};

bool PulseLoopback::connect() {
  release();
  pulse_ = pulse();
  if (pulse_ == nullptr) return false;
  loop_ = pulse_->mainloop_new();
  if (loop_ == nullptr) return false;
  context_ = pulse_->context_new(pulse_->mainloop_get_api(loop_), "Quillop");
  // context_connect() only begins the handshake; the loop has to run until the context is ready or
  // has failed. NOAUTOSPAWN keeps libpulse from starting a server where none is running.
  if (context_ == nullptr ||
      pulse_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      !wait_for([this] { return pulse_->context_get_state(context_) == PA_CONTEXT_READY; },
                [this] { return !PA_CONTEXT_IS_GOOD(pulse_->context_get_state(context_)); })) {
    release();
    return false;
  }
  pulse_->context_set_subscribe_callback(
      context_,
      [](pa_context*, pa_subscription_event_type_t, uint32_t, void* data) {
        // Only a flag is set, so many notices between two follow() calls cost one look at the
        // server.
        static_cast<PulseLoopback*>(data)->notified_ = true;
      },
      this);
  pa_operation* subscribe = pulse_->context_subscribe(context_, kNoticesFollowed, nullptr, nullptr);
  if (subscribe != nullptr) pulse_->operation_unref(subscribe);
  own_process_id_ = std::to_string(getpid());
  // The subscription reports changes, not what already plays, so the first follow() is made to
  // look.
  notified_ = true;
  if (subscribe == nullptr || !follow()) release();
  return connected();
}

bool PulseLoopback::follow() {
  if (!dispatch()) return false;
  // Cleared before the look, not after: a notice that arrives while the answers are awaited sets
  // it again, and the next call looks once more.
  if (std::exchange(notified_, false)) {
    Output output;
    if (!look_at_output(output)) return false;
    // Both streams are tied to the monitor they were opened on.
    if (output.monitor != monitor_) {
      end_stream(capture_);
      end_stream(peak_);
    }
    monitor_ = output.monitor;
    rate_ = output.rate;
    channels_ = output.channels;
    plays_ = !monitor_.empty() && output_plays(output.streams, output.index, own_process_id_);
  }
  return follow_meter();
}

// A meter stream on the monitor counts as use of the sink: the server could
// not suspend it. Paused while the capture runs, it is not opened then.
bool PulseLoopback::follow_meter() {
  if (!plays_) {
    end_stream(peak_);
    return true;
  }
  if (peak_ != nullptr || capture_ != nullptr) return true;
  // 25 values a second make each one the peak of 40 ms, and a fragment of one float lets the
  // server send each value by itself.
  peak_ = connect_stream(kPeakRate, 1, sizeof(float), PA_STREAM_PEAK_DETECT);
  return peak_ != nullptr;
}

// The older values have waited since the last read, and the loudest of them
// could be the character's own sound of a moment ago.
bool PulseLoopback::read_peak(float& peak) {
  peak = 0.0f;
  return drain(peak_, 1, [&](const float* values, uint32_t count, uint32_t, bool, const Age&) {
    // Runs once per fragment, each overwriting the last, so the newest value is left. With nothing
    // waiting the reading is 0 and still a success.
    if (count > 0) peak = std::fabs(values[count - 1]);
  });
}

// The meter pauses while the capture runs: unread, each of its values
// would hold a block of libpulse's shared pool until the pool ran out.
bool PulseLoopback::open_capture(uint32_t fragment_ms) {
  if (rate_ < kMinCaptureRate || channels_ == 0) return false;  // an unusable format
  // Sinks with more channels are mixed down to two by the server. The fragment asked for below is
  // in bytes: 48000 Hz and 40 ms give 1920 frames, times 2 channels times 4 bytes is 15360.
  const uint8_t channels = std::min<uint8_t>(channels_, 2);
  // The server's timing tells each packet's age, however late it is drained.
  capture_ = connect_stream(rate_, channels, rate_ * fragment_ms / 1000 * channels * sizeof(float),
                            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  capture_channels_ = channels;
  if (capturing() && metering()) cork(peak_, true);
  return capturing();
}

// What the meter still holds is from before the capture, loud music most
// likely, and must not start the next one.
void PulseLoopback::stop_capture() {
  end_stream(capture_);
  // drain() also fails when follow_meter() has closed the meter, so cork() never sees a null
  // stream here.
  if (drain(peak_, 1, [](const float*, uint32_t, uint32_t, bool, const Age&) {})) cork(peak_, false);
}

bool PulseLoopback::drain_capture(const Packets& take) {
  return drain(capture_, capture_channels_, take);
}

bool PulseLoopback::begin_wait() {
  return pulse_->mainloop_prepare(loop_, kWaitWithoutLimit) >= 0;
}

// May come from another thread while the listener sits in end_wait(); pa_mainloop_wakeup() is made
// for that. loop_ must still exist, so release() must not run meanwhile.
void PulseLoopback::wake() { pulse_->mainloop_wakeup(loop_); }

bool PulseLoopback::end_wait() {
  // The poll sleeps until the server sends something or wake() is called; the dispatch runs the
  // callbacks, and a notice among them is picked up by the next follow().
  return pulse_->mainloop_poll(loop_) >= 0 && pulse_->mainloop_dispatch(loop_) >= 0;
}

// Streams go before the context and the context before the loop, as each one uses the next. The
// null checks let it be called twice or after a half-done connect().
void PulseLoopback::release() {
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
  notified_ = plays_ = false;
  monitor_.clear();
  rate_ = 0;
  channels_ = 0;
}

// Runs the main loop until done() or failed(), at most kServerAnswerMs.
template <typename Done, typename Failed>
bool PulseLoopback::wait_for(Done&& done, Failed&& failed) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerAnswerMs);
  while (!done()) {
    if (failed() || std::chrono::steady_clock::now() >= until) return false;
    // The timeout is in microseconds: a poll lasts at most about 10 ms, which limits how far the
    // deadline is overrun when nothing arrives.
    if (pulse_->mainloop_prepare(loop_, 10000) < 0 || pulse_->mainloop_poll(loop_) < 0 ||
        pulse_->mainloop_dispatch(loop_) < 0) {
      return false;
    }
  }
  return true;
}

bool PulseLoopback::context_good() const {
  return context_ != nullptr && pulse_->context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseLoopback::run(pa_operation* operation, const bool& done) {
  if (operation == nullptr) return false;
  const bool ok = wait_for([&] { return done; }, [this] { return !context_good(); });
  // After a timeout the callback could still fire and write to the caller's locals, which may be
  // gone by then; cancelling prevents that. For a finished operation it changes nothing.
  pulse_->operation_cancel(operation);
  pulse_->operation_unref(operation);
  return ok;
}

// The default sink with its monitor, rate and channels (no monitor when
// there is none), and every playback stream; false when the server failed.
bool PulseLoopback::look_at_output(Output& output) {
  // The lambdas capture nothing, as libpulse takes plain function pointers; the Output reaches
  // them through data. What info points to lives only for the callback, so its strings are copied.
  pa_operation* server = pulse_->context_get_server_info(
      context_,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto* out = static_cast<Output*>(data);
        if (info != nullptr && info->default_sink_name != nullptr) out->sink = info->default_sink_name;
        out->done = true;
      },
      &output);
  if (!run(server, output.done)) return false;
  if (output.sink.empty()) return true;
  // Still true from the first question; left so, the second run() would return before its answer.
  output.done = false;
  pa_operation* sink = pulse_->context_get_sink_info_by_name(
      context_, output.sink.c_str(),
      [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* out = static_cast<Output*>(data);
        // An entry comes with eol 0, the end with a positive and an error with a negative value.
        // An error thus also ends the wait, and leaves the monitor empty.
        if (eol != 0) {
          out->done = true;
          return;
        }
        if (info == nullptr || info->monitor_source_name == nullptr) return;
        out->index = info->index;
        out->monitor = info->monitor_source_name;
        out->rate = info->sample_spec.rate;
        out->channels = info->sample_spec.channels;
      },
      &output);
  return run(sink, output.done) && list_playback(output.streams);
}

bool PulseLoopback::list_playback(std::vector<PlaybackStream>& streams) {
  struct Listing {
    const PulseCalls* pulse;
    std::vector<PlaybackStream>& streams;
    bool done = false;
  } listing{pulse_, streams};
  pa_operation* inputs = pulse_->context_get_sink_input_info_list(
      context_,
      [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
        auto* l = static_cast<Listing*>(data);
        if (eol != 0) {
          l->done = true;
          return;
        }
        if (info == nullptr) return;
        const char* process = l->pulse->proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        l->streams.push_back({info->sink, info->corked != 0, process != nullptr ? process : ""});
      },
      &listing);
  return run(inputs, listing.done);
}

pa_stream* PulseLoopback::connect_stream(uint32_t rate, uint8_t channels, uint32_t fragment_bytes,
                                         int extra_flags) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, channels};
  pa_stream* stream = pulse_->stream_new(context_, "Musik", &spec, nullptr);
  if (stream == nullptr) return nullptr;
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = fragment_bytes;
  // DONT_MOVE ties the stream to this monitor, so a change of default sink is left to follow(),
  // which ends the stream. ADJUST_LATENCY lets the server set the device's latency to suit
  // fragsize.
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

void PulseLoopback::cork(pa_stream* stream, bool paused) {
  // Not waited for: the request goes out as the loop runs on, and the unref gives up only our
  // handle on it.
  pa_operation* operation = pulse_->stream_cork(stream, paused ? 1 : 0, nullptr, nullptr);
  if (operation != nullptr) pulse_->operation_unref(operation);
}

// Takes the pointer by reference, so that capture_ or peak_ becomes null with the stream, which
// the other methods read as closed.
void PulseLoopback::end_stream(pa_stream*& stream) {
  if (stream == nullptr) return;
  pulse_->stream_disconnect(stream);
  pulse_->stream_unref(stream);
  stream = nullptr;
}

// Runs what the server has sent: stream data and notices.
bool PulseLoopback::dispatch() {
  if (loop_ == nullptr) return false;
  // A non-blocking round returns how many events it handled, so this empties the queue; 0 or an
  // error ends it, and context_good() tells a lost connection.
  while (pulse_->mainloop_iterate(loop_, 0, nullptr) > 0) {
  }
  return context_good();
}

// For a record stream the latency is the time from the first unread frame
// to the frame the sink plays out now: that frame's age. Unknown until the
// server's first timing answer.
PulseLoopback::Age PulseLoopback::first_frame_age(pa_stream* stream) const {
  pa_usec_t latency = 0;
  int negative = 0;
  if (pulse_->stream_get_latency(stream, &latency, &negative) < 0) return std::nullopt;
  const double ms = static_cast<double>(latency) / 1000.0;
  return negative != 0 ? -ms : ms;
}

// Reads every fragment that is ready as floats; a hole counts as silence.
bool PulseLoopback::drain(pa_stream* stream, uint32_t channels, const Packets& take) {
  if (stream == nullptr || !dispatch() || pulse_->stream_get_state(stream) != PA_STREAM_READY) {
    return false;
  }
  while (true) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pulse_->stream_peek(stream, &data, &bytes) < 0) return false;
    if (bytes == 0) break;  // nothing left
    const uint32_t count = static_cast<uint32_t>(bytes / sizeof(float));
    // Read before the drop, which moves the read position and would give the age of the next
    // fragment.
    const Age age = first_frame_age(stream);
    // Bytes without data are a hole in the recording. It is passed on as zeros so that the sound
    // keeps its length, and dropped like the rest, or peek would go on returning it.
    if (data == nullptr) {
      silence_.assign(count, 0.0f);
      take(silence_.data(), count / channels, channels, true, age);
    } else {
      // data belongs to libpulse and lasts until the drop, so take must be done with it on return.
      // 15360 bytes are 3840 floats, or 1920 stereo frames.
      take(static_cast<const float*>(data), count / channels, channels, false, age);
    }
    pulse_->stream_drop(stream);
  }
  return true;
}

}  // namespace tavik

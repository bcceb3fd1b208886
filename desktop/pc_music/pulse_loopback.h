#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_operation;
struct pa_stream;

namespace tavik {

// A playback stream of the sound server, as far as the listener cares.
struct PlaybackStream {
  uint32_t sink = 0;
  bool corked = false;
  std::string process_id;  // of the program that plays it; empty when unknown
};

// Whether anything plays to the sink: a stream on it that is not paused
// and not one of the program's own, whose sounds are never music.
bool output_plays(const std::vector<PlaybackStream>& streams, uint32_t sink,
                  const std::string& own_process_id);

struct PulseCalls;

// The loopback of the default sink through libpulse, driven by its own
// non-threaded main loop on the listener's thread alone; only wake() may
// be called from another thread. The connection follows the server's
// notices about playback streams and the default sink. A peak-detecting
// stream at 25 values a second meters the sink's monitor only while
// something plays to the sink; the capture stream runs at the sink's own
// rate only while sound is heard.
class PulseLoopback {
 public:
  // The age of a packet's first frame in ms when it is read, by the sound
  // server's timing; none while the server has not told it yet.
  using Age = std::optional<double>;
  // Frames, frame count, channels, silent, age.
  using Packets = std::function<void(const float*, uint32_t, uint32_t, bool, const Age&)>;

  PulseLoopback() = default;
  PulseLoopback(const PulseLoopback&) = delete;
  PulseLoopback& operator=(const PulseLoopback&) = delete;
  ~PulseLoopback() { release(); }

  bool connected() const { return context_ != nullptr; }
  bool has_output() const { return !monitor_.empty(); }
  bool metering() const { return peak_ != nullptr; }
  bool capturing() const { return capture_ != nullptr; }
  uint32_t rate() const { return rate_; }
  // The default sink's monitor; empty when there is none.
  const std::string& monitor() const { return monitor_; }

  // Connects, asks for the server's notices and follows them once.
  bool connect();
  // Takes in the notices that came since the last call and opens or
  // closes the meter to match; false when the connection failed.
  bool follow();
  // The newest meter value; false when the stream failed.
  bool read_peak(float& peak);
  // fragment_ms: as long as the caller's pause between drains; smaller
  // fragments only wake the sound server more often.
  bool open_capture(uint32_t fragment_ms);
  void stop_capture();
  // Hands every ready packet over; false when the stream or the server failed.
  bool drain_capture(const Packets& take);
  // Waiting for the server's next notice, in halves: a wake() from another
  // thread after begin_wait() ends the wait in end_wait() at once.
  bool begin_wait();
  void wake();
  bool end_wait();
  void release();

 private:
  struct Output;

  template <typename Done, typename Failed>
  bool wait_for(Done&& done, Failed&& failed);
  bool context_good() const;
  bool run(pa_operation* operation, const bool& done);
  bool look_at_output(Output& output);
  bool list_playback(std::vector<PlaybackStream>& streams);
  bool follow_meter();
  pa_stream* connect_stream(uint32_t rate, uint8_t channels, uint32_t fragment_bytes, int extra_flags);
  void cork(pa_stream* stream, bool paused);
  void end_stream(pa_stream*& stream);
  bool drain(pa_stream* stream, uint32_t channels, const Packets& take);
  Age first_frame_age(pa_stream* stream) const;
  bool dispatch();

  const PulseCalls* pulse_ = nullptr;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* peak_ = nullptr;
  pa_stream* capture_ = nullptr;
  std::string own_process_id_;
  bool notified_ = false;  // a notice came that the last look has not seen
  bool plays_ = false;
  std::string monitor_;
  uint32_t rate_ = 0;
  uint8_t channels_ = 0;
  uint32_t capture_channels_ = 1;
  std::vector<float> silence_;
};

}  // namespace tavik

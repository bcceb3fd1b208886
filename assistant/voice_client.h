#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assistant/event_queue.h"
#include "assistant/intent_records.h"
#include "assistant/voice_documents.h"
#include "assistant/voice_transport.h"
#include "core/voice_words.h"

// One spoken exchange at a time with the speech helper: listening with a
// speech detector, waiting for the answer, and the connection check. The App
// drives it on the main thread; it reports through short events and one
// error word and never blocks.
namespace vormelind {

enum class VoiceEvent : uint8_t { None, Listening, Sent, Answer, Failed, Ended };

// The last connection check.
struct VoiceCheck {
  bool started = false;
  bool done = false;
  bool ok = false;
  std::string error;  // empty on success
  std::string version;
  std::string model;
  std::string device;
};

class VoiceClient {
 public:
  static constexpr int kEventSlots = 4;

  // Borrowed from the App's start-up ports; may stay null.
  void set_transport(VoiceTransport* transport) { transport_ = transport; }

  // Idle: starts a turn. Listening: finishes listening. Thinking: nothing.
  void start_turn(std::string_view url, std::string_view language, std::string_view context,
                  float noise_floor_db, uint32_t now_ms);
  // Sends when speech was heard, else fails with nothing heard.
  void finish_listening(uint32_t now_ms);
  // One microphone block: the speech detector and the audio hand-over.
  void feed(const int16_t* samples, uint32_t count, float level_db, bool speaker_active,
            uint32_t now_ms);
  // Takes transport results and applies the listening and answer limits.
  void poll(uint32_t now_ms);
  // False when refused at once; check().done is then already set.
  bool start_check(std::string_view url);
  // Ends a turn in progress without an answer.
  void cancel();
  VoiceEvent pop_event();  // None when the queue is empty

  VoiceState state() const { return state_; }
  VoiceError error() const { return error_; }
  const VoiceIntent& answer() const { return answer_; }
  const VoiceCheck& check() const { return check_; }
  float meter() const { return meter_; }  // 0..1, drawn while listening
  uint32_t samples_sent() const { return samples_sent_; }

  // Limits of a turn.
  uint32_t max_listen_ms = 8000;
  uint32_t no_speech_ms = 4000;  // from the start, while nothing is heard
  uint32_t silence_ms = 900;     // after the last speech block
  uint32_t answer_timeout_ms = 15000;
  uint32_t min_speech_ms = 120;  // consecutive speech before the turn counts as heard
  float margin_db = 12.0f;       // of the speech threshold above the noise floor
  float min_threshold_db = -55.0f;

 private:
  void read_turn_answer(const VoiceHttpResult& result);
  void read_check_answer(const VoiceHttpResult& result);
  void end_check(std::string_view error);
  void push_event(VoiceEvent event);
  void push_error(VoiceError error);
  void detect_speech(float level_db, uint32_t count, uint32_t now_ms);

  VoiceTransport* transport_ = nullptr;
  VoiceState state_ = VoiceState::Idle;
  VoiceIntent answer_;
  VoiceError error_ = VoiceError::None;
  bool check_running_ = false;
  VoiceCheck check_;
  uint32_t turn_started_ms_ = 0;
  uint32_t sent_ms_ = 0;
  uint32_t speech_ms_ = 0;  // the current run of consecutive speech
  uint32_t last_speech_ms_ = 0;
  bool heard_ = false;
  bool feed_failed_ = false;
  float noise_floor_db_ = -70.0f;  // positive while not yet measured
  float meter_ = 0.0f;
  uint32_t samples_sent_ = 0;
  // A full queue keeps what the App has not seen yet.
  EventQueue<VoiceEvent, kEventSlots, WhenFull::DropNewest> events_;
};

// The sentence the character says for an error, puzzled.
IntentReply voice_error_sentence(VoiceError error, bool german);

}  // namespace vormelind

/*
 * Runs one spoken turn, or one connection check, over a borrowed transport that carries a single
 * request at a time. A turn goes from Idle to Listening in start_turn, takes audio through feed,
 * moves to Thinking once heard speech is sent, and returns to Idle with an answer or an error.
 * Time limits and transport results take effect only in poll, so it has to be called regularly.
 * Results reach the caller as queued events, with the details kept in the answer, error and check
 * fields.
 */
#include "assistant/voice_client.h"

#include <algorithm>

#include "assistant/reply_builders.h"
#include "core/json.h"
#include "core/json_readers.h"

namespace vormelind {
namespace {

// Turns sample counts into milliseconds in detect_speech, so the blocks passed to feed must have
// this rate.
constexpr uint32_t kSampleRateHz = 16000;
// A floor passed at or below this was never measured by the ears.
constexpr float kUnmeasuredFloorBelowDb = -100.0f;
// Marks a floor not yet measured; any positive value would do.
constexpr float kFloorNotMeasured = 1.0f;
// The first block of an unmeasured turn sets the floor no higher than this.
constexpr float kFirstFloorCeilingDb = -50.0f;
// The meter shows 30 dB from 10 dB below the threshold, rising faster than it falls.
constexpr float kMeterBelowThresholdDb = 10.0f;
constexpr float kMeterRangeDb = 30.0f;
constexpr float kMeterRise = 0.6f;
constexpr float kMeterFall = 0.25f;

constexpr size_t kMaxCheckVersionBytes = 16;
constexpr size_t kMaxCheckModelBytes = 40;
constexpr size_t kMaxCheckDeviceBytes = 8;

// The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00 to
// 0x00000100 is 512 ms.
bool elapsed_at_least(uint32_t now_ms, uint32_t since_ms, uint32_t limit_ms) {
  return now_ms - since_ms >= limit_ms;
}

}  // namespace

void VoiceClient::start_turn(std::string_view url, std::string_view language,
                             std::string_view context, float noise_floor_db, uint32_t now_ms) {
  if (state_ == VoiceState::Listening) {
    finish_listening(now_ms);
    return;
  }
  if (state_ == VoiceState::Thinking) return;

  // Cleared only once a new turn is really asked for. A call while Thinking has returned by now
  // and leaves the turn's data alone.
  error_ = VoiceError::None;
  answer_ = VoiceIntent{};
  if (url.empty() || transport_ == nullptr) {
    push_error(VoiceError::NotConfigured);
    return;
  }
  if (!transport_->available()) {
    push_error(VoiceError::NoNetwork);
    return;
  }
  if (check_running_) {
    // The turn wins: the transport carries one request at a time.
    transport_->abort();
    check_running_ = false;
    // The aborted check will deliver no result, so it is closed here. Its ok is still false from
    // start_check.
    check_.done = true;
    check_.error = "busy";
  }
  if (!transport_->start(url, language, context)) {
    push_error(VoiceError::Busy);
    return;
  }
  state_ = VoiceState::Listening;
  speech_ms_ = 0;
  turn_started_ms_ = now_ms;
  last_speech_ms_ = now_ms;
  heard_ = false;
  feed_failed_ = false;
  meter_ = 0.0f;
  samples_sent_ = 0;
  // A measured floor such as -62 dB is taken over. At -100 dB or below, the positive marker makes
  // detect_speech set the floor from the first block.
  noise_floor_db_ = noise_floor_db > kUnmeasuredFloorBelowDb ? noise_floor_db : kFloorNotMeasured;
  push_event(VoiceEvent::Listening);
}

// Does not look at state_ itself; start_turn and poll call it only while Listening. heard_ decides
// between sending and giving up.
void VoiceClient::finish_listening(uint32_t now_ms) {
  meter_ = 0.0f;
  if (heard_) {
    if (transport_ != nullptr) transport_->finish();
    state_ = VoiceState::Thinking;
    sent_ms_ = now_ms;
    push_event(VoiceEvent::Sent);
    return;
  }
  if (transport_ != nullptr) transport_->abort();
  push_error(VoiceError::NothingHeard);
}

void VoiceClient::feed(const int16_t* samples, uint32_t count, float level_db,
                       bool speaker_active, uint32_t now_ms) {
  // The character's own voice is neither speech nor something to send.
  if (state_ != VoiceState::Listening || speaker_active) return;
  // Runs even after the hand-over has failed, so that the silence and no-speech limits can still
  // end the turn.
  detect_speech(level_db, count, now_ms);
  if (feed_failed_ || transport_ == nullptr) return;
  if (transport_->feed(samples, count)) {
    samples_sent_ += count;
  } else {
    feed_failed_ = true;  // the turn goes on without more audio
  }
}

void VoiceClient::detect_speech(float level_db, uint32_t count, uint32_t now_ms) {
  if (noise_floor_db_ > 0.5f) {
    // A loud first block may already be speech. At -30 dB the floor becomes -50 and the threshold
    // -38, so that block still counts as speech.
    noise_floor_db_ = std::min(level_db, kFirstFloorCeilingDb);
  } else if (!heard_ && level_db < noise_floor_db_) {
    // Until speech is heard the floor only sinks, to the quietest block so far. After that it
    // stays fixed, and the threshold with it.
    noise_floor_db_ = level_db;
  }
  // With the default limits a floor of -50 dB gives -38, while a floor of -70 would give -58 and
  // is raised to -55.
  const float threshold = std::max(noise_floor_db_ + margin_db, min_threshold_db);
  if (level_db >= threshold) {
    // A block of 320 samples adds 20 ms, so six in a row reach the default of 120 ms.
    speech_ms_ += count * 1000 / kSampleRateHz;
    last_speech_ms_ = now_ms;
    if (speech_ms_ >= min_speech_ms) heard_ = true;
  } else {
    // One block below the threshold restarts the run, so short clicks do not add up. heard_ stays
    // set once it is true.
    speech_ms_ = 0;
  }
  // With a threshold of -55 dB the scale runs from -65 to -35, so -50 dB gives 0.5.
  const float target = std::clamp(
      (level_db - (threshold - kMeterBelowThresholdDb)) / kMeterRangeDb, 0.0f, 1.0f);
  // Moves part of the way per block: from 0 towards 0.5 it reaches 0.3, and from there towards 0
  // it falls to 0.225.
  meter_ += (target > meter_ ? kMeterRise : kMeterFall) * (target - meter_);
}

void VoiceClient::poll(uint32_t now_ms) {
  if (transport_ == nullptr) return;
  VoiceHttpResult result;
  if (check_running_) {
    if (transport_->poll(result)) {
      check_running_ = false;
      check_.done = true;
      read_check_answer(result);
    }
    // No turn can be active here: start_check refuses unless Idle, and start_turn ends a running
    // check first.
    return;
  }
  if (state_ == VoiceState::Listening) {
    if (transport_->poll(result)) {
      // An answer before the audio was finished cannot be one to this turn.
      state_ = VoiceState::Thinking;
      meter_ = 0.0f;
      // Becomes Unreachable through status 0. Other statuses keep their meaning, so an early 503
      // is still reported as Busy.
      if (result.status == 200) result = VoiceHttpResult{0, {}, "network"};
      read_turn_answer(result);
      return;
    }
    const bool too_long = elapsed_at_least(now_ms, turn_started_ms_, max_listen_ms);
    // With the defaults, speech that last sounded at 3000 ms ends the turn at 3900 ms.
    const bool fell_silent = heard_ && elapsed_at_least(now_ms, last_speech_ms_, silence_ms);
    const bool never_spoke = !heard_ && elapsed_at_least(now_ms, turn_started_ms_, no_speech_ms);
    if (too_long || fell_silent || never_spoke) finish_listening(now_ms);
    return;
  }
  if (state_ == VoiceState::Thinking) {
    if (transport_->poll(result)) {
      read_turn_answer(result);
    } else if (elapsed_at_least(now_ms, sent_ms_, answer_timeout_ms)) {
      // The request is dropped first, so a late answer cannot be taken for the next turn's.
      transport_->abort();
      push_error(VoiceError::Timeout);
    }
  }
}

// Every path ends in Idle with one event pushed. Status 0 means that no HTTP answer arrived, and
// the error word then tells a timeout from other failures.
void VoiceClient::read_turn_answer(const VoiceHttpResult& result) {
  switch (result.status) {
    case 0:
      push_error(result.error == "timeout" ? VoiceError::Timeout : VoiceError::Unreachable);
      return;
    case 503: push_error(VoiceError::Busy); return;
    case 408: push_error(VoiceError::Timeout); return;
    case 200: {
      VoiceIntent intent;
      if (!parse_intent_answer(result.body, intent)) {
        push_error(VoiceError::ServerError);
        return;
      }
      // Stored before the event is pushed, so whoever pops Answer finds it in place.
      answer_ = std::move(intent);
      state_ = VoiceState::Idle;
      push_event(VoiceEvent::Answer);
      return;
    }
    default: push_error(VoiceError::ServerError); return;
  }
}

bool VoiceClient::start_check(std::string_view url) {
  check_ = VoiceCheck{};
  check_.started = true;
  if (transport_ == nullptr || state_ != VoiceState::Idle || check_running_) {
    end_check("busy");
    return false;
  }
  if (url.empty()) {
    end_check("no_url");
    return false;
  }
  if (!transport_->available()) {
    end_check("no_network");
    return false;
  }
  if (!transport_->start_check(url)) {
    end_check("busy");
    return false;
  }
  // Set only after the transport has accepted the request, because it makes poll treat the next
  // result as the check's.
  check_running_ = true;
  return true;
}

void VoiceClient::end_check(std::string_view error) {
  check_.done = true;
  check_.error = std::string(error);
}

// Expects done to be set by poll and fills in the rest. Success needs status 200, a true "ok" and
// a text "version"; model and device are not required.
void VoiceClient::read_check_answer(const VoiceHttpResult& result) {
  if (result.status == 0) {
    check_.error = result.error == "timeout" ? "timeout" : "unreachable";
    return;
  }
  if (result.status == 404) {
    check_.error = "not_found";
    return;
  }
  if (result.status != 200) {
    // A status of 500, for example, gives "http_500".
    check_.error = "http_" + std::to_string(result.status);
    return;
  }
  Json root;
  const Json* ok = nullptr;
  const Json* version = nullptr;
  if (json_parse(result.body, root) == JsonError::None && root.is_object()) {
    ok = json_member(root, "ok");
    version = json_member(root, "version");
  }
  if (!json_is_bool(ok) || !ok->get<bool>() || !json_is_string(version)) {
    check_.error = "invalid_answer";
    return;
  }
  check_.ok = true;
  check_.version = variant_to_text(version, kMaxCheckVersionBytes);
  check_.model = variant_to_text(json_member(root, "model"), kMaxCheckModelBytes);
  check_.device = variant_to_text(json_member(root, "device"), kMaxCheckDeviceBytes);
}

void VoiceClient::cancel() {
  // A connection check runs while the state is Idle, so cancel leaves it alone.
  if (state_ == VoiceState::Idle) return;
  if (transport_ != nullptr) transport_->abort();
  state_ = VoiceState::Idle;
  push_event(VoiceEvent::Ended);
}

void VoiceClient::push_event(VoiceEvent event) { events_.push(event); }

VoiceEvent VoiceClient::pop_event() { return events_.pop(); }

// Error and state are set before the event, so they hold even when a full queue drops it.
void VoiceClient::push_error(VoiceError error) {
  error_ = error;
  state_ = VoiceState::Idle;
  push_event(VoiceEvent::Failed);
}

IntentReply voice_error_sentence(VoiceError error, bool german) {
  const char* text = nullptr;
  switch (error) {
    case VoiceError::NotConfigured:
      text = german ? "Sprache ist noch nicht eingerichtet." : "Voice isn't set up yet.";
      break;
    case VoiceError::NoNetwork:
      text = german ? "Ich bin nicht im WLAN." : "I'm not on the Wi-Fi.";
      break;
    case VoiceError::NothingHeard:
      text = german ? "Ich hab nichts gehört." : "I didn't hear anything.";
      break;
    case VoiceError::Unreachable:
      text = german ? "Mein Sprach-Helfer antwortet nicht." : "My speech helper does not answer.";
      break;
    case VoiceError::Timeout:
      text = german ? "Das hat zu lange gedauert." : "That took too long.";
      break;
    case VoiceError::Busy:
      text = german ? "Moment, ich bin noch beim letzten Satz." : "Hold on, still on the last one.";
      break;
    // ServerError has no case of its own and gets this sentence.
    default:
      text = german ? "Da ging was schief. Nochmal?" : "Something went wrong. Again?";
      break;
  }
  return reply_puzzled(text);
}

}  // namespace vormelind

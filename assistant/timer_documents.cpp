/*
 * Translates between JSON and the timer service in both directions. A request passes through three
 * steps: the body is parsed, check_request turns it into a TimerRequest or a Failure, and only a
 * fully checked request reaches carry_out, which calls the service. The state document is a pure
 * read at the caller's moment. The options reader works the other way from the request: it skips
 * what it cannot use instead of refusing it.
 */
#include "assistant/timer_documents.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/field_error.h"
#include "core/json.h"
#include "core/json_readers.h"

namespace vormelind {
namespace {

enum class TimerAction : uint8_t { Start, Pause, Resume, Toggle, Reset, Stop, Skip, Ack };

// Ordered like TimerAction, because parse_action casts the index found here to the enum; a new
// action must take the same place in both.
constexpr std::array<std::string_view, 8> kActionWords = {
    "start", "pause", "resume", "toggle", "reset", "stop", "skip", "ack"};
constexpr std::array<std::string_view, 4> kMemberNames = {"action", "mode", "minutes", "seconds"};

constexpr int32_t kMaxMinutes = 99;
constexpr int32_t kMaxSeconds = 5999;
// 5999 s is 99:59, the service's kMaxPhaseMs in seconds, so an accepted duration is not shortened
// by its clamp.
constexpr uint32_t kMaxDurationS = 5999;

std::optional<TimerAction> parse_action(std::string_view word) {
  for (size_t i = 0; i < kActionWords.size(); ++i) {
    if (kActionWords[i] == word) return static_cast<TimerAction>(i);
  }
  return std::nullopt;
}

// A member that is absent or null counts as not given.
const Json* given(const Json& root, std::string_view key) {
  const Json* value = json_member(root, key);
  return json_is_null(value) ? nullptr : value;
}

// What a valid request asks for.
struct TimerRequest {
  // An optional left empty means the request did not give that value, which carry_out treats
  // differently from any given one.
  TimerAction action = TimerAction::Start;
  std::optional<TimerMode> mode;
  std::optional<uint32_t> duration_s;
};

// The views own nothing. For an unknown member, field points at the key inside the parsed
// document, so a failure must be used while that document is alive.
struct Failure {
  std::string_view field;
  std::string_view reason;
};

// Reads "minutes" or "seconds"; a failure names the member.
std::optional<Failure> read_count(const Json& root, std::string_view key, int32_t max,
                                  int32_t& out) {
  // On an absent or null member out keeps the caller's value, here 0, and this is not a failure.
  const Json* value = given(root, key);
  if (value == nullptr) return std::nullopt;
  if (!json_get_integer(value, out)) return Failure{key, "type"};
  if (out < 0 || out > max) return Failure{key, "range"};
  return std::nullopt;
}

std::optional<Failure> check_request(const Json& root, const TimerService& timer,
                                     TimerRequest& request) {
  // Unknown members are refused first, so a misspelt name is reported even when the action is
  // wrong as well.
  for (auto it = root.begin(); it != root.end(); ++it) {
    bool known = false;
    for (std::string_view name : kMemberNames) known = known || it.key() == name;
    if (!known) return Failure{it.key(), "unknown"};
  }

  // The action is required, so it is read without given(): absent, null and non-string all fail as
  // "type", and an unknown word as "range".
  const Json* action = json_member(root, "action");
  if (!json_is_string(action)) return Failure{"action", "type"};
  const std::optional<TimerAction> parsed = parse_action(action->get_ref<const std::string&>());
  if (!parsed) return Failure{"action", "range"};
  request.action = *parsed;

  if (const Json* mode = given(root, "mode")) {
    if (!json_is_string(mode)) return Failure{"mode", "type"};
    const std::string& word = mode->get_ref<const std::string&>();
    if (word == "timer") {
      request.mode = TimerMode::Timer;
    } else if (word == "pomodoro") {
      request.mode = TimerMode::Pomodoro;
    } else {
      return Failure{"mode", "range"};
    }
  }

  int32_t minutes = 0;
  int32_t seconds = 0;
  if (auto failure = read_count(root, "minutes", kMaxMinutes, minutes)) return failure;
  if (auto failure = read_count(root, "seconds", kMaxSeconds, seconds)) return failure;
  // A count of 0 cannot tell a given zero from a missing member, so presence is asked for
  // separately.
  const bool has_seconds = given(root, "seconds") != nullptr;
  const bool has_duration = has_seconds || given(root, "minutes") != nullptr;
  const bool sets_up = request.action == TimerAction::Start || request.action == TimerAction::Reset;

  if (has_duration) {
    const std::string_view field = has_seconds ? "seconds" : "minutes";
    // The two members add up: 1 minute and 30 seconds give 90. Each can be within its own range
    // and the sum still too long, as 99 minutes and 60 seconds make 6000. The blame goes to
    // "seconds" whenever it was given.
    const uint32_t total_s = static_cast<uint32_t>(minutes) * 60 + static_cast<uint32_t>(seconds);
    if (total_s == 0 || total_s > kMaxDurationS) return Failure{field, "range"};
    // Range is checked before use, so a pause with 0 minutes fails as "range" and a pause with 5
    // minutes as "action".
    if (!sets_up) return Failure{field, "action"};
    if (request.mode == TimerMode::Pomodoro) return Failure{field, "mode"};
    request.duration_s = total_s;
    // The checks below cannot apply here: only start and reset get this far with a duration.
    return std::nullopt;
  }
  if (request.mode && !sets_up) return Failure{"mode", "action"};
  // This is judged by the timer's present mode, since a skip that carries a mode was refused just
  // above.
  if (request.action == TimerAction::Skip && timer.mode == TimerMode::Timer) {
    return Failure{"action", "mode"};
  }
  return std::nullopt;
}

// Expects a request that passed check_request; it does no checking of its own and reports nothing.
void carry_out(TimerService& timer, const TimerRequest& request, uint32_t now_ms) {
  switch (request.action) {
    case TimerAction::Start:
      // set_timer switches to the plain timer and leaves it idle, even out of a running Pomodoro,
      // so the resume below is what starts it.
      if (request.duration_s) {
        timer.set_timer(*request.duration_s * 1000, now_ms);
      } else if (request.mode && *request.mode != timer.mode) {
        // Naming the mode already in use changes nothing, so a paused phase goes on from where it
        // stood instead of starting over.
        timer.set_mode(*request.mode, now_ms);
      }
      timer.resume(now_ms);
      return;
    case TimerAction::Reset:
      if (request.duration_s) {
        timer.set_timer(*request.duration_s * 1000, now_ms);
      } else if (request.mode) {
        // Unlike start, a reset calls set_mode even for the present mode, which also returns to
        // that mode's first phase.
        timer.set_mode(*request.mode, now_ms);
      } else {
        timer.reset(now_ms);
      }
      return;
    case TimerAction::Pause: timer.pause(now_ms); return;
    case TimerAction::Resume: timer.resume(now_ms); return;
    case TimerAction::Toggle: timer.toggle(now_ms); return;
    case TimerAction::Stop: timer.reset(now_ms); return;
    case TimerAction::Skip: timer.skip(now_ms); return;
    case TimerAction::Ack: timer.acknowledge(); return;
  }
}

// Rounds down, so 90000 ms gives 1, and caps at 255 so that the narrowing cast cannot wrap.
uint8_t whole_minutes(uint32_t ms) {
  return static_cast<uint8_t>(std::min<uint32_t>(ms / 60000, 255));
}

}  // namespace

bool parse_timer_request(TimerService& timer, std::string_view body, uint32_t now_ms,
                         std::string* field_out, std::string* reason_out) {
  Json root;
  // Valid JSON that is not an object, such as an array, is refused like broken text.
  if (json_parse(body, root) != JsonError::None || !root.is_object()) {
    store_field_error(field_out, reason_out, "", "invalid_json");
    return false;
  }
  TimerRequest request;
  if (const std::optional<Failure> failure = check_request(root, timer, request)) {
    store_field_error(field_out, reason_out, failure->field, failure->reason);
    return false;
  }
  // The first point at which the timer is changed; each failure has returned before it.
  carry_out(timer, request, now_ms);
  return true;
}

std::string write_timer_state(const TimerService& timer, uint32_t now_ms) {
  const uint32_t remaining = timer.remaining_ms(now_ms);
  Json doc = Json::object();
  doc["state"] = timer_state_name(timer.state);
  doc["mode"] = timer_mode_name(timer.mode);
  doc["phase"] = timer_phase_name(timer.phase);
  doc["duration_s"] = timer.duration / 1000;
  // Rounded up so that 0 appears only when the time is really over: 1 ms left gives 1, 59001 ms
  // gives 60.
  doc["remaining_s"] = remaining / 1000 + (remaining % 1000 != 0 ? 1 : 0);
  doc["remaining_ms"] = remaining;
  if (timer.mode == TimerMode::Pomodoro) {
    doc["round"] = timer.round();
    doc["rounds"] = timer.config.rounds;
  }
  doc["completed"] = timer.completed;
  // A paused work phase does not count as focus.
  doc["focus"] = timer.phase == TimerPhase::Work && timer.state == TimerState::Running;
  if (timer.alert == TimerEvent::None) {
    doc["alert"] = nullptr;
  } else {
    doc["alert"] = timer_event_name(timer.alert);
  }
  Json& config = doc["config"];
  config["timer_s"] = timer.config.timer_ms / 1000;
  config["work_s"] = timer.config.work_ms / 1000;
  config["break_s"] = timer.config.short_break_ms / 1000;
  config["long_break_s"] = timer.config.long_break_ms / 1000;
  config["rounds"] = timer.config.rounds;
  return json_write(doc);
}

bool parse_timer_options(std::string_view text, TimerOptions& options) {
  if (text.empty()) return true;
  Json root;
  if (json_parse(text, root) != JsonError::None || !root.is_object()) return false;

  // Starting from the caller's record is what lets an unusable member keep its present value.
  TimerOptions read = options;
  // A word other than these two leaves the mode as it was.
  if (const Json* mode = json_member(root, "mode"); json_is_string(mode)) {
    const std::string& word = mode->get_ref<const std::string&>();
    if (word == "pomodoro") read.mode = TimerMode::Pomodoro;
    if (word == "timer") read.mode = TimerMode::Timer;
  }
  read_int_in_range(json_member(root, "preset_1"), read.presets[0], 1, 99);
  read_int_in_range(json_member(root, "preset_2"), read.presets[1], 1, 99);
  read_int_in_range(json_member(root, "preset_3"), read.presets[2], 1, 99);
  // The plain timer has no key of its own: it is the middle quick-start button.
  read.timer_ms = read.presets[1] * 60000u;
  read_int_in_range(json_member(root, "step"), read.step, 1, 10);

  // The present lengths are the starting values, since the three products below are written back
  // whether or not a member was given.
  uint8_t work_min = whole_minutes(read.work_ms);
  uint8_t break_min = whole_minutes(read.short_break_ms);
  uint8_t long_break_min = whole_minutes(read.long_break_ms);
  read_int_in_range(json_member(root, "work_min"), work_min, 1, 99);
  read_int_in_range(json_member(root, "break_min"), break_min, 1, 30);
  read_int_in_range(json_member(root, "long_break_min"), long_break_min, 1, 60);
  read.work_ms = work_min * 60000u;
  read.short_break_ms = break_min * 60000u;
  read.long_break_ms = long_break_min * 60000u;

  read_int_in_range(json_member(root, "rounds"), read.rounds, 2, 8);
  read_bool_if_bool(json_member(root, "auto_break"), read.auto_break);
  read_bool_if_bool(json_member(root, "auto_work"), read.auto_work);
  read_bool_if_bool(json_member(root, "quiet"), read.quiet);
  options = read;
  return true;
}

}  // namespace vormelind

/*
 * Takes the assistant's hook events, reports the state of its sessions, and reads or controls the
 * timer. An event goes to the session tracker if the device has one; otherwise it is translated
 * here into the App's focus and finish events, never both. The status and the timer answer 501
 * when the device lacks the part behind them.
 */
#include "assistant/claude_event.h"
#include "assistant/claude_sessions.h"
#include "assistant/claude_status.h"
#include "assistant/timer_documents.h"
#include "core/json.h"
#include "webapi/web_api.h"

// The coding assistant's hook door, its status document and the timer.
namespace vormelind {

namespace {

// What the App's event sink takes.
constexpr uint8_t kFocusOn = 0;
constexpr uint8_t kFocusOff = 1;
constexpr uint8_t kTaskFinished = 2;

}  // namespace

ApiResponse WebApi::post_event(const ApiRequest& request) {
  const Settings& settings = device_->settings();
  // Checked before the body is parsed, so a switched-off module answers 409 even to a malformed
  // event.
  if (!settings.modules.claude) return error_response(409, "module_off", "modules.claude");
  ClaudeEvent event;
  event.type = ClaudeHookType::Clear;
  std::string field;
  std::string reason;
  if (!parse_claude_event(request.body, &event, &field, &reason)) {
    return refusal_response(field, reason);
  }

  if (ClaudeSessions* sessions = device_->claude()) {
    sessions->on_event(event, device_->now_ms());
  } else {
    // Without the status module the App still follows the wait and its end.
    switch (event.type) {
      case ClaudeHookType::Waiting: {
        std::string owner = event.message;
        // A wait without a message still needs a text to show. Any language other than "en" gets
        // the German one.
        if (owner.empty()) {
          owner = settings.language == "en" ? "Claude is waiting for you"
                                            : "Claude wartet auf dich";
        }
        device_->event(kFocusOn, owner.c_str());
        break;
      }
      case ClaudeHookType::Done:
        // The focus is ended first and the finished task reported after it. Clear and End below
        // only end the focus.
        device_->event(kFocusOff, nullptr);
        device_->event(kTaskFinished, nullptr);
        break;
      case ClaudeHookType::Clear:
      case ClaudeHookType::End:
        device_->event(kFocusOff, nullptr);
        break;
      // Other event types change nothing here and are still answered with ok.
      default:
        break;
    }
  }
  Json answer = Json::object();
  answer["ok"] = true;
  // Read after the event has been passed on, so a mood that it changed at once is already in the
  // answer.
  answer["mood"] = device_->mood_name();
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

ApiResponse WebApi::get_claude(const ApiRequest& /*request*/) {
  const ClaudeSessions* sessions = device_->claude();
  if (sessions == nullptr) return error_response(501, "not_supported");
  Json status;
  // The writer returns text, so it is parsed back into an object to let "enabled" be added. Text
  // that fails here is the device's own error, hence 500.
  if (json_parse(write_claude_status(*sessions, device_->now_ms()), status) != JsonError::None ||
      !status.is_object()) {
    return error_response(500, "internal");
  }
  status["enabled"] = device_->settings().modules.claude;
  ApiResponse response;
  send_json(response, 200, status);
  return response;
}

ApiResponse WebApi::handle_timer(const ApiRequest& request) {
  TimerService* timer = device_->timer();
  if (timer == nullptr) return error_response(501, "not_supported");
  // Read once, so that a command and the state answered after it refer to the same moment.
  const uint32_t now = device_->now_ms();
  // Any method other than POST leaves the timer alone and just gets its state.
  if (request.method == "POST") {
    std::string field;
    std::string reason;
    if (!parse_timer_request(*timer, request.body, now, &field, &reason)) {
      return refusal_response(field, reason);
    }
  }
  ApiResponse response;
  response.body = write_timer_state(*timer, now);
  return response;
}

}  // namespace vormelind

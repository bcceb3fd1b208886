// libFuzzer entry: any bytes as the body of "/api/timer", of "/api/event" and
// of a speech helper's answer. A refused body changes nothing; an accepted
// answer holds only values within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assistant/claude_event.h"
#include "assistant/timer_documents.h"
#include "assistant/voice_documents.h"
#include "core/entity_ids.h"

namespace {

using namespace vormelind;

void timer_request(const std::string& body) {
  TimerService timer;
  timer.resume(0);
  // Both snapshots are written for the same time, 1000, so a difference after a refusal can only
  // come from the parser.
  const std::string before = write_timer_state(timer, 1000);
  std::string field;
  std::string reason;
  if (!parse_timer_request(timer, body, 1000, &field, &reason)) {
    if (write_timer_state(timer, 1000) != before || reason.empty()) std::abort();
    return;
  }
  timer.update(5000000);
  if (timer.duration < kMinPhaseMs || timer.duration > kMaxPhaseMs) std::abort();
}

void hook_event(const std::string& body) {
  ClaudeEvent event;
  // A marker value: if a refused body has overwritten it, the parser wrote to its output too
  // early.
  event.project = "before";
  std::string reason;
  if (!parse_claude_event(body, &event, nullptr, &reason)) {
    if (event.project != "before" || reason.empty()) std::abort();
    return;
  }
  if (event.session.size() > 16 || event.project.size() > 24 || event.message.size() > 48) {
    std::abort();
  }
  // An accepted event also goes through a fresh session list, where the only demand is that it
  // does not crash.
  ClaudeSessions sessions;
  sessions.on_event(event, 0);
}

void intent_answer(const std::string& body) {
  VoiceIntent intent;
  if (!parse_intent_answer(body, intent)) return;
  if (!is_intent_word(intent.intent)) std::abort();
  // -1 passes but 0 does not: valid values are -1 and 1 to 86400. Hours and percent below do
  // accept 0.
  if (intent.seconds == 0 || intent.seconds > 86400 || intent.seconds < -1) std::abort();
  if (intent.hours > 48 || intent.hours < -1 || intent.percent > 100 || intent.percent < -1) {
    std::abort();
  }
  if (!intent.entity_id.empty() && !is_valid_entity_id(intent.entity_id)) std::abort();
  if (intent.text.size() > 200 || intent.name.size() > 48) std::abort();
}

}  // namespace

// The string copy keeps embedded zero bytes and the exact size. Each of the three checks builds
// its own objects, so none sees what another left behind; abort() is what libFuzzer records as a
// failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  timer_request(body);
  hook_event(body);
  intent_answer(body);
  return 0;
}

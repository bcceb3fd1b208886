/*
 * Translates between the app's records and the JSON exchanged with the speech helper. Outgoing, it
 * packs entity and character names into a size-limited context document encoded as base64url.
 * Incoming, it checks the answer field by field and limits numbers and texts, so that the answer
 * code works with known words and bounded values. An answer with a usable intent word is kept even
 * if its parameters are bad; only a body without one is rejected.
 */
#include "assistant/voice_documents.h"

#include <algorithm>

#include "core/base64url.h"
#include "core/entity_ids.h"
#include "core/json.h"
#include "core/json_readers.h"
#include "core/text_helpers.h"

namespace vormelind {

// The list of words that pass parse_intent_answer unchanged. A new intent has to be added here and
// counted in kIntentWordCount, or it arrives as "unknown".
const std::array<std::string_view, kIntentWordCount> kIntentWords = {
    "timer.start",        "timer.stop",          "timer.pause",
    "timer.resume",       "timer.remaining",     "pomodoro.start",
    "weather.now",        "weather.later",       "ha.turn_on",
    "ha.turn_off",        "ha.activate",         "ha.not_found",
    "claude.status",      "volume.up",           "volume.down",
    "volume.mute",        "volume.unmute",       "volume.set",
    "time.now",           "greeting.night",      "greeting.morning",
    "character.switch",   "smalltalk.hello",     "smalltalk.how_are_you",
    "smalltalk.compliment", "smalltalk.thanks",  "smalltalk.name",
    "smalltalk.insult",   "calendar.today",      "calendar.next",
    "music.pause",        "music.resume",        "music.next",
    "music.previous",     "music.now",           "music.volume_up",
    "music.volume_down",  "music.volume_set",    "unknown",
    "none"};

namespace {

constexpr size_t kMaxContextEntities = 32;
// What the helper's prompt can hold of entity names.
constexpr size_t kEntityBudgetBytes = 1500;
// Added for each entity on top of its id and name when the budget is counted.
constexpr size_t kEntityOverheadBytes = 10;
constexpr size_t kMaxContextCharacters = 16;
constexpr size_t kMaxContextNameBytes = 64;

// Limits the number only. What the timer can really run is decided later in timer_case, which can
// still answer that the length is too long.
constexpr int32_t kMaxTimerSeconds = 86400;
constexpr int32_t kMaxForecastHours = 48;

constexpr size_t kMaxWhenBytes = 16;
constexpr size_t kMaxEntityNameBytes = 48;
constexpr size_t kMaxReasonBytes = 24;
constexpr size_t kMaxCharacterBytes = 24;
constexpr size_t kMaxLanguageBytes = 4;
constexpr size_t kMaxTextBytes = 200;

Json pair(const NamedId& item) { return Json::array({item.id, item.name}); }

// A missing or unreadable number leaves the field at its default, and so does a "seconds" of zero
// or less.
void read_params(const Json& params, VoiceIntent& intent) {
  int32_t value = 0;
  if (json_get_integer(json_member(params, "seconds"), value) && value > 0) {
    intent.seconds = std::min(value, kMaxTimerSeconds);
  }
  intent.when = variant_to_text(json_member(params, "when"), kMaxWhenBytes);
  if (json_get_integer(json_member(params, "hours"), value)) {
    // All negative values become -1, and 100 becomes 48.
    intent.hours = value < 0 ? -1 : std::min(value, kMaxForecastHours);
  }
  // The id is checked whole: a cut id could name another entity.
  const Json* entity_id = json_member(params, "entity_id");
  if (json_is_string(entity_id) && is_valid_entity_id(entity_id->get_ref<const std::string&>())) {
    intent.entity_id = entity_id->get_ref<const std::string&>();
  }
  intent.name = variant_to_text(json_member(params, "name"), kMaxEntityNameBytes);
  intent.reason = variant_to_text(json_member(params, "reason"), kMaxReasonBytes);
  if (json_get_integer(json_member(params, "percent"), value)) {
    // 130 becomes 100 and -5 becomes 0, which answer_volume treats as muting for "volume.set".
    intent.percent = std::clamp(value, 0, 100);
  }
  intent.character = variant_to_text(json_member(params, "character"), kMaxCharacterBytes);
}

// These intents cannot be carried out without an entity id. "ha.not_found" is left out because it
// already reports that there is none.
bool names_an_entity(std::string_view intent) {
  return intent == "ha.turn_on" || intent == "ha.turn_off" || intent == "ha.activate";
}

}  // namespace

bool is_intent_word(std::string_view word) {
  return std::find(kIntentWords.begin(), kIntentWords.end(), word) != kIntentWords.end();
}

std::string write_voice_context(const NameList& entities, const NameList& characters,
                                std::string_view character, std::string_view name) {
  Json doc = Json::object();
  Json& entity_list = doc["entities"] = Json::array();
  size_t cost = 0;
  for (const NamedId& entity : entities) {
    if (entity_list.size() == kMaxContextEntities) break;
    cost += entity.id.size() + entity.name.size() + kEntityOverheadBytes;
    // Stops at the first entity that goes over, even if a shorter one follows, so earlier entries
    // take precedence. At 50 bytes each, overhead included, 30 fit exactly into 1500 and the 31st
    // ends the list.
    if (cost > kEntityBudgetBytes) break;
    entity_list.push_back(pair(entity));
  }
  Json& character_list = doc["characters"] = Json::array();
  for (const NamedId& item : characters) {
    if (character_list.size() == kMaxContextCharacters) break;
    character_list.push_back(pair(item));
  }
  doc["character"] = std::string(character);
  doc["name"] = cut_utf8(name, kMaxContextNameBytes);
  return base64url_encode(json_write(doc));
}

// Fills a local record and moves it to out at the end, so out is untouched when the result is
// false.
bool parse_intent_answer(std::string_view body, VoiceIntent& out) {
  Json root;
  if (json_parse(body, root) != JsonError::None || !root.is_object()) return false;
  const Json* intent_word = json_member(root, "intent");
  if (!json_is_string(intent_word)) return false;

  VoiceIntent read;
  const std::string& word = intent_word->get_ref<const std::string&>();
  // A word outside the list does not fail the answer. It becomes "unknown" and the recognised text
  // is still delivered.
  read.intent = is_intent_word(word) ? word : "unknown";
  if (const Json* params = json_member(root, "params"); json_is_object(params)) {
    read_params(*params, read);
  }
  read.language = variant_to_text(json_member(root, "language"), kMaxLanguageBytes);
  read.text = variant_to_text(json_member(root, "text"), kMaxTextBytes);
  int32_t asr_ms = 0;
  if (json_get_integer(json_member(root, "asr_ms"), asr_ms)) read.asr_ms = asr_ms;
  // Covers both a missing id and one that read_params refused. The spoken name stays in the
  // record, while any reason the helper sent is replaced.
  if (names_an_entity(read.intent) && read.entity_id.empty()) {
    read.intent = "ha.not_found";
    read.reason = "unknown_name";
  }
  out = std::move(read);
  return true;
}

}  // namespace vormelind


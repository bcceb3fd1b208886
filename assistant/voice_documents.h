#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "assistant/name_list.h"

// The two documents of a voice turn: the request context that tells the
// speech helper which names it may resolve, and the helper's answer.
namespace vormelind {

inline constexpr size_t kIntentWordCount = 40;
// The words the helper may answer with; the dispatcher answers each.
extern const std::array<std::string_view, kIntentWordCount> kIntentWords;

bool is_intent_word(std::string_view word);

// The helper's answer; every field keeps its default when the helper did not
// send it in a usable form.
struct VoiceIntent {
  std::string intent;
  int32_t seconds = -1;   // timer length, 1..86400
  std::string when;       // day or time word
  int32_t hours = -1;     // forecast distance, 0..48
  std::string entity_id;  // a valid Home Assistant entity id
  std::string name;       // the entity's spoken name
  std::string reason;     // why no entity was found
  int32_t percent = -1;   // volume, 0..100
  std::string character;
  std::string language;  // the language the helper heard
  std::string text;      // what the helper recognised
  int32_t asr_ms = 0;
};

// Base64url of a compact JSON object: at most 32 entity pairs within a byte
// budget, at most 16 characters, the current character and the display name.
std::string write_voice_context(const NameList& entities, const NameList& characters,
                                std::string_view character, std::string_view name);

// Reads a status-200 turn answer. False when the body does not parse, its
// root is not an object or it has no string "intent"; `out` is then untouched.
bool parse_intent_answer(std::string_view body, VoiceIntent& out);

}  // namespace vormelind

/*
 * Names the voice enumerations by array index, parses gestures from the same array that names
 * them, and settles the effective voice language. Each array must keep its enumeration's order.
 */
#include "core/voice_words.h"

#include <cstring>
#include <initializer_list>

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kVoiceStateWords[] = {"idle", "listening", "thinking"};
constexpr const char* kVoiceErrorWords[] = {"", "not_configured", "no_network", "nothing_heard",
                                            "unreachable", "timeout", "busy", "server_error"};
constexpr const char* kGestureWords[] = {"double_tap", "button"};

}  // namespace

const char* voice_state_name(VoiceState v) { return word_at(kVoiceStateWords, idx(v), "idle"); }
const char* voice_error_name(VoiceError v) { return word_at(kVoiceErrorWords, idx(v), ""); }
const char* gesture_name(Gesture v) { return word_at(kGestureWords, idx(v), "double_tap"); }
bool parse_gesture(const char* word, Gesture* out) { return parse_word(kGestureWords, word, out); }
// Anything but the three listed words, "follow" and null included, takes the interface language:
// "en" stays "en", everything else becomes "de".
const char* resolve_voice_language(const char* voice_language, const char* ui_language) {
  if (voice_language != nullptr) {
    for (const char* word : {"auto", "de", "en"}) {
      // Returns the literal, not the caller's pointer, so the result outlives the caller's buffer.
      if (std::strcmp(voice_language, word) == 0) return word;
    }
  }
  return (ui_language != nullptr && std::strcmp(ui_language, "en") == 0) ? "en" : "de";
}

}  // namespace vormelind

#pragma once

#include <cstdint>

// The voice assistant's state, its errors and the gesture that starts it.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class VoiceState : uint8_t { Idle, Listening, Thinking };
enum class VoiceError : uint8_t {
  None, NotConfigured, NoNetwork, NothingHeard, Unreachable, Timeout, Busy, ServerError
};
enum class Gesture : uint8_t { DoubleTap, Button };

// Never null; a value outside the enumeration gives its fallback word.
const char* voice_state_name(VoiceState v);
const char* voice_error_name(VoiceError v);
const char* gesture_name(Gesture v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_gesture(const char* word, Gesture* out);

// The effective voice language: "auto", "de" or "en".
const char* resolve_voice_language(const char* voice_language, const char* ui_language);

}  // namespace vormelind

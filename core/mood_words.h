#pragma once

#include <cstdint>

// The ghost's moods and what stirs them: the words the journal, the test API and the art use.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class Mood : uint8_t { Awake, Happy, Tired, Sulky, Waiting, Asleep };
enum class Emotion : uint8_t { None, Happy, Love, Proud, Sulky, Sleepy, Puzzled };
enum class DreamTopic : uint8_t {
  Timeless, Music, Rain, Snow, Sun, Claude, TestsRed, Pomodoro, Calendar,
  Petting, Adult
};
enum class EventSource : uint8_t {
  None, Touch, Claude, Music, Timer, Calendar, Sound, Voice, Presence, Off
};

// Never null; a value outside the enumeration gives its fallback word.
const char* mood_name(Mood v);
const char* emotion_name(Emotion v);
const char* dream_topic_name(DreamTopic v);
const char* event_source_name(EventSource v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_mood(const char* word, Mood* out);

}  // namespace vormelind

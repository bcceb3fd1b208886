#pragma once

#include <cstdint>

// The journal's events, counters and greetings, and the adult scenes numbered by event.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class JournalEvent : uint8_t {
  Morning, Smoke, EyeRoll, Poke, TestsRed, PomodoroQuit, MusicRepeat, NightShift
};
// One adult scene for each journal event; bit n of a scene mask is event n.
inline constexpr uint32_t kAdultSceneCount = 8;
enum class JournalMetric : uint8_t {
  Strokes, Taps, Pomodoros, ClaudeDone, Days, BestStreak, WeatherKinds, Bond
};
enum class GreetingKind : uint8_t { First, Back, Early, Late, Usual };
enum class Chattiness : uint8_t { Off, Rare, Normal };

// Never null; a value outside the enumeration gives its fallback word.
const char* journal_event_name(JournalEvent v);
const char* metric_name(JournalMetric v);
const char* greeting_kind_name(GreetingKind v);
const char* chattiness_name(Chattiness v);
// The word of the journal event that scene `index` belongs to.
const char* adult_scene_name(uint32_t index);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_journal_event(const char* word, JournalEvent* out);
bool parse_chattiness(const char* word, Chattiness* out);

}  // namespace vormelind

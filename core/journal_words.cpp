/*
 * Maps the journal's enumerations to words by position: an enumerator's number is its index, so
 * each table must keep the order in which the header declares the values. Events and chattiness
 * also parse back, through the same tables that name them.
 */
#include "core/journal_words.h"

#include <iterator>

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kJournalEventWords[] = {"morning", "smoke", "eye_roll", "poke",
                                              "tests_red", "pomodoro_quit", "music_repeat", "night_shift"};
// Scenes borrow the event words, so both counts must agree; a swapped pair of words would still
// compile.
static_assert(std::size(kJournalEventWords) == kAdultSceneCount);
constexpr const char* kMetricWords[] = {"strokes", "taps", "pomodoros", "claude_done",
                                        "days", "best_streak", "weather_kinds", "bond"};
constexpr const char* kGreetingKindWords[] = {"first", "back", "early", "late", "usual"};
constexpr const char* kChattinessWords[] = {"off", "rare", "normal"};

}  // namespace

const char* journal_event_name(JournalEvent v) { return word_at(kJournalEventWords, idx(v), ""); }
const char* metric_name(JournalMetric v) { return word_at(kMetricWords, idx(v), ""); }
const char* greeting_kind_name(GreetingKind v) { return word_at(kGreetingKindWords, idx(v), ""); }
// Unlike the others, the fallback here is itself a word that parse_chattiness accepts.
const char* chattiness_name(Chattiness v) { return word_at(kChattinessWords, idx(v), "normal"); }
const char* adult_scene_name(uint32_t index) { return word_at(kJournalEventWords, index, ""); }
bool parse_journal_event(const char* word, JournalEvent* out) {
  return parse_word(kJournalEventWords, word, out);
}
bool parse_chattiness(const char* word, Chattiness* out) {
  return parse_word(kChattinessWords, word, out);
}

}  // namespace vormelind

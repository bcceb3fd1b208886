/*
 * Turns mood, emotion, dream topic and event source values into fixed words, and a mood word back
 * into its value. Each table is indexed by the enumerator's number, so its order has to follow the
 * enumeration in core/mood_words.h. Tired is 2 there and gives "tired".
 */
#include "core/mood_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kMoodWords[] = {"awake", "happy", "tired", "sulky", "waiting", "asleep"};
constexpr const char* kEmotionWords[] = {"none", "happy", "love", "proud", "sulky", "sleepy", "puzzled"};
// A two-part enumerator is written with an underscore: TestsRed, number 6, is "tests_red".
constexpr const char* kDreamTopicWords[] = {"timeless", "music", "rain", "snow", "sun", "claude",
                                            "tests_red", "pomodoro", "calendar", "petting", "adult"};
constexpr const char* kEventSourceWords[] = {"none", "touch", "claude", "music", "timer",
                                             "calendar", "sound", "voice", "presence", "off"};

}  // namespace

const char* mood_name(Mood v) { return word_at(kMoodWords, idx(v), "awake"); }
const char* emotion_name(Emotion v) { return word_at(kEmotionWords, idx(v), "none"); }
const char* dream_topic_name(DreamTopic v) { return word_at(kDreamTopicWords, idx(v), ""); }
const char* event_source_name(EventSource v) { return word_at(kEventSourceWords, idx(v), "none"); }
bool parse_mood(const char* word, Mood* out) { return parse_word(kMoodWords, word, out); }

}  // namespace vormelind

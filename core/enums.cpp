/*
 * Translates between enumeration values and their fixed words, mainly through tables in which a
 * word's position is the numeric value. For printing, word_at reads the table and returns the
 * caller's fallback when the value lies past the end. For parsing, parse_word scans the same
 * table, while parse_by_values asks a name function for the word of each listed value. Words must
 * therefore stand in the order of their enumerators, because a swap on either side still compiles
 * and changes what is printed and parsed. Returned strings are literals, so callers may keep the
 * pointer and must not free it.
 */
#include "core/enums.h"

#include <cstring>
#include <iterator>

namespace vormelind {
namespace {

// N is deduced from the array, so the bound follows the table when words are added. The index is
// unsigned, which makes one comparison enough: with the six mood words, index 5 gives "asleep" and
// index 6 gives the fallback.
template <size_t N>
const char* word_at(const char* const (&words)[N], uint32_t index, const char* other) {
  return index < N ? words[index] : other;
}

// Linear scan in value order; the first exact match wins.
template <typename E, size_t N>
bool parse_word(const char* const (&words)[N], const char* word, E* out, size_t first = 0) {
  // strcmp must not be given a null pointer, so this test has to come before the scan.
  if (word == nullptr) return false;
  for (size_t i = first; i < N; ++i) {
    if (std::strcmp(words[i], word) == 0) {
      // The position is cast straight to the enumeration, which is right only when the values
      // count up from 0 in table order. For example "tired" is found at position 2 and becomes
      // Mood::Tired.
      if (out != nullptr) *out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// For enumerations whose values are not 0..N-1: compare with each value's name.
template <typename E, size_t N>
bool parse_by_values(const E (&values)[N], const char* (*name)(E), const char* word, E* out) {
  if (word == nullptr) return false;
  for (E v : values) {
    // Comparing with the name function's own output keeps one spelling for both directions. The
    // list of values has to be complete, because an enumerator left out of it can still be printed
    // but no longer parsed.
    if (std::strcmp(name(v), word) == 0) {
      if (out != nullptr) *out = v;
      return true;
    }
  }
  return false;
}

constexpr const char* kMoodWords[] = {"awake", "happy", "tired", "sulky", "waiting", "asleep"};
constexpr const char* kSoundWords[] = {
    "", "chirp", "happy", "alert", "timer_done", "claude_waiting", "claude_tests_passed",
    "claude_tests_failed", "claude_merged", "claude_drink", "yawn", "huff", "giggle",
    "startle", "saved", "unlock", "greeting", "listen_start", "listen_end", "calendar",
    "hum", "hey", "whoosh", "pop", "purr", "sip", "lighter", "exhale", "sigh", "grumble",
    "bleep", "scratch", "boing", "knock", "brr"};
// Stops the build when the word count and kSoundCount drift apart. Only the count is checked, so
// two swapped words would pass.
static_assert(std::size(kSoundWords) == kSoundCount);
constexpr const char* kSoundEventWords[] = {"none", "startle", "knock", "music_start", "music_stop",
                                            "beat", "silence_start", "silence_end", "heard"};
// Numbers belong to one table only. The word "knock" is 3 here, 2 among the sound events and 33
// among the sounds, so a value must not be carried from one enumeration to another by a cast.
constexpr const char* kMicSignalWords[] = {"off", "quiet", "bang", "knock", "music", "talk", "loud"};
constexpr const char* kWaveformWords[] = {"square", "pulse", "triangle", "sine", "noise"};
constexpr const char* kPropWords[] = {"umbrella", "warm", "snow", "sunglasses", "sweat", "windy",
                                      "thunder", "fog", "night", "focus", "listening", "music"};
constexpr const char* kEmotionWords[] = {"none", "happy", "love", "proud", "sulky", "sleepy", "puzzled"};
constexpr const char* kDreamTopicWords[] = {"timeless", "music", "rain", "snow", "sun", "claude",
                                            "tests_red", "pomodoro", "calendar", "petting", "adult"};
constexpr const char* kEventSourceWords[] = {"none", "touch", "claude", "music", "timer",
                                             "calendar", "sound", "voice", "presence", "off"};
// Serves both journal_event_name and adult_scene_name, so changing a word or its position here
// changes the output of both.
constexpr const char* kJournalEventWords[] = {"morning", "smoke", "eye_roll", "poke",
                                              "tests_red", "pomodoro_quit", "music_repeat", "night_shift"};
// A new journal event also needs a scene and a larger kAdultSceneCount, otherwise the build stops
// here.
static_assert(std::size(kJournalEventWords) == kAdultSceneCount);
constexpr const char* kMetricWords[] = {"strokes", "taps", "pomodoros", "claude_done",
                                        "days", "best_streak", "weather_kinds", "bond"};
constexpr const char* kAccessorySlotWords[] = {"head", "eyes", "ears", "neck", "hand", "above"};
constexpr const char* kGreetingKindWords[] = {"first", "back", "early", "late", "usual"};
constexpr const char* kChattinessWords[] = {"off", "rare", "normal"};
constexpr const char* kReactionWords[] = {"happy", "startle", "alert", "say"};
constexpr const char* kClaudeActivityWords[] = {"thinking", "reading", "writing", "running",
                                                "building", "long_build", "testing", "tests_passed",
                                                "tests_failed", "subagent", "merged", "drink"};
// The three activity tables overlap in words but not in numbers: "reading" is 0 here, 1 in
// kClaudeActivityWords and 2 in kSessionActivityWords. Converting between them needs an explicit
// mapping.
constexpr const char* kShownActivityWords[] = {"reading", "writing", "running", "building",
                                               "testing", "subagent", "merged"};
// The count also sets the width of kShownActivityAll, where seven activities give (1 << 7) - 1 =
// 127. A word added without raising the count would have no bit in that mask.
static_assert(std::size(kShownActivityWords) == kShownActivityCount);
constexpr const char* kSessionActivityWords[] = {"idle", "thinking", "reading", "writing",
                                                 "running", "building", "testing", "subagent"};
constexpr const char* kClaudeSignalWords[] = {"", "waiting_started", "done", "tests_passed",
                                              "tests_failed", "build_failed", "merged", "long_build"};
constexpr const char* kTimerModeWords[] = {"timer", "pomodoro"};
constexpr const char* kTimerPhaseWords[] = {"timer", "work", "short_break", "long_break"};
constexpr const char* kTimerStateWords[] = {"idle", "running", "paused"};
constexpr const char* kTimerEventWords[] = {"", "timer_done", "work_done", "break_done"};
constexpr const char* kVoiceStateWords[] = {"idle", "listening", "thinking"};
constexpr const char* kVoiceErrorWords[] = {"", "not_configured", "no_network", "nothing_heard",
                                            "unreachable", "timeout", "busy", "server_error"};
constexpr const char* kGestureWords[] = {"double_tap", "button"};
constexpr const char* kWeatherConditionWords[] = {"unknown", "clear", "partly_cloudy", "cloudy", "fog",
                                                  "drizzle", "rain", "sleet", "snow", "thunder"};
constexpr const char* kWeatherStatusWords[] = {"off", "no_location", "loading", "ok",
                                               "stale", "error", "simulated"};
// Differs from the weather status words only at position 1, where weather has "no_location". Keep
// the other positions aligned, since the two enumerations share their numbering.
constexpr const char* kCalendarStatusWords[] = {"off", "not_configured", "loading", "ok",
                                                "stale", "error", "simulated"};
constexpr const char* kCalendarSourceWords[] = {"home_assistant", "ical"};
constexpr const char* kHaActionWords[] = {"toggle", "turn_on", "turn_off", "press"};
constexpr const char* kHaLinkStateWords[] = {"off", "not_configured", "connecting", "ok",
                                             "unauthorized", "unreachable", "error", "simulated"};
constexpr const char* kMusicStateWords[] = {"off", "idle", "paused", "playing"};
// Matches kHaLinkStateWords for positions 0 to 5 and then parts from it: 6 is "disabled" here but
// "error" there, and 7 is "error" here but "simulated" there.
constexpr const char* kMusicProviderStateWords[] = {"off", "not_configured", "connecting", "ok",
                                                    "unauthorized", "unreachable", "disabled", "error"};
constexpr const char* kMusicCommandWords[] = {"play_pause", "play", "pause", "next", "previous",
                                              "volume_up", "volume_down", "volume_set"};
constexpr const char* kMusicResultWords[] = {"ok", "no_player", "not_allowed",
                                             "unsupported", "busy", "nothing"};
constexpr const char* kGenreWords[] = {"unknown", "metal", "rap", "rock"};
constexpr const char* kGenreSourceWords[] = {"", "source", "deezer"};
constexpr const char* kFirmwareStateWords[] = {"unknown", "new", "pending_verify",
                                               "valid", "invalid", "aborted"};

// A scoped enumeration does not convert to an integer by itself. The enumerations in the header
// have unsigned 8-bit values, so the result is 0 to 255 and never negative, as word_at expects.
template <typename E>
uint32_t idx(E v) { return static_cast<uint32_t>(v); }

}  // namespace

const char* mood_name(Mood v) { return word_at(kMoodWords, idx(v), "awake"); }
const char* sound_name(SoundId v) { return word_at(kSoundWords, idx(v), ""); }
const char* sound_event_name(SoundEvent v) { return word_at(kSoundEventWords, idx(v), "none"); }
const char* mic_signal_name(MicSignal v) { return word_at(kMicSignalWords, idx(v), "off"); }
const char* waveform_name(Waveform v) { return word_at(kWaveformWords, idx(v), "square"); }
// Takes a plain number, so no idx call is needed. The twelve props use 0 to 11, and a larger index
// gets the fallback.
const char* prop_name(uint32_t index) { return word_at(kPropWords, index, ""); }
const char* emotion_name(Emotion v) { return word_at(kEmotionWords, idx(v), "none"); }
const char* dream_topic_name(DreamTopic v) { return word_at(kDreamTopicWords, idx(v), ""); }
const char* event_source_name(EventSource v) { return word_at(kEventSourceWords, idx(v), "none"); }
const char* journal_event_name(JournalEvent v) { return word_at(kJournalEventWords, idx(v), ""); }
const char* metric_name(JournalMetric v) { return word_at(kMetricWords, idx(v), ""); }
const char* accessory_slot_name(uint32_t index) { return word_at(kAccessorySlotWords, index, ""); }
const char* greeting_kind_name(GreetingKind v) { return word_at(kGreetingKindWords, idx(v), ""); }
// The fallback is the last word, not the first, so a value of 3 or more reads as "normal" rather
// than "off".
const char* chattiness_name(Chattiness v) { return word_at(kChattinessWords, idx(v), "normal"); }
const char* reaction_name(Reaction v) { return word_at(kReactionWords, idx(v), "say"); }
const char* claude_activity_name(uint32_t index) { return word_at(kClaudeActivityWords, index, ""); }
const char* shown_activity_name(uint32_t index) { return word_at(kShownActivityWords, index, ""); }
const char* adult_scene_name(uint32_t index) { return word_at(kJournalEventWords, index, ""); }
const char* session_activity_name(SessionActivity v) {
  return word_at(kSessionActivityWords, idx(v), "idle");
}
const char* claude_signal_name(ClaudeSignal v) { return word_at(kClaudeSignalWords, idx(v), ""); }
const char* timer_mode_name(TimerMode v) { return word_at(kTimerModeWords, idx(v), "timer"); }
const char* timer_phase_name(TimerPhase v) { return word_at(kTimerPhaseWords, idx(v), "timer"); }
const char* timer_state_name(TimerState v) { return word_at(kTimerStateWords, idx(v), "idle"); }
const char* timer_event_name(TimerEvent v) { return word_at(kTimerEventWords, idx(v), ""); }
const char* voice_state_name(VoiceState v) { return word_at(kVoiceStateWords, idx(v), "idle"); }
const char* voice_error_name(VoiceError v) { return word_at(kVoiceErrorWords, idx(v), ""); }
const char* gesture_name(Gesture v) { return word_at(kGestureWords, idx(v), "double_tap"); }
const char* weather_condition_name(WeatherCondition v) {
  return word_at(kWeatherConditionWords, idx(v), "unknown");
}
const char* weather_status_name(WeatherStatus v) { return word_at(kWeatherStatusWords, idx(v), "off"); }
const char* calendar_status_name(CalendarStatus v) {
  return word_at(kCalendarStatusWords, idx(v), "off");
}
const char* calendar_source_name(CalendarSourceKind v) {
  return word_at(kCalendarSourceWords, idx(v), "home_assistant");
}
const char* ha_action_name(HaAction v) { return word_at(kHaActionWords, idx(v), "toggle"); }
const char* ha_link_state_name(HaLinkState v) { return word_at(kHaLinkStateWords, idx(v), "off"); }
const char* music_state_name(MusicState v) { return word_at(kMusicStateWords, idx(v), "off"); }
const char* music_provider_state_name(MusicProviderState v) {
  return word_at(kMusicProviderStateWords, idx(v), "off");
}
const char* music_command_name(MusicCommand v) { return kMusicCommandWords[idx(v)]; }
const char* music_result_name(MusicResult v) { return word_at(kMusicResultWords, idx(v), "ok"); }
const char* genre_name(Genre v) { return word_at(kGenreWords, idx(v), "unknown"); }
const char* genre_source_name(GenreSource v) { return word_at(kGenreSourceWords, idx(v), ""); }
// Sizes are the bits 1, 2 and 4, which cannot index a compact table, hence the switch. Small
// shares the default branch with every value that is not a single listed size, so a combined set
// such as 3 (Small and Wide) also prints as "small".
const char* widget_size_name(WidgetSize v) {
  switch (v) {
    case WidgetSize::Wide: return "wide";
    case WidgetSize::Full: return "full";
    default: return "small";
  }
}
const char* firmware_state_name(FirmwareState v) {
  return word_at(kFirmwareStateWords, idx(v), "unknown");
}

// The template takes the enumeration type from the pointer's type, so this works even when out is
// null and the call only checks the word.
bool parse_mood(const char* word, Mood* out) { return parse_word(kMoodWords, word, out); }
// Starting at position 1 leaves None out of the search, so the lowest value a caller can receive
// is SoundId::Chirp. The positions are still counted from the table's start, so "happy" gives 2
// and not 1.
bool parse_sound(const char* word, SoundId* out) { return parse_word(kSoundWords, word, out, 1); }
bool parse_mic_signal(const char* word, MicSignal* out) { return parse_word(kMicSignalWords, word, out); }
bool parse_waveform(const char* word, Waveform* out) { return parse_word(kWaveformWords, word, out); }
bool parse_journal_event(const char* word, JournalEvent* out) {
  return parse_word(kJournalEventWords, word, out);
}
bool parse_chattiness(const char* word, Chattiness* out) {
  return parse_word(kChattinessWords, word, out);
}
bool parse_gesture(const char* word, Gesture* out) { return parse_word(kGestureWords, word, out); }
// "unknown" is itself in the table, so it parses successfully to WeatherCondition::Unknown. A true
// result means the word was recognised, not that the weather is known.
bool parse_weather_condition(const char* word, WeatherCondition* out) {
  return parse_word(kWeatherConditionWords, word, out);
}
bool parse_calendar_source(const char* word, CalendarSourceKind* out) {
  return parse_word(kCalendarSourceWords, word, out);
}
bool parse_music_command(const char* word, MusicCommand* out) {
  return parse_word(kMusicCommandWords, word, out);
}
bool parse_reaction(const char* word, Reaction* out) {
  // Extend this list together with the enumeration and kReactionWords. A value that has no word of
  // its own would print as the fallback "say".
  constexpr Reaction kValues[] = {Reaction::Happy, Reaction::Startle, Reaction::Alert, Reaction::Say};
  return parse_by_values(kValues, reaction_name, word, out);
}
bool parse_ha_action(const char* word, HaAction* out) {
  constexpr HaAction kValues[] = {HaAction::Toggle, HaAction::TurnOn, HaAction::TurnOff, HaAction::Press};
  return parse_by_values(kValues, ha_action_name, word, out);
}
bool parse_widget_size(const char* word, WidgetSize* out) {
  // The values differ from their positions, so parse_word would give wrong results here: "full"
  // stands at position 2 but has to yield the value 4.
  constexpr WidgetSize kValues[] = {WidgetSize::Small, WidgetSize::Wide, WidgetSize::Full};
  return parse_by_values(kValues, widget_size_name, word, out);
}

// A range test that relies on the order of SoundId: Sip is 25 and Boing is 32, so eight sounds
// qualify and Knock at 33 does not. A sound inserted between the two ends becomes an adult sound
// without any change here.
bool is_adult_sound(SoundId id) { return id >= SoundId::Sip && id <= SoundId::Boing; }

// Folds related conditions into one kind, so drizzle and rain both give 3 and count as the same
// weather. The numbers are independent of the WeatherCondition values and must not be replaced by
// a cast.
int weather_kind(WeatherCondition c) {
  switch (c) {
    case WeatherCondition::Clear:
    case WeatherCondition::PartlyCloudy: return 0;
    case WeatherCondition::Cloudy: return 1;
    case WeatherCondition::Fog: return 2;
    case WeatherCondition::Drizzle:
    case WeatherCondition::Rain: return 3;
    case WeatherCondition::Sleet:
    case WeatherCondition::Snow: return 4;
    case WeatherCondition::Thunder: return 5;
    // Takes Unknown as well as values outside the enumeration. Callers must test for -1 before
    // using the result as an index or a bit number.
    default: return -1;
  }
}

// Not the same grouping as weather_kind: sleet and snow share a kind there, but only sleet is wet
// here.
bool is_wet_condition(WeatherCondition c) {
  return c == WeatherCondition::Drizzle || c == WeatherCondition::Rain ||
         c == WeatherCondition::Sleet || c == WeatherCondition::Thunder;
}

// An accepted voice setting wins, and the interface language decides only when that setting is
// null or not in the list. For example "fr" with an "en" interface gives "en", and two null
// arguments give "de".
const char* resolve_voice_language(const char* voice_language, const char* ui_language) {
  if (voice_language != nullptr) {
    for (const char* word : {"auto", "de", "en"}) {
      // Returns the literal from the list instead of the caller's pointer, so the result stays
      // valid after the caller's buffer is gone. "auto" is passed on as it is and not replaced by
      // the interface language.
      if (std::strcmp(voice_language, word) == 0) return word;
    }
  }
  // Only an exact "en" selects English. Every other interface language, null included, ends in
  // German.
  return (ui_language != nullptr && std::strcmp(ui_language, "en") == 0) ? "en" : "de";
}

}  // namespace vormelind

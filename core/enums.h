#pragma once

#include <cstdint>

// Every enumeration whose values leave the process, with its fixed words.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class Mood : uint8_t { Awake, Happy, Tired, Sulky, Waiting, Asleep };

enum class SoundId : uint8_t {
  None, Chirp, Happy, Alert, TimerDone, ClaudeWaiting, ClaudeTestsPassed,
  ClaudeTestsFailed, ClaudeMerged, ClaudeDrink, Yawn, Huff, Giggle, Startle,
  Saved, Unlock, Greeting, ListenStart, ListenEnd, Calendar, Hum, Hey, Whoosh,
  Pop, Purr, Sip, Lighter, Exhale, Sigh, Grumble, Bleep, Scratch, Boing, Knock,
  Brr
};
inline constexpr int kSoundCount = 35;  // including None

enum class SoundEvent : uint8_t {
  None, Startle, Knock, MusicStart, MusicStop, Beat, SilenceStart, SilenceEnd, Heard
};
enum class MicSignal : uint8_t { Off, Quiet, Bang, Knock, Music, Talk, Loud };
enum class Waveform : uint8_t { Square, Pulse, Triangle, Sine, Noise };
enum class Prop : uint8_t {
  Umbrella, Warm, Snow, Sunglasses, Sweat, Windy, Thunder, Fog, Night, Focus,
  Listening, Music
};
enum class Emotion : uint8_t { None, Happy, Love, Proud, Sulky, Sleepy, Puzzled };
enum class DreamTopic : uint8_t {
  Timeless, Music, Rain, Snow, Sun, Claude, TestsRed, Pomodoro, Calendar,
  Petting, Adult
};
enum class EventSource : uint8_t {
  None, Touch, Claude, Music, Timer, Calendar, Sound, Voice, Presence, Off
};
enum class JournalEvent : uint8_t {
  Morning, Smoke, EyeRoll, Poke, TestsRed, PomodoroQuit, MusicRepeat, NightShift
};
// One adult scene for each journal event; bit n of a scene mask is event n.
inline constexpr uint32_t kAdultSceneCount = 8;
enum class JournalMetric : uint8_t {
  Strokes, Taps, Pomodoros, ClaudeDone, Days, BestStreak, WeatherKinds, Bond
};
enum class AccessorySlot : uint8_t { Head, Eyes, Ears, Neck, Hand, Above };
enum class GreetingKind : uint8_t { First, Back, Early, Late, Usual };
enum class Chattiness : uint8_t { Off, Rare, Normal };
enum class Reaction : uint8_t { Happy, Startle, Alert, Say };
enum class ClaudeActivity : uint8_t {
  Thinking, Reading, Writing, Running, Building, LongBuild, Testing,
  TestsPassed, TestsFailed, Subagent, Merged, Drink
};
// Values are bit numbers of the "show" mask; all seven shown by default.
enum class ShownActivity : uint8_t {
  Reading, Writing, Running, Building, Testing, Subagent, Merged
};
inline constexpr uint32_t kShownActivityCount = 7;
inline constexpr uint32_t kShownActivityAll = (1u << kShownActivityCount) - 1;
enum class SessionActivity : uint8_t {
  Idle, Thinking, Reading, Writing, Running, Building, Testing, Subagent
};
enum class ClaudeSignal : uint8_t {
  None, WaitingStarted, Done, TestsPassed, TestsFailed, BuildFailed, Merged, LongBuild
};
enum class TimerMode : uint8_t { Timer, Pomodoro };
enum class TimerPhase : uint8_t { Timer, Work, ShortBreak, LongBreak };
enum class TimerState : uint8_t { Idle, Running, Paused };
enum class TimerEvent : uint8_t { None, TimerDone, WorkDone, BreakDone };
enum class VoiceState : uint8_t { Idle, Listening, Thinking };
enum class VoiceError : uint8_t {
  None, NotConfigured, NoNetwork, NothingHeard, Unreachable, Timeout, Busy, ServerError
};
enum class Gesture : uint8_t { DoubleTap, Button };
enum class WeatherCondition : uint8_t {
  Unknown, Clear, PartlyCloudy, Cloudy, Fog, Drizzle, Rain, Sleet, Snow, Thunder
};
// Weather and calendar status share one numbering.
enum class WeatherStatus : uint8_t { Off, NoLocation, Loading, Ok, Stale, Error, Simulated };
enum class CalendarStatus : uint8_t { Off, NotConfigured, Loading, Ok, Stale, Error, Simulated };
enum class CalendarSourceKind : uint8_t { HomeAssistant, Ical };
enum class HaAction : uint8_t { Toggle, TurnOn, TurnOff, Press };
enum class HaLinkState : uint8_t {
  Off, NotConfigured, Connecting, Ok, Unauthorized, Unreachable, Error, Simulated
};
enum class MusicState : uint8_t { Off, Idle, Paused, Playing };
enum class MusicProviderState : uint8_t {
  Off, NotConfigured, Connecting, Ok, Unauthorized, Unreachable, Disabled, Error
};
enum class MusicCommand : uint8_t {
  PlayPause, Play, Pause, Next, Previous, VolumeUp, VolumeDown, VolumeSet
};
enum class MusicResult : uint8_t { Ok, NoPlayer, NotAllowed, Unsupported, Busy, Nothing };
enum class Genre : uint8_t { Unknown, Metal, Rap, Rock };
enum class GenreSource : uint8_t { None, Source, Deezer };
// Bit values, so a widget type can allow a set of sizes.
enum class WidgetSize : uint8_t { Small = 1, Wide = 2, Full = 4 };
enum class FirmwareState : uint8_t { Unknown, New, PendingVerify, Valid, Invalid, Aborted };

// Name functions never return null; a value outside the enumeration gives
// the enumeration's fallback word.
const char* mood_name(Mood v);
const char* sound_name(SoundId v);
const char* sound_event_name(SoundEvent v);
const char* mic_signal_name(MicSignal v);
const char* waveform_name(Waveform v);
const char* prop_name(uint32_t index);
const char* emotion_name(Emotion v);
const char* dream_topic_name(DreamTopic v);
const char* event_source_name(EventSource v);
const char* journal_event_name(JournalEvent v);
const char* metric_name(JournalMetric v);
const char* accessory_slot_name(uint32_t index);
const char* greeting_kind_name(GreetingKind v);
const char* chattiness_name(Chattiness v);
const char* reaction_name(Reaction v);
const char* claude_activity_name(uint32_t index);
const char* shown_activity_name(uint32_t index);
// The word of the journal event that scene `index` belongs to.
const char* adult_scene_name(uint32_t index);
const char* session_activity_name(SessionActivity v);
const char* claude_signal_name(ClaudeSignal v);
const char* timer_mode_name(TimerMode v);
const char* timer_phase_name(TimerPhase v);
const char* timer_state_name(TimerState v);
const char* timer_event_name(TimerEvent v);
const char* voice_state_name(VoiceState v);
const char* voice_error_name(VoiceError v);
const char* gesture_name(Gesture v);
const char* weather_condition_name(WeatherCondition v);
const char* weather_status_name(WeatherStatus v);
const char* calendar_status_name(CalendarStatus v);
const char* calendar_source_name(CalendarSourceKind v);
const char* ha_action_name(HaAction v);
const char* ha_link_state_name(HaLinkState v);
const char* music_state_name(MusicState v);
const char* music_provider_state_name(MusicProviderState v);
// Defined for the eight commands only; callers pass no other value.
const char* music_command_name(MusicCommand v);
const char* music_result_name(MusicResult v);
const char* genre_name(Genre v);
const char* genre_source_name(GenreSource v);
const char* widget_size_name(WidgetSize v);
const char* firmware_state_name(FirmwareState v);

// Parse functions: exact, case-sensitive match; on an unknown or null word
// they return false and leave *out untouched. A null out only checks.
bool parse_mood(const char* word, Mood* out);
bool parse_sound(const char* word, SoundId* out);  // 1..34 only
bool parse_mic_signal(const char* word, MicSignal* out);
bool parse_waveform(const char* word, Waveform* out);
bool parse_journal_event(const char* word, JournalEvent* out);
bool parse_chattiness(const char* word, Chattiness* out);
bool parse_reaction(const char* word, Reaction* out);
bool parse_gesture(const char* word, Gesture* out);
bool parse_weather_condition(const char* word, WeatherCondition* out);
bool parse_calendar_source(const char* word, CalendarSourceKind* out);
bool parse_ha_action(const char* word, HaAction* out);
bool parse_music_command(const char* word, MusicCommand* out);
bool parse_widget_size(const char* word, WidgetSize* out);

bool is_adult_sound(SoundId id);
// The journal's weather kind 0..5 of a condition, -1 for unknown ones.
int weather_kind(WeatherCondition c);
bool is_wet_condition(WeatherCondition c);
// The effective voice language: "auto", "de" or "en".
const char* resolve_voice_language(const char* voice_language, const char* ui_language);

}  // namespace vormelind

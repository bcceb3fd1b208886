#pragma once

#include <cstdint>

// The sounds, the ears' events and the microphone's signals, with their fixed words.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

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

// Never null; a value outside the enumeration gives its fallback word.
const char* sound_name(SoundId v);
const char* sound_event_name(SoundEvent v);
const char* mic_signal_name(MicSignal v);
const char* waveform_name(Waveform v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_sound(const char* word, SoundId* out);  // 1..34 only
bool parse_mic_signal(const char* word, MicSignal* out);
bool parse_waveform(const char* word, Waveform* out);

bool is_adult_sound(SoundId id);

}  // namespace vormelind

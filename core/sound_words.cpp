/*
 * Translates sounds, sound events, microphone signals and waveforms to fixed words and, for all
 * but the events, back again. Each table is indexed by the enum's number, so its words must stand
 * in the enum's order.
 */
#include "core/sound_words.h"

#include <iterator>

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kSoundWords[] = {
    "", "chirp", "happy", "alert", "timer_done", "claude_waiting", "claude_tests_passed",
    "claude_tests_failed", "claude_merged", "claude_drink", "yawn", "huff", "giggle",
    "startle", "saved", "unlock", "greeting", "listen_start", "listen_end", "calendar",
    "hum", "hey", "whoosh", "pop", "purr", "sip", "lighter", "exhale", "sigh", "grumble",
    "bleep", "scratch", "boing", "knock", "brr"};
// Catches a missing or extra word, but not two swapped ones.
static_assert(std::size(kSoundWords) == kSoundCount);
constexpr const char* kSoundEventWords[] = {"none", "startle", "knock", "music_start", "music_stop",
                                            "beat", "silence_start", "silence_end", "heard"};
constexpr const char* kMicSignalWords[] = {"off", "quiet", "bang", "knock", "music", "talk", "loud"};
constexpr const char* kWaveformWords[] = {"square", "pulse", "triangle", "sine", "noise"};

}  // namespace

const char* sound_name(SoundId v) { return word_at(kSoundWords, idx(v), ""); }
const char* sound_event_name(SoundEvent v) { return word_at(kSoundEventWords, idx(v), "none"); }
const char* mic_signal_name(MicSignal v) { return word_at(kMicSignalWords, idx(v), "off"); }
const char* waveform_name(Waveform v) { return word_at(kWaveformWords, idx(v), "square"); }
// The 1 keeps the search off entry 0, the empty word of None.
bool parse_sound(const char* word, SoundId* out) { return parse_word(kSoundWords, word, out, 1); }
bool parse_mic_signal(const char* word, MicSignal* out) { return parse_word(kMicSignalWords, word, out); }
bool parse_waveform(const char* word, Waveform* out) { return parse_word(kWaveformWords, word, out); }
// Relies on the enum's order: Sip is 25 and Boing 32, so Knock (33) falls outside, and a sound
// inserted between the two ends would count as adult.
bool is_adult_sound(SoundId id) { return id >= SoundId::Sip && id <= SoundId::Boing; }

}  // namespace vormelind

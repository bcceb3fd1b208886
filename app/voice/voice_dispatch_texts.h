#pragma once

#include <array>
#include <cstdint>

#include "assistant/reply_builders.h"
#include "core/ha_words.h"
#include "core/mood_words.h"
#include "core/music_words.h"

// What the intent dispatcher and the music answers say. The logic that
// picks a row is in voice_dispatcher.cpp and music_answers.cpp.
namespace vormelind {

// Shared by several answers.
extern const Answer kNotUnderstood;
extern const Answer kDidNotWork;

// --- Music

extern const Answer kNoMusicSetUp;
extern const Sentence kNoMusicPlaying;  // plain for "music.now", else puzzled

// "music.now" with a player chosen; "%s": the title, then the artist.
enum class NowPlayingCase : uint8_t {
  UntitledPlaying, Untitled, TitlePlaying, Title, TitleArtistPlaying, TitleArtist, Count
};
extern const std::array<Answer, static_cast<size_t>(NowPlayingCase::Count)> kNowPlayingAnswers;

enum class VolumeShown : uint8_t { Any, Unknown, Known };

// One row of the command answers; the first row that matches answers.
struct MusicResultRow {
  uint8_t results;   // bits of MusicResult
  uint8_t commands;  // bits of MusicCommand; 0 matches every command
  VolumeShown volume;
  Answer answer;     // "%d": the player's volume after the command
};
extern const std::array<MusicResultRow, 17> kMusicResultRows;

constexpr uint8_t bit(MusicResult result) {
  return static_cast<uint8_t>(1u << static_cast<int>(result));
}
constexpr uint8_t bit(MusicCommand command) {
  return static_cast<uint8_t>(1u << static_cast<int>(command));
}

// --- Home Assistant switching

extern const Answer kNoSwitchesYet;
extern const Answer kAmbiguousName;
extern const Answer kUnknownName;
extern const Answer kHomeAssistantOff;
extern const Answer kNotAllowedToSwitch;

struct SwitchedRow {
  HaAction action;
  Answer answer;  // "%s": the spoken name
};
extern const std::array<SwitchedRow, 3> kSwitchedRows;

// --- Calendar

extern const Answer kCalendarOff;
extern const Answer kCalendarLoading;
extern const Answer kCalendarNotSetUp;
extern const Answer kCalendarUnreachable;
extern const Answer kCalendarClockUnknown;

// --- Character switch

extern const Answer kOnlyCharacter;
extern const Answer kUnknownCharacter;
extern const Answer kAlreadyThatCharacter;
extern const Answer kNowCharacter;  // "%s": the new character's name

// --- Clock, greetings and small talk

extern const Answer kClock;  // hour, minute
extern const Answer kClockUnknown;

// One row of the spoken table; the first row whose word and mood match
// answers, and a word without a row is not understood.
struct SpokenRow {
  const char* intent;
  uint8_t moods;  // bits of Mood; 0 matches every mood
  bool names_itself;  // "%s": the display name
  Answer answer;
};
extern const std::array<SpokenRow, 11> kSpokenRows;

constexpr uint8_t bit(Mood mood) { return static_cast<uint8_t>(1u << static_cast<int>(mood)); }

}  // namespace vormelind

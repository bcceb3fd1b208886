#pragma once

#include <array>
#include <cstdint>

#include "assistant/reply_builders.h"

// What the timer, volume, weather and assistant-status answers say, with
// what the timer answers do. The logic that picks a row is in the answers.
namespace vormelind {

// --- Timer

// Steps a timer answer takes on the timer service, in this order.
enum TimerStep : uint8_t {
  kTimerAcknowledge = 1,
  kTimerModeTimer = 2,
  kTimerSetLength = 4,  // the asked seconds
  kTimerModePomodoro = 8,
  kTimerResume = 16,
  kTimerPause = 32,
  kTimerReset = 64,
};

enum class TimerCase : uint8_t {
  NoTimer,
  StartResumes,      // no length asked, timer not running
  StartRunning,      // no length asked, timer running
  StartSets,         // a length of 1 s up to the limit
  StartTooLong,
  PomodoroRunning,
  PomodoroStarts,
  Pauses,
  AlreadyPaused,     // paused, or rung and not acknowledged
  Stops,
  Remaining,         // in timer mode; a Pomodoro says the phase as well
  StillRunning,      // any other "timer." word while running
  Resumes,           // any other "timer." word while paused or rung
  NothingRuns,
  Count
};

struct TimerRow {
  uint8_t steps;  // TimerStep bits
  Answer answer;  // "%s": the duration words
};

extern const std::array<TimerRow, static_cast<size_t>(TimerCase::Count)> kTimerRows;

// Remaining time of a Pomodoro phase: the duration words, then the phase word.
extern const Sentence kRemainingInPhase;
extern const Sentence kRemainingPausedNote;  // appended, leading blank included
extern const Sentence kBreakWord;
extern const Sentence kWorkWord;

// --- Volume of the character's own voice

enum class VolumeCase : uint8_t {
  NoSettings, Quiet, Back, Set, Louder, Loudest, Quieter, Quietest, Count
};

// "%u": the new volume.
extern const std::array<Answer, static_cast<size_t>(VolumeCase::Count)> kVolumeAnswers;

// --- Weather

extern const Sentence kWeatherOff;
extern const Sentence kNoWeatherData;
extern const Sentence kWeatherNow;     // degrees, condition
extern const Sentence kNoForecast;
extern const Sentence kForecast;       // hours, degrees, condition
extern const Sentence kForecastTooFar;  // hours, degrees, condition

// By WeatherCondition.
extern const std::array<Sentence, 10> kConditionWords;

// --- Coding assistant

extern const Sentence kClaudeOff;
extern const Sentence kClaudeIdle;
extern const Sentence kClaudeWaiting;
extern const Sentence kSessionsWaiting;  // count
// After the word "Claude", by SessionActivity.
extern const std::array<Sentence, 8> kActivityPhrases;

}  // namespace vormelind

/*
 * Holds the German and English wording of the spoken answers and, for the timer, the steps that go
 * with each answer. The timer and volume tables are indexed by the numeric value of their enum, so
 * the row order must match the enum order; the name beside each row is only a comment and the
 * compiler does not compare them. The answer code picks a case, takes its row, runs the steps of a
 * timer row and fills the placeholders. Both languages of a sentence receive the same arguments,
 * so their placeholders must agree in type and order.
 */
#include "assistant/voice_answer_texts.h"

namespace vormelind {

// --- Timer

const std::array<TimerRow, static_cast<size_t>(TimerCase::Count)> kTimerRows = {{
    // NoTimer
    {0, {{"Ich hab keinen Timer.", "I have no timer."}, Emotion::Puzzled}},
    // StartResumes
    {kTimerAcknowledge | kTimerResume, {{"Timer läuft: %s.", "Timer set: %s."}, Emotion::Proud}},
    // StartRunning
    {0, {{"Der Timer läuft schon.", "The timer is already running."}, Emotion::None}},
    // StartSets
    {kTimerAcknowledge | kTimerModeTimer | kTimerSetLength | kTimerResume,
     {{"Timer läuft: %s.", "Timer set: %s."}, Emotion::Proud}},
    // StartTooLong
    {0,
     {{"So lang kann ich nicht. Höchstens 99 Minuten.", "That's too long. 99 minutes at most."},
      Emotion::Puzzled}},
    // PomodoroRunning
    {0, {{"Der Pomodoro läuft schon.", "The pomodoro is already running."}, Emotion::None}},
    // PomodoroStarts
    {kTimerAcknowledge | kTimerModePomodoro | kTimerResume,
     {{"Pomodoro läuft. Viel Erfolg!", "Pomodoro started. Good luck!"}, Emotion::Proud}},
    // Pauses
    {kTimerPause, {{"Timer pausiert.", "Timer paused."}, Emotion::None}},
    // AlreadyPaused
    {0, {{"Der Timer steht schon.", "The timer is already paused."}, Emotion::None}},
    // Stops
    {kTimerAcknowledge | kTimerReset, {{"Timer gestoppt.", "Timer stopped."}, Emotion::None}},
    // Remaining
    {0, {{"Noch %s.", "%s left."}, Emotion::None}},
    // StillRunning
    {0, {{"Der Timer läuft doch.", "The timer is running."}, Emotion::None}},
    // Resumes
    {kTimerResume, {{"Weiter geht's!", "Here we go again!"}, Emotion::None}},
    // NothingRuns
    {0, {{"Es läuft gerade kein Timer.", "No timer is running."}, Emotion::None}},
}};

// The duration fills the first slot and kWorkWord or kBreakWord the second, in both languages. A
// translation that needs the phase first would also need a change in remaining_text.
const Sentence kRemainingInPhase = {"Noch %s %s.", "%s of %s left."};
const Sentence kRemainingPausedNote = {" Er ist pausiert.", " It's paused."};
// Stands directly after the duration in German and after "of" in English, so it carries no
// article.
const Sentence kBreakWord = {"Pause", "break"};
const Sentence kWorkWord = {"Arbeit", "work"};

// --- Volume

const std::array<Answer, static_cast<size_t>(VolumeCase::Count)> kVolumeAnswers = {{
    {{"Das geht gerade nicht.", "Not possible right now."}, Emotion::None},     // NoSettings
    {{"Okay, ich bin still.", "Okay, I'll be quiet."}, Emotion::None},          // Quiet
    {{"Da bin ich wieder!", "I'm back!"}, Emotion::Happy},                      // Back
    {{"Lautstärke %u Prozent.", "Volume %u percent."}, Emotion::None},          // Set
    {{"Lauter: %u Prozent.", "Louder: %u percent."}, Emotion::None},            // Louder
    {{"Lauter geht nicht.", "That's as loud as I get."}, Emotion::None},        // Loudest
    {{"Leiser: %u Prozent.", "Quieter: %u percent."}, Emotion::None},           // Quieter
    {{"Leiser geht nicht.", "I can't get any quieter."}, Emotion::None},        // Quietest
}};

// --- Weather

const Sentence kWeatherOff = {"Das Wetter kenne ich nicht. Schalte das Modul Wetter ein.",
                              "I don't know the weather. Switch on the weather module."};
const Sentence kNoWeatherData = {"Ich hab gerade keine Wetterdaten.",
                                 "I have no weather data right now."};
// The condition comes from kConditionWords and follows a comma, which is why nouns such as "Nebel"
// and adjectives such as "foggy" both fit.
const Sentence kWeatherNow = {"Gerade %d Grad, %s.", "Right now %d degrees, %s."};
const Sentence kNoForecast = {"Eine Vorhersage hab ich gerade nicht.",
                              "I have no forecast right now."};
const Sentence kForecast = {"In %d Stunden: %d Grad, %s.", "In %d hours: %d degrees, %s."};
// Takes the same three arguments in the same order as kForecast. The hours are named again so that
// the listener learns which time the forecast is for.
const Sentence kForecastTooFar = {"So weit seh ich nicht. In %d Stunden: %d Grad, %s.",
                                  "I can't see that far. In %d hours: %d degrees, %s."};

// The position is the meaning: 0 is unclear, 6 is rain, 9 is thunderstorms. A new condition needs
// its words at the matching index and a larger size here and in the header. Too few entries would
// still compile and leave the last ones empty.
const std::array<Sentence, 10> kConditionWords = {{
    {"unklar", "unclear"},
    {"klar", "clear"},
    {"heiter", "partly cloudy"},
    {"bewölkt", "cloudy"},
    {"Nebel", "foggy"},
    {"Nieselregen", "drizzle"},
    {"Regen", "rain"},
    {"Schneeregen", "sleet"},
    {"Schnee", "snow"},
    {"Gewitter", "thunderstorms"},
}};

// --- Coding assistant

const Sentence kClaudeOff = {"Den Claude-Status hab ich ausgeschaltet.",
                             "The Claude status is switched off."};
const Sentence kClaudeIdle = {"Claude macht gerade nichts.", "Claude isn't doing anything."};
const Sentence kClaudeWaiting = {"Claude wartet auf dich!", "Claude is waiting for you!"};
// Worded in the plural, so it suits counts from two up. kClaudeWaiting has no number in it.
const Sentence kSessionsWaiting = {"%d Sitzungen warten auf dich!",
                                   "%d sessions are waiting for you!"};

// Each phrase is a predicate without a full stop, because it continues a sentence that starts with
// "Claude": index 2 gives "Claude liest" or "Claude is reading".
const std::array<Sentence, 8> kActivityPhrases = {{
    {"macht gerade nichts", "is doing nothing right now"},
    {"denkt nach", "is thinking"},
    {"liest", "is reading"},
    {"schreibt", "is writing"},
    {"führt Befehle aus", "is running commands"},
    {"baut", "is building"},
    {"testet", "is testing"},
    {"hat Helfer losgeschickt", "sent out helpers"},
}};

}  // namespace vormelind

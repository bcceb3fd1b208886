// The answers that act: the timer and the character's own volume.
#include <algorithm>
#include <string_view>

#include "assistant/timer_service.h"
#include "assistant/voice_answer_texts.h"
#include "assistant/voice_answers.h"

namespace vormelind {
namespace {

constexpr size_t kTimerTextBytes = 127;
constexpr size_t kVolumeTextBytes = 95;
// 64 bits wide, so multiplying int32_t seconds by it cannot overflow before the result is compared
// or narrowed.
constexpr int64_t kMsPerSecond = 1000;
// Unmuting from a volume below the floor comes back at a volume one can hear.
constexpr uint8_t kUnmuteFloor = 10;
constexpr uint8_t kUnmuteVolume = 40;
constexpr uint8_t kLowestSetVolume = 5;
constexpr uint8_t kVolumeStep = 20;
constexpr uint8_t kQuietestVolume = 10;

// Picks the row from the intent word and the timer's state before any step has run, and changes
// nothing itself. The start words and "timer.remaining" have to return first, because the
// NothingRuns guard then applies to every word after it.
TimerCase timer_case(const VoiceIntent& intent, const TimerService& timer) {
  const std::string_view word = intent.intent;
  const bool running = timer.state == TimerState::Running;
  const bool paused = timer.state == TimerState::Paused;
  // The timer went off and was not acknowledged. Its state is already Idle, so only the alert
  // tells it from a plain idle timer.
  const bool rung = timer.state == TimerState::Idle && timer.alert != TimerEvent::None;

  if (word == "timer.start") {
    if (intent.seconds < 1) return running ? TimerCase::StartRunning : TimerCase::StartResumes;
    return intent.seconds * kMsPerSecond <= kMaxPhaseMs ? TimerCase::StartSets
                                                        : TimerCase::StartTooLong;
  }
  if (word == "pomodoro.start") {
    return timer.mode == TimerMode::Pomodoro && running ? TimerCase::PomodoroRunning
                                                        : TimerCase::PomodoroStarts;
  }
  if (word == "timer.remaining") {
    // A rung timer counts as nothing running here, although it passes the guard below.
    return running || paused ? TimerCase::Remaining : TimerCase::NothingRuns;
  }
  if (!running && !paused && !rung) return TimerCase::NothingRuns;
  if (word == "timer.pause") return running ? TimerCase::Pauses : TimerCase::AlreadyPaused;
  if (word == "timer.stop") return TimerCase::Stops;
  return running ? TimerCase::StillRunning : TimerCase::Resumes;
}

// Mode and length have to be in place before resume. StartSets, for example, carries 1 + 2 + 4 +
// 16 = 23: acknowledge, timer mode, length, resume.
void run_timer_steps(uint8_t steps, int32_t seconds, TimerService& timer, uint32_t now_ms) {
  if (steps & kTimerAcknowledge) timer.acknowledge();
  if (steps & kTimerModeTimer) timer.set_mode(TimerMode::Timer, now_ms);
  if (steps & kTimerSetLength) {
    // Only the StartSets row has this step, and timer_case picks it only for 1 s up to
    // kMaxPhaseMs, so the cast never sees a negative value. 90 s become 90000 ms.
    timer.set_timer(static_cast<uint32_t>(seconds * kMsPerSecond), now_ms);
  }
  if (steps & kTimerModePomodoro) timer.set_mode(TimerMode::Pomodoro, now_ms);
  if (steps & kTimerResume) timer.resume(now_ms);
  if (steps & kTimerPause) timer.pause(now_ms);
  if (steps & kTimerReset) timer.reset(now_ms);
}

// Whole seconds, a started one counting.
uint32_t seconds_left(const TimerService& timer, uint32_t now_ms) {
  // Rounds up: 60000 ms give 60, 60001 ms give 61, and 1 ms still gives 1 instead of 0.
  return (timer.remaining_ms(now_ms) + 999) / 1000;
}

std::string remaining_text(const TimerService& timer, const Sentence& timer_mode_text,
                           bool german, uint32_t now_ms) {
  const std::string words = duration_words(seconds_left(timer, now_ms), german);
  std::string text;
  if (timer.mode == TimerMode::Pomodoro) {
    const bool on_break =
        timer.phase == TimerPhase::ShortBreak || timer.phase == TimerPhase::LongBreak;
    const Sentence& phase_word = on_break ? kBreakWord : kWorkWord;
    text = format_within(kTimerTextBytes, kRemainingInPhase.in(german), words.c_str(),
                         phase_word.in(german));
  } else {
    text = format_within(kTimerTextBytes, timer_mode_text.in(german), words.c_str());
  }
  // Added after formatting, so the note does not count against kTimerTextBytes.
  if (timer.state == TimerState::Paused) text += kRemainingPausedNote.in(german);
  return text;
}

void unmute(Settings& settings) {
  settings.sound = true;
  // A volume of 9 comes back as 40, while 10 and above stay as they were.
  if (settings.volume < kUnmuteFloor) settings.volume = kUnmuteVolume;
}

}  // namespace

IntentReply answer_timer(const VoiceIntent& intent, const IntentContext& context) {
  const bool german = context.german;
  if (context.timer == nullptr) {
    return reply_with(kTimerRows[static_cast<size_t>(TimerCase::NoTimer)].answer, german);
  }
  TimerService& timer = *context.timer;
  const TimerCase which = timer_case(intent, timer);
  const TimerRow& row = kTimerRows[static_cast<size_t>(which)];
  // The steps run before any text is built, so StartResumes reads the remaining time from the
  // timer as it stands after the resume.
  run_timer_steps(row.steps, intent.seconds, timer, context.now_ms);

  switch (which) {
    case TimerCase::StartResumes:
    case TimerCase::StartSets: {
      const uint32_t seconds = intent.seconds >= 1 ? static_cast<uint32_t>(intent.seconds)
                                                   : seconds_left(timer, context.now_ms);
      const std::string words = duration_words(seconds, german);
      return reply_with_emotion(
          format_within(kTimerTextBytes, row.answer.text.in(german), words.c_str()),
          row.answer.emotion);
    }
    case TimerCase::Remaining:
      return reply_with_emotion(remaining_text(timer, row.answer.text, german, context.now_ms),
                                row.answer.emotion);
    // None of the rows that end here has a "%s". A row that gains one needs a case above to fill
    // it.
    default:
      return reply_with(row.answer, german);
  }
}

IntentReply answer_volume(const VoiceIntent& intent, const IntentContext& context) {
  const bool german = context.german;
  auto answer = [](VolumeCase which) -> const Answer& {
    return kVolumeAnswers[static_cast<size_t>(which)];
  };
  if (context.settings == nullptr) return reply_with(answer(VolumeCase::NoSettings), german);

  const Settings& live = *context.settings;
  // Changes go into a copy. The context's settings stay as they are, and the difference decides
  // apply_settings below.
  Settings next = live;
  const std::string_view word = intent.intent;
  VolumeCase which = VolumeCase::Quieter;
  // Muting leaves the volume alone, so a later unmute returns to it: 60 stays 60.
  if (word == "volume.mute" || (word == "volume.set" && intent.percent < 1)) {
    next.sound = false;
    which = VolumeCase::Quiet;
  } else if (word == "volume.unmute") {
    unmute(next);
    which = VolumeCase::Back;
  } else if (word == "volume.set") {
    next.sound = true;
    next.volume = static_cast<uint8_t>(std::clamp<int32_t>(intent.percent, kLowestSetVolume, 100));
    which = VolumeCase::Set;
  } else if (word == "volume.up") {
    if (next.sound && next.volume >= 100) return reply_with(answer(VolumeCase::Loudest), german);
    if (next.sound) {
      // Capping first keeps the sum at 100 or less: 50 gives 70, 90 gives 80 + 20 = 100.
      next.volume = std::min<uint8_t>(next.volume, 100 - kVolumeStep) + kVolumeStep;
    } else {
      // From mute, "volume.up" only switches the sound back on. A stored 60 stays 60 and is
      // announced as the louder volume.
      unmute(next);
    }
    which = VolumeCase::Louder;
  } else {
    // "volume.set" can go down to 5, below this limit. Without the early return, the step below
    // would raise 5 to 10.
    if (!next.sound || next.volume <= kQuietestVolume) {
      return reply_with(answer(VolumeCase::Quietest), german);
    }
    // Raising to 30 first keeps the subtraction from going under 10: 50 gives 30, 25 gives 10.
    next.volume = std::max<uint8_t>(next.volume, kQuietestVolume + kVolumeStep) - kVolumeStep;
  }

  const Answer& said = answer(which);
  IntentReply reply = reply_with_emotion(
      format_within(kVolumeTextBytes, said.text.in(german), static_cast<unsigned>(next.volume)),
      said.emotion);
  // Unmuting when the sound is already on at 40 changes nothing and leaves this false. The
  // comparison has to come before next is moved away.
  reply.apply_settings = next.sound != live.sound || next.volume != live.volume;
  reply.settings = std::move(next);
  return reply;
}

}  // namespace vormelind

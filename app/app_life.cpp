// The character's own life inside the App: the mood engine's entries and
// step, the sounds of moods and touches, falling asleep and waking, and the
// once-a-second context the animator and the idle remarks read.
#include <algorithm>

#include "app/app.h"
#include "character/sound/sound_engine.h"
#include "core/deadline.h"
#include "core/platform_services.h"
#include "ui/input_device.h"

namespace vormelind {

namespace {

constexpr uint32_t kMinuteMs = 60000;
constexpr uint32_t kContextStepMs = 1000;
constexpr uint32_t kRecentPresenceMs = 1800000;
constexpr uint32_t kRecentSoundMs = 1500;
constexpr uint8_t kLongRainScale = 70;
constexpr uint32_t kWokeRecentlyMs = 6000;

// Why the character stays awake; any non-zero value keeps it so.
enum BusyReason : uint8_t {
  kNotBusy, kBusyFocus, kBusyTimer, kBusyMusic, kBusyAssistant, kBusyClip
};

}  // namespace

// --- Mood

void App::update_mood_params() {
  // Built from the settings on each call and the rain scale is set, not multiplied, so repeated
  // calls leave it at 70 percent instead of sinking to 49. The bond is applied last, on top of
  // both.
  MoodParams params = mood_params_from_settings(settings_);
  params.happy_scale_percent = outfit_.long_rain != 0 ? kLongRainScale : 100;
  mood_engine_.set_params(MoodEngine::apply_bond(journal_.bond, params));
}

void App::note_interaction(uint32_t now_ms) {
  // Activity can end the engine's waiting, so the focus is checked straight afterwards.
  mood_engine_.note_activity(0, now_ms);
  follow_waiting();
}

void App::follow_waiting() {
  // The engine can stop waiting by itself; the App's focus must then go too, or its panel would
  // outlive the wait.
  if (focus_on_ && !mood_engine_.waiting()) clear_focus();
}

void App::clear_focus() {
  // Clears the App's side only. The engine's waiting must have ended before, as in set_focus and
  // follow_waiting.
  focus_on_ = false;
  focus_owner_.clear();
  update_focus_panel();
}

void App::set_mood(Mood mood, uint32_t duration_ms, bool animate) {
  // A duration of 0 selects the default length.
  mood_engine_.force_mood(mood, sim::millis(), duration_ms != 0 ? duration_ms : kSetMoodDefaultMs);
  // mood_ still holds the mood of the last mood_step, so the flag becomes false only for a changed
  // mood set without animation.
  animator_started_ = animate || mood == mood_;
}

void App::set_focus(bool on, const char* owner) {
  // Waking comes first, so the character is no longer asleep when the waiting begins.
  if (on) wake(EventSource::Presence);
  mood_engine_.set_waiting(on);
  if (!on) {
    clear_focus();
    return;
  }
  focus_on_ = true;
  // The owner also identifies the focus: a calendar reminder compares it with its own line before
  // ending the focus. Null becomes an empty owner.
  focus_owner_ = owner != nullptr ? owner : "";
  update_focus_panel();
}

bool App::may_dance() const {
  if (pomodoro_focus_ || mood_engine_.in_quiet_hours(current_hour())) return false;
  return mood_ == Mood::Awake || mood_ == Mood::Happy || mood_ == Mood::Waiting;
}

void App::mood_step(uint32_t now_ms) {
  mood_ = mood_engine_.step(now_ms, current_hour());
  // Some interactions tell the mood engine directly.
  follow_waiting();
  // Asked after follow_waiting, so the reaction to a new mood already finds an ended focus
  // cleared.
  if (mood_engine_.take_changed()) on_mood_changed(mood_, true);
}

// --- Sounds

bool App::play_sound_at(SoundId id, uint8_t priority) {
  if (!sim::speaker_available()) return false;
  // The time and id are recorded only for a sound the engine accepted; a refused one must not
  // silence the Happy sound in mood_sound.
  if (!sound_engine().play(id, priority)) return false;
  last_sound_ms_ = sim::millis();
  sound_played_ = true;
  last_sound_id_ = id;
  return true;
}

bool App::gentle_sound(SoundId id) {
  if (mood_engine_.in_quiet_hours(current_hour())) return false;
  // Focused work lets only the assistant's waiting sound through; quiet hours, tested first, stop
  // that one as well.
  if (pomodoro_focus_ && id != SoundId::ClaudeWaiting) return false;
  return play_sound(id);
}

void App::mood_sound(Mood mood) {
  const uint32_t now_ms = sim::millis();
  // Others set this hold to play a sound of their own with a mood change, which would otherwise be
  // heard twice.
  if (!deadline_reached(now_ms, mood_sound_hold_ms_)) return;
  switch (mood) {
    case Mood::Happy:
      // A touch's own chirp a moment ago is cheer enough.
      if (sound_played_ && now_ms - last_sound_ms_ < kRecentSoundMs) return;
      play_sound(SoundId::Happy);
      return;
    case Mood::Tired:
      play_sound(SoundId::Yawn);
      return;
    case Mood::Sulky:
      play_sound(SoundId::Huff);
      return;
    case Mood::Waiting:
      if (timer_alert_showing()) return;
      // An assistant's focus takes the gentle way and respects quiet hours; any other waiting
      // plays the alert.
      if (assistant_focus_held()) {
        gentle_sound(SoundId::ClaudeWaiting);
      } else {
        play_sound(SoundId::Alert);
      }
      return;
    default:
      return;
  }
}

void App::touch_sound(bool stroke, bool cheered) {
  note_ears_activity();
  // A touch that did not cheer gives a huff, stroke or not; the kind of touch matters only
  // otherwise.
  play_sound(!cheered ? SoundId::Huff : stroke ? SoundId::Giggle : SoundId::Chirp);
}

// --- Sleep

bool App::wake(EventSource reason) {
  const uint32_t now_ms = sim::millis();
  // False means there was nothing to wake, so neither the wake time nor the log changes.
  if (!sleep_.wake(now_ms, reason)) return false;
  log_wake(reason, now_ms);
  return true;
}

void App::log_wake(EventSource reason, uint32_t time_ms) {
  // More than a log line: it tells the mood engine and starts the time woke_recently measures.
  // sleep_step calls it after waking sleep_ itself.
  mood_engine_.set_asleep(false);
  wake_ms_ = time_ms;
  just_woke_ = true;
  sim::log_printf("sleep: woke up (%s)\n", event_source_name(reason));
}

bool App::woke_recently(uint32_t now_ms) const {
  // The flag keeps the initial wake time from counting as a waking. 5999 ms after waking is still
  // recent, 6000 is not.
  return just_woke_ && now_ms - wake_ms_ < kWokeRecentlyMs;
}

void App::note_user_input(uint32_t time_ms) {
  // The presence fields serve the evening review and the idle remarks, the activity time serves
  // falling asleep.
  presence_time_ = time_ms;
  present_ = true;
  sleep_.last_activity_ms = time_ms;
  wake(EventSource::Presence);
}

bool App::timer_running() const { return timer_.state == TimerState::Running; }

bool App::timer_alert_showing() const { return timer_light_blinking_; }

// The most recently seen session that does not wait for the user is at work.
bool App::assistant_working() const {
  const ClaudeSession* latest = nullptr;
  for (const ClaudeSession& session : claude_.sessions) {
    if (session.waiting) continue;
    // The signed difference stays right when the millisecond counter wraps: 5 minus 4294967280 is
    // 21, so 5 is newer. On a tie the earlier session in the list stays.
    if (latest == nullptr || static_cast<int32_t>(session.last_seen - latest->last_seen) > 0) {
      latest = &session;
    }
  }
  // Only the latest session decides; an older one still marked active does not count. Without
  // sessions the answer is false.
  return latest != nullptr && latest->activity != SessionActivity::Idle;
}

uint8_t App::busy_reason(uint32_t /*now_ms*/) const {
  // The first reason that applies is returned, so a later one can be hidden by an earlier one.
  if (mood_engine_.waiting() || timer_alert_showing()) return kBusyFocus;
  if (timer_running()) return kBusyTimer;
  if (music_.has_now_playing && music_.now_playing.state == MusicState::Playing) {
    return kBusyMusic;
  }
  if (settings_.modules.claude) {
    // assistant_working passes over waiting sessions, so they are looked for separately.
    const bool someone_waits =
        std::any_of(claude_.sessions.begin(), claude_.sessions.end(),
                    [](const ClaudeSession& session) { return session.waiting; });
    if (assistant_working() || someone_waits) return kBusyAssistant;
  }
  // The text is compared because another line may have replaced the quirk in the bubble.
  const bool quirk_showing = bubble_shown_ && !quirk_text_.empty() && bubble_text() == quirk_text_;
  // A clip counts only while awake; the startle clip played in sleep must not keep the character
  // up.
  if (!sleep_.asleep && (view_.animator().one_shot() >= 0 || quirk_showing)) return kBusyClip;
  return kNotBusy;
}

void App::sleep_step(uint32_t now_ms) {
  const bool running = timer_running();
  // Only the start of a timer wakes the character. One that was already running on the last step
  // does not.
  if (running && !timer_was_running_ && sleep_.wake(now_ms, EventSource::Timer)) {
    log_wake(EventSource::Timer, now_ms);
  }
  timer_was_running_ = running;

  // Must be set before the step, which decides on sleep with it.
  sleep_.busy = busy_reason(now_ms);
  sleep_.step(now_ms, mood_engine_.in_quiet_hours(current_hour()));
  if (sleep_.take_fell_asleep()) {
    sim::log_printf("sleep: fell asleep (nobody around for %u min)\n",
                    static_cast<unsigned>(elapsed_since(now_ms, sleep_.last_activity_ms) / kMinuteMs));
    // Moves the bubble's end to now, so no speech stays up over a sleeping character.
    if (bubble_shown_) bubble_until_ = now_ms;
  }
  if (sleep_.take_end_reason() == EventSource::Off) sim::log_printf("sleep: switched off\n");
  // Copies the final state on each step, which also covers a waking by sound, where react_to_sound
  // changes sleep_ alone.
  mood_engine_.set_asleep(sleep_.asleep);
}

// This edition never starts a dream: the dream overlay stays hidden.
void App::dream_step(uint32_t /*now_ms*/) {}

// --- The character's context

void App::character_step(uint32_t now_ms) {
  CharacterAnimator& animator = view_.animator();
  animator.situation.hour = current_hour();
  animator.situation.busy = bubble_shown_;
  follow_pointer(now_ms);
  // The sound is taken even on another page, so it is dropped there instead of being played late
  // on return. 0 means none, and the upper bound guards the cast below.
  const uint8_t sound = animator.take_pending_sound();
  if (sound >= 1 && sound < kSoundCount && current_page_ == 0) {
    play_sound(static_cast<SoundId>(sound));
  }
  // What stands above runs on each tick; the context below is refreshed once a second.
  if (now_ms - last_character_step_ms_ < kContextStepMs) return;
  last_character_step_ms_ = now_ms;
  update_character_context(now_ms);
}

void App::update_character_context(uint32_t now_ms) {
  // A changed count of user turns shows that someone is at work with the assistant, so it is
  // treated as presence and activity.
  if (claude_.user_turns != assistant_turns_seen_) {
    assistant_turns_seen_ = claude_.user_turns;
    wake(EventSource::Claude);
    presence_time_ = now_ms;
    present_ = true;
    sleep_.last_activity_ms = now_ms;
    wake(EventSource::Presence);
  }

  const int level = bond_level(journal_.bond);
  SituationInputs& situation = view_.animator().situation;
  situation.bond_level = level;
  // -1 for the day and 0 for the month mark a clock that is not set.
  situation.day_number = clock_.valid() ? journal_.today.day : -1;
  situation.month = clock_.valid() ? clock_.now().month : 0;
  // A last activity of 0 means none was seen yet; without that test it would look recent just
  // after the start.
  situation.assistant_active = settings_.modules.claude && claude_.last_activity != 0 &&
                               now_ms - claude_.last_activity <= kRecentPresenceMs;
  // Only full minutes count: 119999 ms gives 1.
  situation.idle_minutes =
      static_cast<int>(elapsed_since(now_ms, mood_engine_.last_activity()) / kMinuteMs);

  // Set on each pass before due is asked, so a changed setting takes effect within a second.
  idle_timer_.set_kind(chatty_kind(settings_.memory.chatty.c_str()), now_ms);
  LevelTimer::Inputs inputs;
  inputs.present = present_;
  inputs.since_presence_ms = now_ms - presence_time_;
  inputs.pomodoro_focus = pomodoro_focus_;
  inputs.quiet_hours = mood_engine_.in_quiet_hours(current_hour());
  inputs.waiting = mood_engine_.waiting() || mood_ == Mood::Waiting;
  // Things that hold the character's attention, or moods that do not suit a remark, put it off.
  inputs.busy = bubble_shown_ || view_.animator().one_shot() >= 0 || pending_album_ != 0 ||
                current_page_ != 0 || mood_ == Mood::Tired || mood_ == Mood::Sulky ||
                mood_ == Mood::Asleep;
  inputs.level = level;
  if (idle_timer_.due(inputs, now_ms)) idle_remark(now_ms);
}

void App::follow_pointer(uint32_t now_ms) {
  const bool pressed = pointer_ != nullptr && pointer_->pressed();
  // Only the moment of pressing counts. A finger held down neither wakes again nor moves the gaze.
  if (pressed && !pointer_pressed_) {
    wake(EventSource::Touch);
    if (current_page_ == 0) view_.look_at(pointer_->point().x, pointer_->point().y, now_ms);
  }
  pointer_pressed_ = pressed;
}

// The ears forget a silence they heard once someone is around.
void App::note_ears_activity() { ears_.note_activity(ears_clock_); }

}  // namespace vormelind

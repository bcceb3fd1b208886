// The character's own life inside the App: the mood engine's entries and
// step, the sounds of moods and touches, falling asleep and waking, and the
// once-a-second context the animator and the idle remarks read.
#include <algorithm>

#include "app/app_steps.h"
#include "character/sound/sound_engine.h"
#include "core/deadline.h"
#include "core/platform_services.h"
#include "ui/input_device.h"

namespace vormelind {

namespace {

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

void App::Steps::update_mood_params(App& app) {
  MoodParams params = mood_params_from_settings(app.settings_);
  // Replaces whatever the settings gave, and must come before apply_bond, which works on the
  // finished parameters.
  params.happy_scale_percent = app.outfit_.long_rain != 0 ? kLongRainScale : 100;
  app.mood_engine_.set_params(MoodEngine::apply_bond(app.journal_.bond, params));
}

void App::Steps::note_interaction(App& app, uint32_t now_ms) {
  // Activity may end the engine's waiting, so the focus is compared with it right afterwards.
  app.mood_engine_.note_activity(0, now_ms);
  follow_waiting(app);
}

void App::Steps::follow_waiting(App& app) {
  // The focus must not outlive the engine's waiting state; its owner and panel are cleared with
  // it.
  if (app.focus_on_ && !app.mood_engine_.waiting()) clear_focus(app);
}

void App::Steps::clear_focus(App& app) {
  app.focus_on_ = false;
  app.focus_owner_.clear();
  update_focus_panel(app);
}

void App::set_mood(Mood mood, uint32_t duration_ms, bool animate) {
  // A duration of 0 stands for the default. mood_ itself keeps its old value until mood_step reads
  // the engine.
  mood_engine_.force_mood(mood, sim::millis(), duration_ms != 0 ? duration_ms : kSetMoodDefaultMs);
  animator_started_ = animate || mood == mood_;
}

void App::Steps::set_focus(App& app, bool on, const char* owner) {
  // The character is woken before it starts to wait, so the focus does not begin in its sleep.
  if (on) wake(app, EventSource::Presence);
  app.mood_engine_.set_waiting(on);
  if (!on) {
    clear_focus(app);
    return;
  }
  app.focus_on_ = true;
  app.focus_owner_ = owner != nullptr ? owner : "";
  update_focus_panel(app);
}

bool App::may_dance() const {
  if (pomodoro_focus_ || mood_engine_.in_quiet_hours(current_hour())) return false;
  return mood_ == Mood::Awake || mood_ == Mood::Happy || mood_ == Mood::Waiting;
}

void App::Steps::mood_step(App& app, uint32_t now_ms) {
  // mood_sound stays mute while the hold is set, so an expired hold is lifted before this step's
  // mood change is passed on.
  if (app.mood_sounds_held_ && deadline_reached(now_ms, app.mood_sound_hold_ms_)) {
    app.mood_sounds_held_ = false;
  }
  app.mood_ = app.mood_engine_.step(now_ms, app.current_hour());
  // Some interactions tell the mood engine directly.
  follow_waiting(app);
  // By now mood_ and the focus are up to date for whatever reacts to the change.
  if (app.mood_engine_.take_changed()) on_mood_changed(app, app.mood_, true);
}

// --- Sounds

bool App::Steps::play_sound_at(App& app, SoundId id, uint8_t priority) {
  if (!sim::speaker_available()) return false;
  if (!sound_engine().play(id, priority)) return false;
  // Noted only for a sound the engine accepted; a refused one must not silence the happy sound in
  // mood_sound.
  app.last_sound_ms_ = sim::millis();
  app.sound_played_ = true;
  app.last_sound_id_ = id;
  return true;
}

bool App::Steps::gentle_sound(App& app, SoundId id) {
  if (app.mood_engine_.in_quiet_hours(app.current_hour())) return false;
  // During a focus phase only the assistant's waiting sound may pass.
  if (app.pomodoro_focus_ && id != SoundId::ClaudeWaiting) return false;
  return play_sound(app, id);
}

void App::Steps::mood_sound(App& app, Mood mood) {
  const uint32_t now_ms = sim::millis();
  if (app.mood_sounds_held_) return;
  switch (mood) {
    case Mood::Happy:
      // A touch's own chirp a moment ago is cheer enough.
      if (app.sound_played_ && now_ms - app.last_sound_ms_ < kRecentSoundMs) return;
      play_sound(app, SoundId::Happy);
      return;
    case Mood::Tired:
      play_sound(app, SoundId::Yawn);
      return;
    case Mood::Sulky:
      play_sound(app, SoundId::Huff);
      return;
    case Mood::Waiting:
      // The timer's alert is already showing, so no second signal is added.
      if (timer_alert_showing(app)) return;
      if (assistant_focus_held(app)) {
        gentle_sound(app, SoundId::ClaudeWaiting);
      } else {
        // This path skips the quiet-hours and focus tests of gentle_sound.
        play_sound(app, SoundId::Alert);
      }
      return;
    default:
      return;
  }
}

void App::Steps::touch_sound(App& app, bool stroke, bool cheered) {
  note_ears_activity(app);
  // A touch that does not cheer gets the huff, stroke or not; otherwise a stroke giggles and a tap
  // chirps.
  play_sound(app, !cheered ? SoundId::Huff : stroke ? SoundId::Giggle : SoundId::Chirp);
}

// --- Sleep

bool App::Steps::wake(App& app, EventSource reason) {
  const uint32_t now_ms = sim::millis();
  // The log and the wake time change only if the sleep state reports a real waking.
  if (!app.sleep_.wake(now_ms, reason)) return false;
  log_wake(app, reason, now_ms);
  return true;
}

void App::Steps::log_wake(App& app, EventSource reason, uint32_t time_ms) {
  // Told at once, so the mood engine does not stay asleep until the next sleep_step.
  app.mood_engine_.set_asleep(false);
  app.wake_ms_ = time_ms;
  app.just_woke_ = true;
  sim::log_printf("sleep: woke up (%s)\n", event_source_name(reason));
}

bool App::Steps::woke_recently(const App& app, uint32_t now_ms) {
  // just_woke_ keeps a wake time that was never set from counting as recent.
  return app.just_woke_ && now_ms - app.wake_ms_ < kWokeRecentlyMs;
}

void App::note_user_input(uint32_t time_ms) {
  presence_time_ = time_ms;
  present_ = true;
  // Renewed even while awake, so the time without anyone around starts over with each input.
  sleep_.last_activity_ms = time_ms;
  Steps::wake(*this, EventSource::Presence);
}

bool App::Steps::timer_running(const App& app) { return app.timer_.state == TimerState::Running; }

bool App::Steps::timer_alert_showing(const App& app) { return app.timer_light_blinking_; }

// The most recently seen session that does not wait for the user is at work.
bool App::Steps::assistant_working(const App& app) {
  const ClaudeSession* latest = nullptr;
  for (const ClaudeSession& session : app.claude_.sessions) {
    if (session.waiting) continue;
    // The signed difference orders times across a wrap: 5 is later than 4294967290 by 11. If the
    // latest session is idle the answer is false, even when an older one is active.
    if (latest == nullptr || static_cast<int32_t>(session.last_seen - latest->last_seen) > 0) {
      latest = &session;
    }
  }
  return latest != nullptr && latest->activity != SessionActivity::Idle;
}

// Returns the first reason that applies, in the order of the checks. sleep_step stores it before
// it steps the sleep state.
uint8_t App::busy_reason(uint32_t /*now_ms*/) const {
  if (mood_engine_.waiting() || Steps::timer_alert_showing(*this)) return kBusyFocus;
  if (Steps::timer_running(*this)) return kBusyTimer;
  // Music keeps it awake whoever hears it: a player of the music service,
  // the ears, or the computer's own output.
  if (music_.has_now_playing && music_.now_playing.state == MusicState::Playing) {
    return kBusyMusic;
  }
  if (settings_.audio.ears && ears_.music()) return kBusyMusic;
  if (pc_music_) return kBusyMusic;
  if (settings_.modules.claude) {
    const bool someone_waits =
        std::any_of(claude_.sessions.begin(), claude_.sessions.end(),
                    [](const ClaudeSession& session) { return session.waiting; });
    // Both a working and a waiting session keep the character awake, though assistant_working
    // skips the waiting ones.
    if (Steps::assistant_working(*this) || someone_waits) return kBusyAssistant;
  }
  const bool quirk_showing = bubble_shown_ && !quirk_text_.empty() && bubble_text() == quirk_text_;
  // A clip counts only while awake, so one that runs during sleep is no reason to be up.
  if (!sleep_.asleep && (view_.animator().one_shot() >= 0 || quirk_showing)) return kBusyClip;
  return kNotBusy;
}

void App::Steps::sleep_step(App& app, uint32_t now_ms) {
  const bool running = timer_running(app);
  // Only the start of the timer wakes the character; a timer that keeps running acts through
  // busy_reason.
  if (running && !app.timer_was_running_ && app.sleep_.wake(now_ms, EventSource::Timer)) {
    log_wake(app, EventSource::Timer, now_ms);
  }
  app.timer_was_running_ = running;

  app.sleep_.busy = app.busy_reason(now_ms);
  app.sleep_.step(now_ms, app.mood_engine_.in_quiet_hours(app.current_hour()));
  if (app.sleep_.take_fell_asleep()) {
    sim::log_printf(
        "sleep: fell asleep (nobody around for %u min)\n",
        static_cast<unsigned>(elapsed_since(now_ms, app.sleep_.last_activity_ms) / kMinuteMs));
    // The bubble's end is moved to now, so it does not stay up over the sleeping character.
    if (app.bubble_shown_) app.bubble_until_ = now_ms;
  }
  if (app.sleep_.take_end_reason() == EventSource::Off) sim::log_printf("sleep: switched off\n");
  // Repeated on each step, so the mood engine also follows a sleep that ended without log_wake.
  app.mood_engine_.set_asleep(app.sleep_.asleep);
}

// This edition never starts a dream: the dream overlay stays hidden.
void App::Steps::dream_step(App& /*app*/, uint32_t /*now_ms*/) {}

// --- The character's context

void App::Steps::character_step(App& app, uint32_t now_ms) {
  CharacterAnimator& animator = app.view_.animator();
  animator.situation.hour = app.current_hour();
  animator.situation.busy = app.bubble_shown_;
  follow_pointer(app, now_ms);
  // Taken before the page is checked, so a sound requested on another page is dropped instead of
  // played later. The range test also guards the cast, with 0 meaning no sound.
  const uint8_t sound = animator.take_pending_sound();
  if (sound >= 1 && sound < kSoundCount && app.current_page_ == 0) {
    play_sound(app, static_cast<SoundId>(sound));
  }
  if (now_ms - app.last_character_step_ms_ < kContextStepMs) return;
  app.last_character_step_ms_ = now_ms;
  update_character_context(app, now_ms);
}

void App::Steps::update_character_context(App& app, uint32_t now_ms) {
  // A new user turn at the assistant means that someone is at the computer, so it counts as
  // presence just like direct input.
  if (app.claude_.user_turns != app.assistant_turns_seen_) {
    app.assistant_turns_seen_ = app.claude_.user_turns;
    // Tried first, so that the log names the assistant as the reason for waking.
    wake(app, EventSource::Claude);
    app.presence_time_ = now_ms;
    app.present_ = true;
    app.sleep_.last_activity_ms = now_ms;
    wake(app, EventSource::Presence);
  }

  const int level = bond_level(app.journal_.bond);
  SituationInputs& situation = app.view_.animator().situation;
  situation.bond_level = level;
  // While the clock is not valid, the day reads -1 and the month 0.
  situation.day_number = app.clock_.valid() ? app.journal_.today.day : -1;
  situation.month = app.clock_.valid() ? app.clock_.now().month : 0;
  // A last activity of 0 means none so far; otherwise it counts as active for 30 minutes.
  situation.assistant_active = app.settings_.modules.claude && app.claude_.last_activity != 0 &&
                               now_ms - app.claude_.last_activity <= kRecentPresenceMs;
  situation.idle_minutes =
      static_cast<int>(elapsed_since(now_ms, app.mood_engine_.last_activity()) / kMinuteMs);

  app.idle_timer_.set_kind(chatty_kind(app.settings_.memory.chatty.c_str()), now_ms);
  LevelTimer::Inputs inputs;
  inputs.present = app.present_;
  inputs.since_presence_ms = now_ms - app.presence_time_;
  inputs.pomodoro_focus = app.pomodoro_focus_;
  inputs.quiet_hours = app.mood_engine_.in_quiet_hours(app.current_hour());
  inputs.waiting = app.mood_engine_.waiting() || app.mood_ == Mood::Waiting;
  // Anything that holds the stage, another page, or a tired, sulky or sleeping mood marks the
  // character as busy for idle remarks.
  inputs.busy = app.bubble_shown_ || app.view_.animator().one_shot() >= 0 ||
                app.pending_album_ != 0 || app.current_page_ != 0 || app.mood_ == Mood::Tired ||
                app.mood_ == Mood::Sulky || app.mood_ == Mood::Asleep;
  inputs.level = level;
  if (app.idle_timer_.due(inputs, now_ms)) idle_remark(app, now_ms);
}

void App::Steps::follow_pointer(App& app, uint32_t now_ms) {
  const bool pressed = app.pointer_ != nullptr && app.pointer_->pressed();
  // Only the moment of pressing counts, so a finger held down does not wake the character or turn
  // its gaze again. A missing pointer reads as not pressed.
  if (pressed && !app.pointer_pressed_) {
    wake(app, EventSource::Touch);
    // A touch wakes the character on any page, but it looks at the spot only on page 0.
    if (app.current_page_ == 0)
      app.view_.look_at(app.pointer_->point().x, app.pointer_->point().y, now_ms);
  }
  app.pointer_pressed_ = pressed;
}

// The ears forget a silence they heard once someone is around.
void App::Steps::note_ears_activity(App& app) { app.ears_.note_activity(app.ears_clock_); }

}  // namespace vormelind

/*
 * Turns microphone frames into reactions of the character. On each call update_ears switches the
 * microphone, drains a limited number of frames through the level meter and passes them to the
 * voice turn or to the ears detector. Events from the ears detector are then taken one by one to
 * react_to_sound, which asks the sleep controller first and then filters by night, focus and page.
 * All state lives in the App that is passed in. Reactions are timed by now_ms, while the detector
 * runs on ears_clock_, which advances with the audio.
 */
#include "app/app_steps.h"
#include "app/life/quiet_hours.h"
#include "character/sound/sound_engine.h"
#include "core/platform_services.h"

namespace vormelind {

bool App::Steps::ears_night(const App& app) {
  return in_quiet_hours(app.current_hour(), app.settings_.mood.night_start_hour,
                        app.settings_.mood.night_end_hour);
}

bool App::Steps::music_player_playing(App& app) {
  return app.music_.has_now_playing && app.music_.now_playing.state == MusicState::Playing;
}

// The microphone follows the ears switch (or a voice turn); its frames go to
// the voice detector while a turn listens, else to the ears detector.
void App::Steps::update_ears(App& app, uint32_t now_ms) {
  const bool night = ears_night(app);
  sound_engine().set_context(night || app.sleep_.asleep, app.pomodoro_focus_);

  const bool listening = app.voice_.state() == VoiceState::Listening;
  // A listening voice turn opens the microphone even with the ears switch off, but neither does so
  // when no microphone is available.
  const bool wanted = (listening || app.settings_.audio.ears) && sim::mic_available();
  // Acts only on a change. The reset at both edges keeps the detector from joining sound from
  // before a gap to sound after it.
  if (wanted != app.mic_on_) {
    sim::set_mic_enabled(wanted);
    app.mic_on_ = wanted;
    app.ears_.reset();
  }

  sim::MicFrame frame;
  // The limit keeps a backlog from holding up the tick. It is tested before the read, so no frame
  // is taken out and then lost.
  for (int i = 0; i < kEarsFramesPerTick && sim::mic_read_frame(frame); ++i) {
    const MicLevel level =
        app.mic_meter_.feed(frame.samples, sim::kMicFrameSamples, frame.speaker_active);
    // Frames still queued after switching off are drained and metered, but reach neither detector.
    if (!app.mic_on_) continue;
    if (listening) {
      app.voice_.feed(frame.samples, sim::kMicFrameSamples, level.rms_db, frame.speaker_active,
                      now_ms);
      // During a voice turn the ears detector gets no levels, only a note of activity, and its
      // clock keeps moving so that its time has no hole afterwards.
      app.ears_.note_activity(app.ears_clock_);
      app.ears_clock_ += EarsDetector::kFrameMs;
    } else if (app.settings_.audio.ears) {
      app.ears_.feed(level, app.ears_clock_);
      app.ears_clock_ += EarsDetector::kFrameMs;
      take_ears_events(app, now_ms);
    }
  }
  // Set anew on each call. With the microphone off the room never counts as quiet, since nothing
  // was heard either way.
  app.mood_engine_.set_quiet_room(app.mic_on_ && app.ears_.quiet() && !night &&
                                  !app.pomodoro_focus_ && !app.ears_.music() &&
                                  !music_player_playing(app));
}

void App::Steps::take_ears_events(App& app, uint32_t now_ms) {
  for (SoundEvent e = app.ears_.next_event(); e != SoundEvent::None; e = app.ears_.next_event()) {
    react_to_sound(app, e, now_ms);
  }
}

void App::Steps::react_to_sound(App& app, SoundEvent event, uint32_t now_ms) {
  // Beats are left out so that they neither flood the log nor overwrite the last distinct sound.
  if (event != SoundEvent::Beat) {
    app.last_sound_event_ = event;
    app.last_sound_event_ms_ = now_ms;
    sim::log_printf("ears: %s\n", sound_event_name(event));
  }
  const bool night = ears_night(app);
  const bool home = app.current_page_ == 0;
  const bool english = app.settings_.language == "en";
  CharacterAnimator& animator = app.view_.animator();

  // The sleep controller hears it first: a waking sound ends sleep and
  // nothing else happens; a startle does not wake a sleeper.
  const uint8_t slept = app.sleep_.on_event(event, now_ms);
  // 2 means the sound ended sleep, 1 that the sleeper was startled but sleeps on. Any other value
  // goes on to the reactions of a waking character.
  if (slept == 2) {
    log_wake(app, EventSource::Sound, now_ms);
    return;
  }
  if (slept == 1) {
    if (!home) return;
    if (app.def_ != nullptr && app.def_->startle_clip != 0) {
      animator.play_clip(app.def_->startle_clip - 1, now_ms);
    } else {
      animator.shake(now_ms);
    }
    return;
  }

  const bool blocked = night || app.pomodoro_focus_;
  switch (event) {
    case SoundEvent::Startle:
      // The shake comes before the check for night and focus, so a startle is still visible then,
      // just without sound or words.
      if (home) animator.shake(now_ms);
      if (blocked) return;
      hold_mood_sounds(app, now_ms + kEarsHoldMs);
      play_sound(app, SoundId::Startle);
      if (!app.bubble_shown_) {
        app.say(english ? "Eek!" : "Huch!", kStartleLineMs);
        app.skip_mood_phrase_ = true;
      }
      return;
    case SoundEvent::Knock:
      if (blocked) return;
      // A knock brings the character's page to the front, while the other sounds leave the page
      // alone.
      if (!home) app.show_page(0);
      hold_mood_sounds(app, now_ms + kEarsHoldMs);
      app.mood_engine_.force_mood(Mood::Waiting, now_ms, kKnockWaitingMs);
      animator.hop(now_ms);
      animator.perk_up(now_ms);
      app.say(english ? "Yes?" : "Ja?", kKnockLineMs);
      app.skip_mood_phrase_ = true;
      return;
    case SoundEvent::MusicStart:
      if (blocked || !home || app.bubble_shown_ || music_player_playing(app)) return;
      // music_greeted_ is needed because a time of 0 can't tell "never greeted" from a greeting at
      // start. The unsigned difference stays right when the millisecond counter wraps.
      if (app.music_greeted_ && now_ms - app.music_greeting_ms_ <= kMusicGreetingGapMs) return;
      app.music_greeted_ = true;
      app.music_greeting_ms_ = now_ms;
      app.say(english ? "Ooh, music!" : "Oh, Musik!", kMusicLineMs);
      app.skip_mood_phrase_ = true;
      return;
    case SoundEvent::Beat:
      if (app.ears_.music() && app.ears_.beat_period() != 0) {
        // The detector gives the period in frames, so it is multiplied by the frame length. This
        // is stored before the checks below, so the tempo stays current even when no nod follows.
        app.beat_interval_ms_ = app.ears_.beat_period() * EarsDetector::kFrameMs;
        app.beat_measured_ms_ = now_ms;
      }
      if (night || app.pomodoro_focus_ || !home) return;
      animator.nod(now_ms);
      app.last_nod_ms_ = now_ms;
      return;
    case SoundEvent::Heard:
      if (!blocked && home && !app.bubble_shown_) animator.perk_up(now_ms);
      return;
    default:
      return;
  }
}

}  // namespace vormelind

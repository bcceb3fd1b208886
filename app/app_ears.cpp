/*
 * Turns microphone frames into reactions of the character. Each tick update_ears switches the
 * microphone, reads a limited number of frames and gives each one to the voice client or to the
 * ears detector. Events are drained right after the frame that raised them and go to
 * react_to_sound, which wakes the sleeper or moves, speaks and plays sounds. Night, focused work,
 * the page shown and an open bubble decide how much of a reaction is left.
 */
#include "app/app.h"
#include "app/quiet_hours.h"
#include "character/sound/sound_engine.h"
#include "core/platform_services.h"

namespace vormelind {

bool App::ears_night() const {
  return in_quiet_hours(current_hour(), settings_.mood.night_start_hour,
                        settings_.mood.night_end_hour);
}

bool App::music_player_playing() {
  return music_.has_now_playing && music_.now_playing.state == MusicState::Playing;
}

// The microphone follows the ears switch (or a voice turn); its frames go to
// the voice detector while a turn listens, else to the ears detector.
void App::update_ears(uint32_t now_ms) {
  const bool night = ears_night();
  sound_engine().set_context(night || sleep_.asleep, pomodoro_focus_);

  const bool listening = voice_.state() == VoiceState::Listening;
  // A listening voice turn opens the microphone even when the ears are switched off in the
  // settings.
  const bool wanted = (listening || settings_.audio.ears) && sim::mic_available();
  // The detector is reset only when the microphone switches, so nothing heard before a gap is
  // joined to what comes after it.
  if (wanted != mic_on_) {
    sim::set_mic_enabled(wanted);
    mic_on_ = wanted;
    ears_.reset();
  }

  sim::MicFrame frame;
  // The limit is tested before the read, so no frame is taken and then lost when it is reached.
  for (int i = 0; i < kEarsFramesPerTick && sim::mic_read_frame(frame); ++i) {
    const MicLevel level = mic_meter_.feed(frame.samples, sim::kMicFrameSamples, frame.speaker_active);
    // Frames still queued after switching off are read and metered, but reach neither detector.
    if (!mic_on_) continue;
    if (listening) {
      voice_.feed(frame.samples, sim::kMicFrameSamples, level.rms_db, frame.speaker_active, now_ms);
      // The ears get no levels during a voice turn. Noting activity and moving their clock on
      // keeps the turn from counting as silence.
      ears_.note_activity(ears_clock_);
      ears_clock_ += EarsDetector::kFrameMs;
    } else if (settings_.audio.ears) {
      ears_.feed(level, ears_clock_);
      ears_clock_ += EarsDetector::kFrameMs;
      take_ears_events(now_ms);
    }
  }
  // With the microphone off nothing is known about the room, so it does not count as quiet.
  mood_engine_.set_quiet_room(mic_on_ && ears_.quiet() && !night && !pomodoro_focus_ &&
                              !ears_.music() && !music_player_playing());
}

void App::take_ears_events(uint32_t now_ms) {
  for (SoundEvent e = ears_.next_event(); e != SoundEvent::None; e = ears_.next_event()) {
    react_to_sound(e, now_ms);
  }
}

void App::react_to_sound(SoundEvent event, uint32_t now_ms) {
  // Beats repeat while music plays and would push the last distinct event out of the record and
  // fill the log.
  if (event != SoundEvent::Beat) {
    last_sound_event_ = event;
    last_sound_event_ms_ = now_ms;
    sim::log_printf("ears: %s\n", sound_event_name(event));
  }
  const bool night = ears_night();
  const bool home = current_page_ == 0;
  const bool english = settings_.language == "en";
  CharacterAnimator& animator = view_.animator();

  const bool waking = event == SoundEvent::Knock || event == SoundEvent::MusicStart ||
                      event == SoundEvent::Heard;
  if (sleep_.asleep) {
    // The sound that wakes the character is used up by it: a knock gets no answer line until the
    // next one.
    if (waking) {
      sleep_.asleep = false;
      sleep_.last_activity_ms = now_ms;
      sim::log_printf("sleep: woke up (%s)\n", event_source_name(EventSource::Sound));
      return;
    }
    if (event == SoundEvent::Startle) {
      if (!home) return;
      // The clip number is stored one higher, with 0 for none: 3 plays clip 2. A startle stirs the
      // sleeper without waking it.
      if (def_ != nullptr && def_->startle_clip != 0) {
        animator.play_clip(def_->startle_clip - 1, now_ms);
      } else {
        animator.shake(now_ms);
      }
      return;
    }
  } else if (waking) {
    sleep_.last_activity_ms = now_ms;
  }

  const bool blocked = night || pomodoro_focus_;
  switch (event) {
    case SoundEvent::Startle:
      // The shake comes before the check, so at night or in focused work the startle is seen but
      // not heard.
      if (home) animator.shake(now_ms);
      if (blocked) return;
      hold_mood_sounds(now_ms + kEarsHoldMs);
      play_sound(SoundId::Startle);
      if (!bubble_shown_) {
        say(english ? "Eek!" : "Huch!", kStartleLineMs);
        skip_mood_phrase_ = true;
      }
      return;
    case SoundEvent::Knock:
      if (blocked) return;
      if (!home) show_page(0);
      // While the hold lasts mood_sound returns at once, so the forced Waiting mood brings no
      // alert.
      hold_mood_sounds(now_ms + kEarsHoldMs);
      mood_engine_.force_mood(Mood::Waiting, now_ms, kKnockWaitingMs);
      animator.hop(now_ms);
      animator.perk_up(now_ms);
      say(english ? "Yes?" : "Ja?", kKnockLineMs);
      skip_mood_phrase_ = true;
      return;
    case SoundEvent::MusicStart:
      if (blocked || !home || bubble_shown_ || music_player_playing()) return;
      // The flag lets the first greeting through whatever the clock says; later ones must be more
      // than the gap apart.
      if (music_greeted_ && now_ms - music_greeting_ms_ <= kMusicGreetingGapMs) return;
      music_greeted_ = true;
      music_greeting_ms_ = now_ms;
      say(english ? "Ooh, music!" : "Oh, Musik!", kMusicLineMs);
      skip_mood_phrase_ = true;
      return;
    case SoundEvent::Beat:
      // The period is counted in frames, so 25 becomes 25 times kFrameMs. It is stored before the
      // checks below, which only hold back the nod.
      if (ears_.music() && ears_.beat_period() != 0) {
        beat_interval_ms_ = ears_.beat_period() * EarsDetector::kFrameMs;
        beat_measured_ms_ = now_ms;
      }
      if (night || pomodoro_focus_ || !home) return;
      animator.nod(now_ms);
      last_nod_ms_ = now_ms;
      return;
    case SoundEvent::Heard:
      if (!blocked && home && !bubble_shown_) animator.perk_up(now_ms);
      return;
    default:
      return;
  }
}

}  // namespace vormelind

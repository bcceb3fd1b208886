// The character wakes for music, wears headphones, follows the genre with
// its idle animation, nods along and comments on new songs.
#include <array>

#include "app/app_steps.h"
#include "core/platform_services.h"
#include "music/genre_classifier.h"

namespace vormelind {

namespace {

// Compared with "greater than", so the genre is worked out again once 1000 ms have passed.
constexpr uint32_t kGenreEveryMs = 999;
constexpr uint32_t kCommentGapMs = 240000;
// Applies only to comments that are not forced; a draw of 0 to 44 out of 0 to 99 speaks.
constexpr uint32_t kCommentChancePercent = 45;
constexpr uint32_t kCommentLineMs = 3000;
constexpr uint32_t kNodIntervalMs = 600;
// A beat the ears measured longer ago than this no longer sets the pace.
constexpr uint32_t kBeatFreshMs = 180000;

constexpr std::array<const char*, 2> kStartDe{"Oh, Musik!", "Musik! Da wipp ich mit."};
constexpr std::array<const char*, 2> kStartEn{"Ooh, music!", "Music! I'll bob along."};
constexpr std::array<const char*, 4> kLikedDe{"Oh, das mag ich!", "Schönes Lied!",
                                              "Hach, das kenn ich!", "Das ist gut!"};
constexpr std::array<const char*, 4> kLikedEn{"Oh, I like this one!", "Nice song!",
                                              "Ooh, I know this one!", "That's a good one!"};

}  // namespace

// Runs as a step: settle which music plays, put the headphones on or off, refresh the genre, drive
// the idle animation, handle track events, then nod. A known playing track goes before music
// noticed only through pc_music_.
void App::Steps::follow_music(App& app, uint32_t now_ms) {
  const bool known_playing =
      app.music_.has_now_playing && app.music_.now_playing.state == MusicState::Playing;
  bool playing = false;  // known music, for the rest of the step
  bool wish = false;
  if (known_playing) {
    // Both edges are noted here, so pc_music_ going off and on again during a known track wakes
    // the character and counts a song once more.
    if (app.pc_music_ != app.pc_music_noted_) {
      app.pc_music_noted_ = app.pc_music_;
      if (app.pc_music_) {
        wake(app, EventSource::Music);
        app.note_journal(JournalCounter::Songs);
      }
    }
    playing = true;
    wish = app.settings_.music.headphones;
  } else if (app.pc_music_) {
    if (!app.pc_music_noted_) {
      app.pc_music_noted_ = true;
      wake(app, EventSource::Music);
      app.note_journal(JournalCounter::Songs);
      comment_on_music(app, true, now_ms);
    }
    wish = app.settings_.music.headphones;
  } else {
    // Forgetting the music lets the next start wake the character and count as a new song.
    app.pc_music_noted_ = false;
  }

  // The props are set again only when the wish changes, not on every step.
  if (wish != app.music_listening_) {
    app.music_listening_ = wish;
    app.view_.set_props(app.current_props(), now_ms);
  }

  // The unsigned difference stays right when the millisecond counter wraps round.
  if (now_ms - app.genre_time_ms_ > kGenreEveryMs) {
    app.genre_time_ms_ = now_ms;
    const PlayerState& track = app.music_.now_playing;
    app.genre_class_ =
        playing && app.music_.has_now_playing
            ? classify_genre(track.genre, track.artist, track.album, track.playlist, track.title)
            : Genre::Unknown;
  }

  app.view_.animator().situation.set_b =
      app.stretch_.update(wish, may_react_to_music(app), app.genre_class_, now_ms);

  // Both flags are taken before either is tested; inside the "or" below, the second call would be
  // skipped whenever the first gave true.
  const bool started = app.music_.take_track_started();
  const bool changed = app.music_.take_track_changed();
  if (started) wake(app, EventSource::Music);
  if (started || changed) {
    app.note_journal(JournalCounter::Songs);
    // A scene for a repeated track takes the place of the comment, so the two never come together.
    const bool scene =
        app.music_.has_now_playing && track_repeat_scene(app, app.music_.now_playing, now_ms);
    if (!scene) comment_on_music(app, started, now_ms);
  }

  nod_along(app, playing, now_ms);
}

bool App::Steps::may_react_to_music(const App& app) {
  // Every condition must hold: home page, no focused work, no quiet hours, awake, no quirk pending
  // and no voice turn.
  return app.current_page_ == 0 && !app.pomodoro_focus_ &&
         !app.mood_engine_.in_quiet_hours(app.current_hour()) && !app.sleep_.asleep &&
         !app.quirk_pending_ && app.voice_.state() == VoiceState::Idle;
}

// The ears follow a beat they hear themselves; without one the character
// nods at a steady pace.
void App::Steps::nod_along(App& app, bool known_music, uint32_t now_ms) {
  if (!known_music || app.current_page_ != 0 || app.pomodoro_focus_ || app.pc_music_) return;
  if (app.mood_engine_.in_quiet_hours(app.current_hour())) return;
  if (app.settings_.audio.ears && app.ears_.music()) return;
  // An interval of 0 means no beat is known. A 500 ms beat measured 60 s ago sets the pace, while
  // one measured 200 s ago gives way to the steady 600 ms.
  const bool beat_fresh =
      app.beat_interval_ms_ != 0 && now_ms - app.beat_measured_ms_ < kBeatFreshMs;
  const uint32_t interval_ms = beat_fresh ? app.beat_interval_ms_ : kNodIntervalMs;
  CharacterAnimator& animator = app.view_.animator();
  // A one-shot clip is left to finish. The time of the last nod stays as it was, so a nod that
  // fell due meanwhile follows on the first step after the clip.
  if (animator.one_shot() >= 0 || now_ms - app.last_nod_ms_ < interval_ms) return;
  animator.nod(now_ms);
  app.last_nod_ms_ = now_ms;
}

void App::Steps::comment_on_music(App& app, bool forced, uint32_t now_ms) {
  if (!app.settings_.music.talk || app.pomodoro_focus_ ||
      app.mood_engine_.in_quiet_hours(app.current_hour()) || app.current_page_ != 0 ||
      app.bubble_shown_) {
    return;
  }
  if (app.mood_ != Mood::Awake && app.mood_ != Mood::Happy && app.mood_ != Mood::Waiting) return;
  // The flag tells "never commented" from a comment at time 0. The gap holds for forced comments
  // too.
  if (app.music_commented_ && now_ms - app.music_comment_ms_ < kCommentGapMs) return;
  if (!forced && next_random(app) % 100 >= kCommentChancePercent) return;
  // Noted only once a line is really said, so a lost draw does not start the gap.
  app.music_comment_ms_ = now_ms;
  app.music_commented_ = true;
  // A forced comment marks music starting and takes a start line; the others take a line for a
  // liked song.
  app.say(music_comment_line(app, !forced), kCommentLineMs);
  app.skip_mood_phrase_ = true;
}

const char* App::Steps::music_comment_line(App& app, bool liked) {
  if (app.def_ != nullptr) {
    const char* phrase =
        pick_phrase(app, liked ? app.def_->music_liked_lines : app.def_->music_start_lines);
    if (phrase != nullptr) return phrase;
  }
  const bool english = app.settings_.language == "en";
  if (liked) {
    // Both languages need the same number of lines here: the length is part of the array type, and
    // the conditional needs one common type.
    const auto& lines = english ? kLikedEn : kLikedDe;
    return lines[next_random(app) % lines.size()];
  }
  const auto& lines = english ? kStartEn : kStartDe;
  return lines[next_random(app) % lines.size()];
}

}  // namespace vormelind

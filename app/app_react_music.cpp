// The character wakes for music, wears headphones, follows the genre with
// its idle animation, nods along and comments on new songs.
#include <array>

#include "app/app.h"
#include "core/platform_services.h"
#include "music/genre_classifier.h"

namespace vormelind {

namespace {

// Each follow_music call turns two sources, the known track in music_ and the pc_music_ flag, into
// wakes, journal counts, the headphone wish, the genre and the nodding. A known track that is
// playing takes precedence over the flag. Both sources speak through comment_on_music and so share
// one time gap, while nod_along serves only the known track. Elapsed times are unsigned
// differences, so they stay right when now_ms wraps.
constexpr uint32_t kGenreEveryMs = 999;
constexpr uint32_t kCommentGapMs = 240000;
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

void App::follow_music(uint32_t now_ms) {
  const bool known_playing =
      music_.has_now_playing && music_.now_playing.state == MusicState::Playing;
  bool playing = false;  // known music, for the rest of the step
  bool wish = false;
  if (known_playing) {
    // Only a change of pc_music_ acts here, so music that goes on neither wakes the character nor
    // counts a song on every call.
    if (pc_music_ != pc_music_noted_) {
      pc_music_noted_ = pc_music_;
      if (pc_music_) {
        wake(EventSource::Music);
        note_journal(JournalCounter::Songs);
      }
    }
    playing = true;
    wish = settings_.music.headphones;
  } else if (pc_music_) {
    if (!pc_music_noted_) {
      pc_music_noted_ = true;
      wake(EventSource::Music);
      note_journal(JournalCounter::Songs);
      comment_on_music(true, now_ms);
    }
    wish = settings_.music.headphones;
  } else {
    // With neither source playing the flag is rearmed, so the next music counts as a new start.
    pc_music_noted_ = false;
  }

  if (wish != music_listening_) {
    music_listening_ = wish;
    view_.set_props(current_props(), now_ms);
  }

  if (now_ms - genre_time_ms_ > kGenreEveryMs) {
    genre_time_ms_ = now_ms;
    const PlayerState& track = music_.now_playing;
    genre_class_ = playing && music_.has_now_playing
                       ? classify_genre(track.genre, track.artist, track.album, track.playlist,
                                        track.title)
                       : Genre::Unknown;
  }

  // This takes wish rather than playing: with the headphones setting off it gets false even while
  // music runs.
  view_.animator().situation.set_b = stretch_.update(wish, may_react_to_music(), genre_class_,
                                                     now_ms);

  // Both are taken before either is tested; inside the || below, a start would leave the change
  // untaken.
  const bool started = music_.take_track_started();
  const bool changed = music_.take_track_changed();
  if (started) wake(EventSource::Music);
  if (started || changed) {
    note_journal(JournalCounter::Songs);
    // A repeat scene replaces the spoken comment. A start forces the comment, a mere change leaves
    // it to chance.
    const bool scene = music_.has_now_playing && track_repeat_scene(music_.now_playing, now_ms);
    if (!scene) comment_on_music(started, now_ms);
  }

  nod_along(playing, now_ms);
}

bool App::may_react_to_music() const {
  return current_page_ == 0 && !pomodoro_focus_ &&
         !mood_engine_.in_quiet_hours(current_hour()) && !sleep_.asleep && !quirk_pending_ &&
         voice_.state() == VoiceState::Idle;
}

// The ears follow a beat they hear themselves; without one the character
// nods at a steady pace.
void App::nod_along(bool known_music, uint32_t now_ms) {
  if (!known_music || current_page_ != 0 || pomodoro_focus_ || pc_music_) return;
  if (mood_engine_.in_quiet_hours(current_hour())) return;
  if (settings_.audio.ears && ears_.music()) return;
  // An interval of 0 means no beat. With 500 measured 60000 ms ago the nods come every 500 ms; at
  // an age of 180000 ms the pace is back to 600.
  const bool beat_fresh =
      beat_interval_ms_ != 0 && now_ms - beat_measured_ms_ < kBeatFreshMs;
  const uint32_t interval_ms = beat_fresh ? beat_interval_ms_ : kNodIntervalMs;
  CharacterAnimator& animator = view_.animator();
  // A one-shot holds the nod back without moving last_nod_ms_, so an overdue nod follows on the
  // first call after it.
  if (animator.one_shot() >= 0 || now_ms - last_nod_ms_ < interval_ms) return;
  animator.nod(now_ms);
  last_nod_ms_ = now_ms;
}

void App::comment_on_music(bool forced, uint32_t now_ms) {
  if (!settings_.music.talk || pomodoro_focus_ || mood_engine_.in_quiet_hours(current_hour()) ||
      current_page_ != 0 || bubble_shown_) {
    return;
  }
  if (mood_ != Mood::Awake && mood_ != Mood::Happy && mood_ != Mood::Waiting) return;
  // music_commented_ lets the very first comment through, when music_comment_ms_ holds no real
  // time yet.
  if (music_commented_ && now_ms - music_comment_ms_ < kCommentGapMs) return;
  // Rolls of 0 to 44 speak, 45 to 99 stay silent. A lost roll does not start the gap, so the next
  // song may roll again; forced skips this roll but none of the checks above.
  if (!forced && next_random() % 100 >= kCommentChancePercent) return;
  music_comment_ms_ = now_ms;
  music_commented_ = true;
  say(music_comment_line(!forced), kCommentLineMs);
  skip_mood_phrase_ = true;
}

const char* App::music_comment_line(bool liked) {
  if (def_ != nullptr) {
    const char* phrase = pick_phrase(liked ? def_->music_liked_lines : def_->music_start_lines);
    if (phrase != nullptr) return phrase;
  }
  const bool english = settings_.language == "en";
  if (liked) {
    const auto& lines = english ? kLikedEn : kLikedDe;
    return lines[next_random() % lines.size()];
  }
  const auto& lines = english ? kStartEn : kStartDe;
  return lines[next_random() % lines.size()];
}

}  // namespace vormelind

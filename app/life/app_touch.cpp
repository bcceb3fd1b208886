// Touches of the character: taps, strokes and the quick taps of an
// impatient user, the clip and sound of the body part that was hit, and the
// line the character answers with.
#include <string>

#include "app/app_steps.h"
#include "core/journal_texts.h"
#include "core/platform_services.h"

namespace vormelind {

namespace {

// Milliseconds that a normal answer stays up; answers to quick taps use the shorter time below, so
// a run of taps is not held up by long lines.
constexpr uint32_t kTouchLineMs = 4500;
constexpr uint32_t kQuickTapLineMs = 2500;
constexpr uint32_t kGreetingWithSummaryMs = 8000;
// Index into the timer lines, both the character's own focus_lines and the built-in table, where
// entry 1 holds the replies to a touch during focus work.
constexpr int kTouchedInFocus = 1;

}  // namespace

// Sorts a touch into one of three paths: a stroke or a waking touch, a scene that adult_tap_scene
// takes over, or a plain tap. A plain tap is then either pestering, a hit on a body part or a
// general tap. Sound, clip and line depend on whether note_activity started a happy spell.
void App::on_touch(bool stroke, bool hit, int32_t x, int32_t y) {
  const uint32_t now_ms = sim::millis();
  // Waking comes first because its result picks the path: a tap that ends the sleep gets no body
  // part clip and no pestered answer.
  const bool was_asleep = Steps::wake(*this, EventSource::Touch);
  // Counting the touch also records that someone is there.
  const JournalNote note = note_journal(stroke ? JournalCounter::Strokes : JournalCounter::Taps);
  CharacterAnimator& animator = view_.animator();
  const CharacterTraits* traits = def_ != nullptr ? def_->traits : nullptr;

  if (was_asleep || stroke) {
    bool cheered = false;
    if (stroke) {
      // A stroke empties the run of quick taps, so taps before it do not add up with taps after
      // it.
      quick_taps_.count = 0;
      cheered = mood_engine_.note_activity(1, now_ms);
    } else {
      // The result is dropped on purpose here: the waking tap joins the run but cannot itself
      // count as pestering.
      count_taps(quick_taps_, now_ms);
      cheered = mood_engine_.note_activity(0, now_ms);
    }
    if (stroke && !was_asleep) animator.hop(now_ms);
    Steps::touch_sound(*this, stroke, cheered);
    if (cheered) {
      Steps::answer_touch(*this, note, -1, 0);
    } else {
      Steps::say_mood_phrase(*this);
    }
  } else if (Steps::adult_tap_scene(*this, note.first_visit, now_ms)) {
    Steps::note_ears_activity(*this);
  } else {
    const uint8_t quick = count_taps(quick_taps_, now_ms);
    // A zone of 0 or more implies that traits exist; the code below and answer_touch rely on this
    // when they index touch_zones.
    const int zone = hit && traits != nullptr ? touch_zone_at(traits->touch_zones, x, y) : -1;
    // A sulking character skips this path even for quick taps, so that each of them reaches
    // note_activity and works towards ending the sulk.
    if (traits != nullptr && quick != 0 && mood_ != Mood::Sulky) {
      // Pestered: no happy spell, but the sulk clock starts again.
      mood_engine_.touch_activity(now_ms);
      // Clip numbers in the traits are one-based with 0 for none, hence the clip - 1: a stored 1
      // plays clip 0, a stored 0 falls back to a hop.
      const uint16_t clip = quick == 1 ? traits->pestered_clip : traits->fed_up_clip;
      if (clip != 0) {
        animator.play_clip(clip - 1, now_ms);
      } else {
        animator.hop(now_ms);
      }
      Steps::play_sound(*this, quick == 1 ? SoundId::Hey : SoundId::Huff);
      Steps::note_ears_activity(*this);
      Steps::answer_touch(*this, note, -1, quick);
    } else {
      // Call this once per touch, as it uses up one of the interactions a sulk needs. With three
      // needed, the first two taps return false and the third returns true.
      const bool cheered = mood_engine_.note_activity(0, now_ms);
      if (zone >= 0 && cheered) {
        const uint16_t clip = traits->touch_zones[zone].clip;
        if (clip != 0) {
          animator.play_clip(clip - 1, now_ms);
        } else {
          animator.hop(now_ms);
        }
        Steps::note_ears_activity(*this);
        Steps::play_sound(*this, Steps::zone_sound(*this, zone));
        Steps::answer_touch(*this, note, zone, 0);
      } else {
        animator.hop(now_ms);
        Steps::touch_sound(*this, false, cheered);
        if (cheered) {
          Steps::answer_touch(*this, note, -1, 0);
        } else {
          Steps::say_mood_phrase(*this);
        }
      }
    }
  }

  // A touch also takes a quiet reminder's panel down.
  if (!mood_engine_.waiting()) Steps::clear_focus(*this);
}

// Picks one answer by rank: focus work, the greeting of a first visit, quick taps, the daily
// review, the body part, then a bond phrase. A zone of 0 or more requires def_ and its traits to
// be set, as they are read without a check.
void App::Steps::answer_touch(App& app, const JournalNote& note, int zone, uint8_t quick) {
  const bool german = app.settings_.language != "en";
  const uint32_t line_ms = quick != 0 ? kQuickTapLineMs : kTouchLineMs;
  const int level = bond_level(app.journal_.bond);
  const char* line = nullptr;

  if (app.pomodoro_focus_) {
    line = timer_line(app, kTouchedInFocus);
  } else if (note.first_visit && app.settings_.memory.greeting && app.clock_.valid()) {
    const char* greeting = greeting_text(note, app.clock_.now(), level, german, next_random(app));
    play_sound(app, SoundId::Greeting);
    const std::string summary = today_summary(app);
    if (greeting == nullptr) return;
    if (summary.empty()) {
      app.say(greeting, line_ms);
    } else {
      app.say((std::string(greeting) + " " + summary).c_str(), kGreetingWithSummaryMs, true);
    }
    app.skip_mood_phrase_ = true;
    return;
  } else if (quick != 0) {
    // quick 1 takes the milder row and higher values the later one, matching the clip and sound
    // chosen in on_touch.
    line = petting_line(app, quick == 1 ? kThirdTapRow : kLaterTapRow);
  } else if (daily_review(app, true)) {
    return;
  } else if (zone >= 0) {
    line = petting_line(app, app.def_->traits->touch_zones[zone].kind);
  } else {
    // A bond phrase goes before the character's own touch lines. If neither gives a line, nothing
    // is said and skip_mood_phrase_ stays as it was.
    line = bond_phrase(level, german, next_random(app));
    if (line == nullptr && app.def_ != nullptr) line = pick_phrase(app, app.def_->touch_lines);
  }
  if (line == nullptr) return;
  app.say(line, line_ms);
  app.skip_mood_phrase_ = true;
}

// The mood value indexes the table directly, so the character's moods must be laid out in the
// order of the Mood enum.
void App::Steps::say_mood_phrase(App& app) {
  if (app.def_ == nullptr || app.def_->moods == nullptr) return;
  app.say(pick_phrase(app, app.def_->moods[static_cast<uint8_t>(app.mood_)].lines), kMoodPhraseMs);
}

SoundId App::Steps::zone_sound(const App& app, int zone) {
  const CharacterTraits* traits = app.def_ != nullptr ? app.def_->traits : nullptr;
  if (traits == nullptr || zone < 0 || static_cast<size_t>(zone) >= traits->touch_zones.size()) {
    return SoundId::Chirp;
  }
  const TouchZone& touched = traits->touch_zones[zone];
  // The zone's own sound wins if it lies between 1 and kSoundCount - 1. Any other value falls
  // through to the body part, so a head zone with sound 0 purrs.
  if (touched.sound >= 1 && touched.sound < kSoundCount) return static_cast<SoundId>(touched.sound);
  switch (touched.kind) {
    case kPartHead:
      return SoundId::Purr;
    case kPartTummy:
      return SoundId::Giggle;
    case kPartHem:
      return SoundId::Startle;
    case kPartHand:
      return SoundId::Greeting;
    default:
      return SoundId::Chirp;
  }
}

// Row is a body part kind or one of the two quick-tap rows. The character's own pair is tried if
// either language has lines; when that yields null, the built-in row answers.
const char* App::Steps::petting_line(App& app, int row) {
  const CharacterTraits* traits = app.def_ != nullptr ? app.def_->traits : nullptr;
  if (traits != nullptr && traits->trait_lines != nullptr && row >= 0 && row < kPettingRows) {
    const LinePair& own = traits->trait_lines[row];
    if (!own.de.empty() || !own.en.empty()) {
      if (const char* line = pick_phrase(app, own)) return line;
    }
  }
  return pick_phrase(app, builtin_petting_lines(row));
}

const char* App::Steps::timer_line(App& app, int kind) {
  if (app.def_ != nullptr && app.def_->focus_lines != nullptr && kind >= 0 &&
      kind < kTimerLineKinds) {
    if (const char* line = pick_phrase(app, app.def_->focus_lines[kind])) return line;
  }
  return pick_phrase(app, builtin_timer_lines(kind));
}

}  // namespace vormelind

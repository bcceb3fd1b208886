// Touches of the character: taps, strokes and the quick taps of an
// impatient user, the clip and sound of the body part that was hit, and the
// line the character answers with.
#include <string>

#include "app/app.h"
#include "core/journal_texts.h"
#include "core/platform_services.h"

namespace vormelind {

namespace {

// Display times for the lines said in answer_touch. Quick taps get the shorter time, and a
// greeting joined with the day's summary gets the longest because it has more to read.
constexpr uint32_t kTouchLineMs = 4500;
constexpr uint32_t kQuickTapLineMs = 2500;
constexpr uint32_t kGreetingWithSummaryMs = 8000;
// A row number for timer_line, which uses it to index the character's focus_lines and then the
// built-in lines.
constexpr int kTouchedInFocus = 1;

}  // namespace

void App::on_touch(bool stroke, bool hit, int32_t x, int32_t y) {
  const uint32_t now_ms = sim::millis();
  // Taken before anything else, because the rest of the handler branches on it: a touch that ends
  // sleep never reaches the zone lookup or the quick-tap answers.
  const bool was_asleep = wake(EventSource::Touch);
  // Counting the touch also records that someone is there.
  const JournalNote note = note_journal(stroke ? JournalCounter::Strokes : JournalCounter::Taps);
  CharacterAnimator& animator = view_.animator();
  const CharacterTraits* traits = def_ != nullptr ? def_->traits : nullptr;

  if (was_asleep || stroke) {
    bool cheered = false;
    if (stroke) {
      // A stroke breaks the run of taps, so a tap before it and a tap after it don't add up to an
      // impatient series.
      quick_taps_.count = 0;
      cheered = mood_engine_.note_activity(1, now_ms);
    } else {
      // The result is dropped on purpose here: the waking tap counts towards the run, but isn't
      // itself answered as a quick tap.
      count_taps(quick_taps_, now_ms);
      cheered = mood_engine_.note_activity(0, now_ms);
    }
    if (stroke && !was_asleep) animator.hop(now_ms);
    touch_sound(stroke, cheered);
    if (cheered) {
      answer_touch(note, -1, 0);
    } else {
      say_mood_phrase();
    }
  } else if (adult_tap_scene(note.first_visit, now_ms)) {
    note_ears_activity();
  } else {
    // 0 is an ordinary tap, 1 the first stage of impatience and anything higher the later stage;
    // the clip, the sound and the line below all follow this split.
    const uint8_t quick = count_taps(quick_taps_, now_ms);
    // -1 means no zone, either because the touch missed the character or because it has no traits.
    // A zone of 0 or more therefore also proves that traits is not null further down.
    const int zone = hit && traits != nullptr ? touch_zone_at(traits->touch_zones, x, y) : -1;
    // While the mood is Sulky, quick taps take the ordinary branch instead.
    if (traits != nullptr && quick != 0 && mood_ != Mood::Sulky) {
      // Pestered: no happy spell, but the sulk clock starts again.
      mood_engine_.touch_activity(now_ms);
      // Clip numbers in the traits start at 1 so that 0 can mean "no clip"; a stored 3 plays clip
      // 2. Without a clip the character hops.
      const uint16_t clip = quick == 1 ? traits->pestered_clip : traits->fed_up_clip;
      if (clip != 0) {
        animator.play_clip(clip - 1, now_ms);
      } else {
        animator.hop(now_ms);
      }
      play_sound(quick == 1 ? SoundId::Hey : SoundId::Huff);
      note_ears_activity();
      answer_touch(note, -1, quick);
    } else {
      const bool cheered = mood_engine_.note_activity(0, now_ms);
      // The zone's own clip, sound and line need a touch that cheered. Otherwise a hit on a zone
      // is treated like a touch anywhere else.
      if (zone >= 0 && cheered) {
        const uint16_t clip = traits->touch_zones[zone].clip;
        if (clip != 0) {
          animator.play_clip(clip - 1, now_ms);
        } else {
          animator.hop(now_ms);
        }
        note_ears_activity();
        play_sound(zone_sound(zone));
        answer_touch(note, zone, 0);
      } else {
        animator.hop(now_ms);
        touch_sound(false, cheered);
        if (cheered) {
          answer_touch(note, -1, 0);
        } else {
          say_mood_phrase();
        }
      }
    }
  }

  // A touch also takes a quiet reminder's panel down.
  if (!mood_engine_.waiting()) clear_focus();
}

// Picks one answer by rank: a running focus, the first visit's greeting, quick taps, the daily
// review, the touched zone, and last a bond phrase. The order matters because daily_review is
// called only when the three ranks above it don't apply. A zone of 0 or more indexes the traits
// unchecked, so callers must pass -1 or a valid index.
void App::answer_touch(const JournalNote& note, int zone, uint8_t quick) {
  const bool german = settings_.language != "en";
  const uint32_t line_ms = quick != 0 ? kQuickTapLineMs : kTouchLineMs;
  const int level = bond_level(journal_.bond);
  const char* line = nullptr;

  if (pomodoro_focus_) {
    line = timer_line(kTouchedInFocus);
  } else if (note.first_visit && settings_.memory.greeting && clock_.valid()) {
    const char* greeting = greeting_text(note, clock_.now(), level, german, next_random());
    play_sound(SoundId::Greeting);
    const std::string summary = today_summary();
    // Without a greeting the answer ends here, with skip_mood_phrase_ left as it was.
    if (greeting == nullptr) return;
    if (summary.empty()) {
      say(greeting, line_ms);
    } else {
      // The joined string is a temporary that lives until the end of this statement, so its
      // pointer is valid only during the call.
      say((std::string(greeting) + " " + summary).c_str(), kGreetingWithSummaryMs, true);
    }
    skip_mood_phrase_ = true;
    return;
  } else if (quick != 0) {
    line = petting_line(quick == 1 ? kThirdTapRow : kLaterTapRow);
  } else if (daily_review(true)) {
    return;
  } else if (zone >= 0) {
    // The zone's kind doubles as the row number in the table of petting lines.
    line = petting_line(def_->traits->touch_zones[zone].kind);
  } else {
    line = bond_phrase(level, german, next_random());
    // The character's own touch lines are only the fallback for when bond_phrase has nothing to
    // offer.
    if (line == nullptr && def_ != nullptr) line = pick_phrase(def_->touch_lines);
  }
  // The flag below is set only if something was really said; with no line, a mood phrase may still
  // follow.
  if (line == nullptr) return;
  say(line, line_ms);
  skip_mood_phrase_ = true;
}

void App::say_mood_phrase() {
  if (def_ == nullptr || def_->moods == nullptr) return;
  say(pick_phrase(def_->moods[static_cast<uint8_t>(mood_)].lines), kMoodPhraseMs);
}

SoundId App::zone_sound(int zone) const {
  const CharacterTraits* traits = def_ != nullptr ? def_->traits : nullptr;
  // Checks the index itself, unlike answer_touch, so a bad zone or a missing character still
  // yields a sound.
  if (traits == nullptr || zone < 0 || static_cast<size_t>(zone) >= traits->touch_zones.size()) {
    return SoundId::Chirp;
  }
  const TouchZone& touched = traits->touch_zones[zone];
  // A sound set in the zone wins over the one for its kind. 0 and numbers from kSoundCount upwards
  // count as not set, which also keeps the cast within the known sounds.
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

const char* App::petting_line(int row) {
  const CharacterTraits* traits = def_ != nullptr ? def_->traits : nullptr;
  if (traits != nullptr && traits->trait_lines != nullptr && row >= 0 && row < kPettingRows) {
    const LinePair& own = traits->trait_lines[row];
    // One filled language is enough to try the character's own pair; if pick_phrase still returns
    // null, the built-in row is used.
    if (!own.de.empty() || !own.en.empty()) {
      if (const char* line = pick_phrase(own)) return line;
    }
  }
  return pick_phrase(builtin_petting_lines(row));
}

const char* App::timer_line(int kind) {
  // Falls back in two steps like petting_line: a kind out of range, a character without focus
  // lines or an empty pick all end at the built-in lines.
  if (def_ != nullptr && def_->focus_lines != nullptr && kind >= 0 && kind < kTimerLineKinds) {
    if (const char* line = pick_phrase(def_->focus_lines[kind])) return line;
  }
  return pick_phrase(builtin_timer_lines(kind));
}

}  // namespace vormelind

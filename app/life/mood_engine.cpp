/*
 * Works out the character's mood from timers and flags, and times its idle remarks. Touches,
 * forced moods and the setters only change state; the next step turns that state into the mood
 * shown, which show stores along with a change flag for take_changed. After init the sulk interval
 * is still 0, so restart_sulk_clock or note_activity must run before the first step, or an awake
 * character sulks at once by day. Idle remarks have their own random state and due time in
 * LevelTimer.
 */
#include "app/life/mood_engine.h"

#include <algorithm>
#include <cstring>

#include "app/life/quiet_hours.h"
#include "core/deadline.h"
#include "core/settings.h"
#include "core/xorshift32.h"

namespace vormelind {

namespace {

constexpr uint32_t kMaxBond = 1000;

}  // namespace

MoodParams mood_params_from_settings(const Settings& settings) {
  MoodParams params;
  params.quiet_start_hour = settings.mood.night_start_hour;
  params.quiet_end_hour = settings.mood.night_end_hour;
  params.sulk_interval_ms = uint32_t{settings.mood.ignore_minutes} * kMinuteMs;
  return params;
}

void MoodEngine::init(const MoodParams& params, uint32_t seed) {
  *this = MoodEngine{};
  params_ = params;
  // A xorshift state of 0 would yield 0 forever, so a zero seed is replaced.
  rng_ = seed != 0 ? seed : kZeroSeedReplacement;
}

uint32_t MoodEngine::next_random() { return xorshift32(rng_); }

uint32_t MoodEngine::draw(uint32_t low, uint32_t high) {
  if (low >= high) return low;
  return low + next_random() % (high - low + 1);
}

// Spreads the interval evenly around its set value: 120 minutes with 20 percent jitter gives 96 to
// 144 minutes. New params only count from the next draw.
void MoodEngine::draw_sulk_interval() {
  const uint32_t interval = params_.sulk_interval_ms;
  const uint32_t jitter =
      static_cast<uint32_t>(uint64_t{interval} * params_.jitter_percent / 100);
  if (jitter == 0) {
    sulk_interval_ms_ = interval;
    return;
  }
  sulk_interval_ms_ = interval - jitter + next_random() % (2 * jitter + 1);
}

void MoodEngine::restart_sulk_clock(uint32_t now_ms) {
  last_activity_ms_ = now_ms;
  draw_sulk_interval();
}

bool MoodEngine::in_quiet_hours(int hour) const {
  return vormelind::in_quiet_hours(hour, params_.quiet_start_hour, params_.quiet_end_hour);
}

void MoodEngine::show(Mood mood) {
  if (mood != mood_) changed_ = true;
  mood_ = mood;
  // Drops a delayed change as well, so that it cannot fire later on top of a mood shown at once.
  pending_ = false;
}

bool MoodEngine::take_changed() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

// Ranks the moods: forced first, then waiting, asleep and happy, and last the delayed sulky, tired
// and awake.
Mood MoodEngine::step(uint32_t now_ms, int hour) {
  quiet_hours_ = in_quiet_hours(hour);
  if (quiet_hours_) {
    last_activity_ms_ = now_ms;  // no sulking at night
  } else {
    // Time asleep does not count towards a sulk.
    if (asleep_) last_activity_ms_ = now_ms;
    if (!sulky_ && elapsed_since(now_ms, last_activity_ms_) >= sulk_interval_ms_) {
      sulky_ = true;
      cheer_needed_ = std::max<uint32_t>(1, draw(params_.cheer_min, params_.cheer_max));
    }
  }

  // Checked before the forced mood, so a happy spell also runs out while hidden behind one.
  if (happy_ && deadline_reached(now_ms, happy_until_ms_)) happy_ = false;

  if (forced_) {
    if (forced_endless_ || !deadline_reached(now_ms, forced_until_ms_)) {
      show(forced_mood_);
      return mood_;
    }
    forced_ = false;
  }

  if (waiting_ || asleep_ || happy_) {
    show(waiting_ ? Mood::Waiting : asleep_ ? Mood::Asleep : Mood::Happy);
    return mood_;
  }

  Mood target = Mood::Awake;
  if (sulky_) {
    target = Mood::Sulky;
  } else if (quiet_hours_ || quiet_room_) {
    target = Mood::Tired;
  }

  if (target == mood_) {
    pending_ = false;
    return mood_;
  }
  // The delay is drawn once per target and then kept; drawing anew on each tick would keep
  // shifting the moment. A different target starts a new wait.
  if (pending_ && pending_mood_ == target) {
    if (deadline_reached(now_ms, pending_ms_)) show(target);
    return mood_;
  }
  const uint32_t delay_max = params_.change_delay_max_ms;
  const uint32_t delay_ms = delay_max == 0 ? 0 : next_random() % (delay_max + 1);
  if (delay_ms == 0) {
    show(target);
    return mood_;
  }
  pending_ = true;
  pending_mood_ = target;
  pending_ms_ = now_ms + delay_ms;
  return mood_;
}

bool MoodEngine::note_activity(uint8_t kind, uint32_t now_ms) {
  restart_sulk_clock(now_ms);
  // Saved before the flag is cleared: a character tired only from a quiet room still gets a full
  // happy spell, not the short one.
  const bool was_quiet_room = quiet_room_;
  waiting_ = false;
  quiet_room_ = false;

  if (sulky_) {
    if (cheer_needed_ > 1) {
      --cheer_needed_;
      return false;
    }
    sulky_ = false;
  }

  uint32_t spell_ms = draw(params_.happy_min_ms, params_.happy_max_ms);
  if (kind == 1) spell_ms += params_.happy_bonus_ms;
  // Divides first to keep the product small, which drops the part below 100 ms: 12345 at 130
  // percent becomes 15990.
  if (params_.happy_scale_percent != 100) spell_ms = spell_ms / 100 * params_.happy_scale_percent;
  // Woken at night, it cheers up only briefly.
  if ((mood_ == Mood::Tired && !was_quiet_room) || (mood_ == Mood::Asleep && quiet_hours_)) {
    spell_ms = params_.short_happy_ms;
  }
  happy_ = true;
  happy_until_ms_ = now_ms + spell_ms;
  return true;
}

void MoodEngine::force_mood(Mood mood, uint32_t now_ms, uint32_t duration_ms) {
  forced_ = true;
  forced_endless_ = duration_ms == 0;
  forced_mood_ = mood;
  forced_until_ms_ = now_ms + duration_ms;
}

// Bond 0 scales happy spells by 85 percent and bond 1000 by 130, while the sulk interval grows
// from 100 to 200 percent. Pass unscaled params each time, as applying it to its own result
// compounds the factors.
MoodParams MoodEngine::apply_bond(uint16_t bond, MoodParams params) {
  const uint32_t b = std::min<uint32_t>(bond, kMaxBond);
  params.happy_scale_percent = static_cast<uint8_t>(
      std::min<uint32_t>(255, params.happy_scale_percent * (85 + b * 45 / 1000) / 100));
  params.sulk_interval_ms = params.sulk_interval_ms / 100 * (100 + b / 10);
  if (b >= 700) {
    params.cheer_max = 1;
  } else if (b >= 400 && params.cheer_max > 2) {
    params.cheer_max = 2;
  }
  params.cheer_min = std::min(params.cheer_min, params.cheer_max);
  return params;
}

// --- Idle remarks

void LevelTimer::reschedule(int level, uint32_t now_ms) {
  level_ = level;
  reached_ = false;
  const uint32_t clamped = static_cast<uint32_t>(std::clamp(level, 0, 3));
  // Levels 0 to 3 give 120, 107, 94 and 80. For kind 2 that is 24 to 48 minutes at level 0 and,
  // with the floor of 20 minutes, 20 to 32 at level 3.
  const uint32_t base = 120 - (40 * clamped) / 3;
  uint32_t lower = base * 12000;
  uint32_t upper = base * 24000;
  if (kind_ == 1) {
    lower = base * 27000;
    upper = base * 54000;
  } else if (kind_ == 2) {
    lower = std::max<uint32_t>(lower, 1200000);
  }
  due_ms_ = now_ms + lower + xorshift32(rng_) % (upper - lower + 1);
}

void LevelTimer::set_kind(uint8_t kind, uint32_t now_ms) {
  // Setting the same kind again keeps the running schedule instead of pushing the remark back.
  if (kind == kind_ && due_ms_ != 0) return;
  kind_ = kind;
  reschedule(level_, now_ms);
}

bool LevelTimer::due(const Inputs& inputs, uint32_t now_ms) {
  if (kind_ == 0) return false;
  if (due_ms_ == 0) reschedule(inputs.level, now_ms);
  if (!reached_ && !deadline_reached(now_ms, due_ms_)) return false;
  // A due remark that is blocked stays due and comes at the first call where the conditions allow
  // it.
  reached_ = true;
  const bool recent =
      inputs.since_presence_ms >= 20000 && inputs.since_presence_ms <= 1800000;
  if (!inputs.present || !recent || inputs.pomodoro_focus || inputs.quiet_hours ||
      inputs.waiting || inputs.busy) {
    return false;
  }
  reschedule(inputs.level, now_ms);
  return true;
}

uint8_t chatty_kind(const char* word) {
  if (word == nullptr) return 2;
  if (std::strcmp(word, "off") == 0) return 0;
  if (std::strcmp(word, "rare") == 0) return 1;
  return 2;
}

}  // namespace vormelind

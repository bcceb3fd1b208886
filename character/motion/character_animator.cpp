/*
 * Turns a mood, the situation inputs and single requests such as hop() or play_clip() into one
 * AnimPose per step. After bind() and set_mood() have set up the timers, step() ends finished
 * clips, may start a new one, and builds the pose from clip frame, cues, effects and limits, in
 * that order. One clip shows at a time: a one-shot goes before a rule, a rule before an idle slot,
 * and the mood's base clip fills the rest. Sounds and quirks wait in single pending fields until
 * taken. Elapsed times are unsigned 32-bit differences, which stay right when the millisecond
 * counter wraps.
 */
#include "character/motion/character_animator.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/deadline.h"

namespace vormelind {
namespace {

constexpr int kAsleep = static_cast<int>(Mood::Asleep);
constexpr uint32_t kMsPerS = 1000;
constexpr uint32_t kMsPerMinute = 60000;
constexpr uint32_t kDefaultShortPauseS = 30;
constexpr uint16_t kRestlessSetB = 0x8C;  // genre bits that make the dances restless
constexpr uint32_t kMotionHoldMs = 120;
// One less than three steps of 80 ms, so that the last millisecond still gives level 1 and the
// level does not reach 0 while the fade is on.
constexpr uint32_t kFadeMs = 239;
constexpr uint32_t kFadeStepMs = 80;
constexpr uint32_t kFullFadeLevel = 3;  // kFadeMs / kFadeStepMs, counted down
// Last millisecond of each half, counted from the start of the pulse: 450 ms stretched, then 900
// ms squashed.
constexpr uint32_t kPulseInMs = 449;
constexpr uint32_t kPulseOutMs = 1349;
constexpr uint8_t kAwakeHappyWaiting = 0x13;
constexpr uint32_t kMoodMaskBits = 8;

// Offsets of the effects, one entry per step; an effect ends after its table.
constexpr uint32_t kHopStepsPerS = 16;  // 62.5 ms steps
// Negative y is upwards. Eight steps of 62.5 ms make a hop of half a second.
constexpr int kHopY[] = {0, -2, -3, -3, -2, -1, 0, 0};
constexpr int kHopSquash[] = {1, -1, -1, 0, 0, 0, 1, 0};
constexpr uint32_t kPlainHopStepsPerS = 14;  // without traits, about 71 ms steps
constexpr int kPlainHopY[] = {-2, -3, -3, -2, -1};
constexpr uint32_t kNodStepsPerS = 20;  // 50 ms steps
constexpr int kNodY[] = {1, 1, 0};
constexpr uint32_t kShakeStepsPerS = 25;  // 40 ms steps
constexpr int kShakeX[] = {0, 2, -2, 2, -1, 1, 0};
constexpr int kShakeY[] = {-2, -3, -2, -1, -1, 0, 0};
constexpr int kShakeSquash[] = {-1, -1, 0, 0, 0, 0, 0};
// The tables of one effect are read with the same step, but only one of them is checked against
// its end.
static_assert(std::size(kHopSquash) == std::size(kHopY));
static_assert(std::size(kShakeY) == std::size(kShakeX));
static_assert(std::size(kShakeSquash) == std::size(kShakeX));

// The step reached after `elapsed_ms` at `steps_per_s` (frames per second for clips).
uint64_t step_at(uint64_t elapsed_ms, uint32_t steps_per_s) {
  // The 64-bit product keeps long times from overflowing. 250 ms at 16 steps per second gives step
  // 4.
  return elapsed_ms * steps_per_s / kMsPerS;
}

// The longest wait a range is drawn to (rand_range gives min when max is below).
uint32_t longest(const U16Range& range) { return std::max(range.min, range.max); }

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

// A xorshift generator: from a state of 0 it would return 0 for ever, so rng_ must start with
// another value.
uint32_t CharacterAnimator::next_random() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return rng_;
}

// Both ends are included. An empty or reversed range gives a and does not advance the generator.
uint32_t CharacterAnimator::rand_range(uint32_t a, uint32_t b) {
  if (b <= a) return a;
  return a + next_random() % (b - a + 1);
}

// Null without a definition, without moods or for a mood out of range. step() checks this once,
// and helpers such as choose_next() and bob_offset() then use the row unchecked.
const MoodRow* CharacterAnimator::row() const {
  if (def_ == nullptr || def_->moods == nullptr || mood_ >= kMoodCount) return nullptr;
  return &def_->moods[mood_];
}

// Accepts -1, the value for no clip, so callers can pass one_shot_ or a failed lookup straight in.
const ClipDef* CharacterAnimator::clip_def(int clip) const {
  if (def_ == nullptr || clip < 0 || clip >= std::ssize(def_->clips)) return nullptr;
  return &def_->clips[clip];
}

bool CharacterAnimator::mood_in(uint8_t mask) const { return mood_ < kMoodMaskBits && ((mask >> mood_) & 1); }

uint32_t CharacterAnimator::frames_elapsed(const ClipDef& c, uint32_t start, uint32_t now) const {
  return static_cast<uint32_t>(step_at(now - start, c.fps));
}

// There is one pending sound. A later one replaces an earlier one that has not been taken yet.
void CharacterAnimator::take_clip_sound(int clip) {
  const ClipDef* c = clip_def(clip);
  if (c != nullptr && c->sound != 0) pending_sound_ = c->sound;
}

// No rule has index -1, so an empty place in the list holds no real rule back.
void CharacterAnimator::clear_recent() { std::fill(recent_, recent_ + kRecentRules, int16_t{-1}); }

// Keeps the pointer only, so the definition must outlive its use here. force_ makes set_mood()
// take the current mood as new, without a transition, and makes the next step() report a change.
void CharacterAnimator::bind(const CharacterDef* def, uint32_t now) {
  def_ = def;
  force_ = true;
  one_shot_ = -1;
  transition_ = -1;
  fade_ = {};
  gaze_ = {};
  if (traits() != nullptr) {
    gaze_.range_x = traits()->gaze_x;
    gaze_.range_y = traits()->gaze_y;
  }
  clear_recent();
  // Differs from any ordinary day number, so the next step() works out the favourite clip for the
  // new definition.
  day_seen_ = -2;
  set_mood(mood(), now, false);
}

// Setting the mood that is already active still restarts the base clip and all timers, but leaves
// mood_start_ alone, so the time for a long stay goes on counting.
void CharacterAnimator::set_mood(Mood mood, uint32_t now, bool with_transition) {
  const uint8_t wanted = static_cast<uint8_t>(mood);
  const uint8_t old = mood_;
  bool changed = false;
  if (force_ || wanted != mood_) {
    // Must be read before mood_ is overwritten. A forced change, as from bind(), does not count
    // and plays no transition.
    changed = !force_ && def_ != nullptr;
    mood_start_ = now;
    mood_ = wanted;
  }
  const MoodRow* r = row();
  if (r == nullptr) return;
  slot_ = -1;
  rule_ = -1;
  chained_ = false;
  clip_ = r->base_clip;
  repeats_left_ = 0;
  mirrored_ = false;
  pulse_.on = false;
  base_start_ = now;
  bob_start_ = now;
  // Zero tells bob_offset() to draw a new cycle length.
  bob_period_ = 0;
  for (int k = 0; k < std::min<int>(r->idle_slots.size(), kMaxSlots); ++k) {
    slot_due_[k] = now + rand_range(r->idle_slots[k].min_ms, r->idle_slots[k].max_ms);
  }
  // Number of rules to play at short pauses before a long one. A minimum of 0 is raised to 1, and
  // a maximum of 0 turns bursts off.
  burst_left_ = r->burst.max == 0 ? 0 : rand_range(std::max<uint8_t>(r->burst.min, 1), r->burst.max);
  plan_next_rule(now);
  if (const CharacterTraits* t = traits()) {
    glance_due_ = now + rand_range(t->glance_pause.min, t->glance_pause.max);
    pulse_due_ = now + rand_range(t->pulse_pause.min, t->pulse_pause.max) * kMsPerS;
    lean_due_ = now + rand_range(t->lean_pause.min, t->lean_pause.max) * kMsPerS;
    if (!mood_in(t->pulse_moods)) lean_ = 0;
  }
  // A one-shot that was asked for plays on through a mood change. A running transition is replaced
  // by the new one.
  if (!with_transition || !changed || (one_shot_ >= 0 && transition_ < 0)) return;
  const int t = find_transition(traits(), old, mood_);
  if (clip_def(t) != nullptr) {
    one_shot_ = transition_ = t;
    one_shot_start_ = now;
    fade_.on = false;
    take_clip_sound(t);
    return;
  }
  // With no usable transition clip the last shown frame fades out over the new mood instead.
  one_shot_ = transition_ = -1;
  fade_ = {true, now};
  fade_frame_ = pose_.frame;
}

// Sets the time of the next rule: a short pause while the burst lasts, otherwise a long one,
// scaled by the hour, a long stay in the mood and boredom.
void CharacterAnimator::plan_next_rule(uint32_t now) {
  const MoodRow* r = row();
  if (r == nullptr || r->rules.empty()) return;
  // A percentage that grows as activity falls: 60 gives 166, 110 gives 90.
  uint64_t scale = 10000 / hour_activity_percent(traits(), situation.hour);
  if (mood_held_long(now)) {
    scale = scale * (r->long_stay_percent == 0 ? 100 : r->long_stay_percent) / 100;
  }
  uint32_t pause = 0;
  if (r->burst.max == 0 || burst_left_ > 0) {
    const uint32_t lo = r->short_pause.min == 0 ? kDefaultShortPauseS : r->short_pause.min;
    pause = rand_range(lo * kMsPerS, std::max<uint32_t>(lo, r->short_pause.max) * kMsPerS);
    long_wait_ = false;
  } else {
    // The burst is refilled as the long pause is planned, so the rules after that pause come at
    // short intervals again.
    burst_left_ = rand_range(std::max<uint8_t>(r->burst.min, 1), r->burst.max);
    const bool dancing = situation.set_b & kSetBDancing;
    U16Range range = r->long_pause;
    if (dancing && r->long_pause_b0.max != 0) range = r->long_pause_b0;
    const SelectionContext ctx = selection_context(now);
    if (dancing && r->forget_recent && (situation.set_b & kRestlessSetB)) clear_recent();
    const CharacterTraits* t = traits();
    if ((ctx.set_b & kSetBBored) && t != nullptr && t->bored_percent != 0) {
      // Applies on top of the other factors: 166 with a bored_percent of 50 becomes 83.
      scale = t->bored_percent * scale / 100;
    }
    pause = rand_range(uint32_t{range.min} * kMsPerS, uint32_t{range.max} * kMsPerS);
    long_wait_ = true;
  }
  // Computed in 64 bits, because a pause of 65,535 seconds in milliseconds times 166 is beyond 32
  // bits.
  rule_wait_ms_ = static_cast<uint32_t>(uint64_t{pause} * scale / 100);
  // The wait is kept beside the due time because due_reached() is given both.
  rule_due_ = now + rule_wait_ms_;
}

// Collects what rule conditions are tested against. It changes nothing, so step_rule() can call it
// on every step to check the rule that is playing.
SelectionContext CharacterAnimator::selection_context(uint32_t now) const {
  const SituationInputs& s = situation;
  SelectionContext ctx;
  ctx.hour = s.hour;
  ctx.month = s.month;
  ctx.dressed = s.dressed;
  ctx.adult_mask = s.adult_mask;
  ctx.set_a = s.set_a;
  ctx.set_c = s.set_c;
  ctx.bond_level = s.bond_level;
  ctx.idle_minutes = s.idle_minutes;
  ctx.beat = s.beat;
  ctx.set_b = static_cast<uint16_t>((s.assistant_active ? kSetBAssistant : 0) | s.set_b);
  if (mood_held_long(now)) ctx.set_b |= kSetBLongStay;
  const CharacterTraits* t = traits();
  if (t != nullptr && t->bored_after != 0 && s.idle_minutes >= t->bored_after &&
      mood_in(kAwakeHappyWaiting)) {
    ctx.set_b |= kSetBBored;
  }
  const MoodRow* r = row();
  if ((s.set_b & kSetBDancing) && (s.set_b & kRestlessSetB) && r != nullptr) {
    // Only dancing to one of the restless genres brings in the mood's own scale for its rules.
    ctx.rule_scale = r->rule_scale;
  }
  if (t != nullptr && t->favourite_boost > 1) {
    ctx.favourite = favourite_;
    ctx.multiplier = t->favourite_boost;
  }
  if (r == nullptr) return ctx;
  for (int i = 0; i < std::min<int>(r->rules.size(), kMaxRules); ++i) {
    const ClipRule& rule = r->rules[i];
    if (rule.cooldown != 0 && played_within(rule.clip, rule.cooldown, now)) {
      // One bit per rule still cooling down. The cast to 64 bits is needed because shifting a
      // plain int by 32 or more, as for rule 35, is undefined.
      ctx.exclusion |= uint64_t{1} << i;
    }
  }
  return ctx;
}

// A long_stay of 0 switches this off.
bool CharacterAnimator::mood_held_long(uint32_t now) const {
  const MoodRow* r = row();
  return r != nullptr && r->long_stay != 0 && now - mood_start_ >= uint32_t{r->long_stay} * kMsPerS;
}

// Looks up the clip and not the rule, so two rules that play the same clip share its cooldown.
bool CharacterAnimator::played_within(int clip, uint32_t minutes, uint32_t now) const {
  for (int i = 0; i < played_count_; ++i) {
    if (played_[i].clip == clip) return now - played_[i].start < minutes * kMsPerMinute;
  }
  return false;
}

void CharacterAnimator::record_played(uint16_t clip, uint32_t now) {
  for (int i = 0; i < played_count_; ++i) {
    if (played_[i].clip == clip) {
      played_[i].start = now;
      return;
    }
  }
  if (played_count_ < kPlayedEntries) {
    played_[played_count_++] = {clip, now};
    return;
  }
  // The list is full and the longest unplayed clip gives way. Ages are compared, not start times,
  // since a start time from before the counter's wrap would look newer than it is.
  int oldest = 0;
  for (int i = 1; i < kPlayedEntries; ++i) {
    if (now - played_[i].start > now - played_[oldest].start) oldest = i;
  }
  played_[oldest] = {clip, now};
}

// The index must be valid for the current mood and the row present; choose_next() sees to both.
void CharacterAnimator::start_rule(int index, uint32_t now) {
  const MoodRow* r = row();
  const ClipRule& rule = r->rules[index];
  rule_ = last_rule_ = index;
  clip_start_ = now;
  // Moves the history back by one, newest first, and drops the oldest. Copying from the end is
  // needed because the ranges overlap.
  std::copy_backward(recent_, recent_ + kRecentRules - 1, recent_ + kRecentRules);
  recent_[0] = static_cast<int16_t>(index);
  take_clip_sound(rule.clip);
  if (rule.adult_scene != 0) pending_quirk_ = rule.adult_scene;
  // At 0 the plan made after this rule takes the long pause.
  if (r->burst.max != 0 && burst_left_ > 0) --burst_left_;
  long_wait_ = false;
  pulse_.on = false;
  if (rule.cooldown != 0) record_played(rule.clip, now);
  // Counts the plays after the first, so a draw of 3 leaves 2.
  repeats_left_ = rule.repeats_max != 0
                      ? static_cast<int>(rand_range(std::max<uint8_t>(rule.repeats_min, 1),
                                                    rule.repeats_max)) - 1
                      : 0;
  // A dressed character is not mirrored. Otherwise a rule that allows it is turned in half of the
  // cases.
  mirrored_ = rule.mirror && !situation.dressed ? next_random() % 100 < 50 : false;
}

void CharacterAnimator::play_clip(int clip, uint32_t now) {
  if (clip_def(clip) == nullptr) return;
  one_shot_ = clip;
  one_shot_start_ = now;
  transition_ = -1;
  fade_.on = false;
  // Cuts a running rule short and plans the next one from now. Its old due time has already
  // passed, so without this a new rule would follow the one-shot at once.
  if (rule_ >= 0) plan_next_rule(now);
  slot_ = -1;
  rule_ = -1;
  chained_ = false;
  repeats_left_ = 0;
  pulse_.on = false;
  take_clip_sound(clip);
}

void CharacterAnimator::hop(uint32_t now) { hop_ = {true, now}; }

void CharacterAnimator::shake(uint32_t now) { shake_ = {true, now}; }

void CharacterAnimator::nod(uint32_t now) {
  // The larger movements win; a nod during a hop or shake is dropped, not queued.
  if (hop_.on || shake_.on) return;
  nod_ = {true, now};
}

void CharacterAnimator::perk_up(uint32_t now) {
  if (def_ == nullptr || mood_ == kAsleep) return;
  gaze_.reset(now);
  const CharacterTraits* t = traits();
  // The trait counts clips from one so that 0 can mean none. A one-shot already playing is not
  // interrupted.
  if (t != nullptr && t->attention_clip != 0 && one_shot_ < 0) play_clip(t->attention_clip - 1, now);
}

// Points the gaze at x, y as seen from the mean centre of the eyes. It does nothing without eyes
// or while asleep.
void CharacterAnimator::look_at(int x, int y, uint32_t now) {
  const CharacterTraits* t = traits();
  if (t == nullptr || t->eyes.empty() || mood_ == kAsleep) return;
  int sum_x = 0;
  int sum_y = 0;
  for (int i = 0; i < std::ssize(t->eyes); ++i) {
    sum_x += t->eyes[i].x + t->eyes[i].w / 2;
    sum_y += t->eyes[i].y + t->eyes[i].h / 2;
  }
  gaze_.look(x, y, sum_x / t->eyes.size(), sum_y / t->eyes.size(), now);
  const MoodRow* r = row();
  // A running idle clip stops and gets a new due time, or it would start again as soon as the gaze
  // came to rest.
  if (slot_ >= 0 && r != nullptr) {
    const IdleSlot& s = r->idle_slots[slot_];
    slot_due_[slot_] = now + rand_range(s.min_ms, s.max_ms);
    slot_ = -1;
  }
}

void CharacterAnimator::set_pending_from_clip(int clip) { take_clip_sound(clip); }

// Reading clears the field, so a sound is handed out once; 0 means there was none.
uint8_t CharacterAnimator::take_pending_sound() {
  const uint8_t s = pending_sound_;
  pending_sound_ = 0;
  return s;
}

uint8_t CharacterAnimator::take_pending_quirk() {
  const uint8_t q = pending_quirk_;
  pending_quirk_ = 0;
  return q;
}

void CharacterAnimator::step_rule(uint32_t now) {
  const MoodRow* r = row();
  if (rule_ < 0 || r == nullptr) return;
  const ClipRule& rule = r->rules[rule_];
  // Conditions are tested before the clip's end, so a rule that no longer fits stops in mid-clip
  // and the base clip starts from its first frame.
  if (!cond_match(rule, selection_context(now))) {
    plan_next_rule(now);
    rule_ = -1;
    repeats_left_ = 0;
    base_start_ = now;
    return;
  }
  const ClipDef* c = clip_def(rule.clip);
  // The end is judged by the number of frames, even for a looping clip. A clip that cannot be
  // found does not end here, only through its conditions.
  if (slot_ >= 0 || c == nullptr || frames_elapsed(*c, clip_start_, now) < c->frames.size()) return;
  if (repeats_left_ < 1) {
    plan_next_rule(now);
    rule_ = -1;
    mirrored_ = false;
    return;
  }
  clip_start_ = now;
  --repeats_left_;
  take_clip_sound(rule.clip);
}

void CharacterAnimator::step_slot(uint32_t now) {
  const MoodRow* r = row();
  if (slot_ < 0 || r == nullptr) return;
  const IdleSlot& s = r->idle_slots[slot_];
  const ClipDef* c = clip_def(s.clip);
  if (c != nullptr && frames_elapsed(*c, clip_start_, now) < c->frames.size()) return;
  // chained_ limits this to one replay per start, however high the percentage.
  if (!chained_ && s.chain_percent != 0 && next_random() % 100 < s.chain_percent) {
    chained_ = true;
    clip_start_ = now;
    take_clip_sound(s.clip);
    return;
  }
  chained_ = false;
  slot_due_[slot_] = now + rand_range(s.min_ms, s.max_ms);
  slot_ = -1;
}

// If dancing begins during a long pause, the remaining wait is drawn again from the shorter
// dancing range.
void CharacterAnimator::shorten_long_pause(uint32_t now) {
  const MoodRow* r = row();
  if (!long_wait_ || r == nullptr || !(situation.set_b & kSetBDancing)) return;
  const uint32_t most_ms = uint32_t{r->long_pause_b0.max} * kMsPerS;
  // The signed difference makes an overdue time negative, so a rule that is already due is not put
  // off. A maximum of 0 means there is no dancing range.
  if (most_ms == 0 || static_cast<int32_t>(rule_due_ - now) <= static_cast<int32_t>(most_ms)) return;
  rule_wait_ms_ = rand_range(uint32_t{r->long_pause_b0.min} * kMsPerS, most_ms);
  rule_due_ = now + rule_wait_ms_;
  if (r->forget_recent && (situation.set_b & kRestlessSetB)) clear_recent();
}

void CharacterAnimator::start_due_slot(uint32_t now) {
  const MoodRow* r = row();
  for (int k = 0; k < std::min<int>(r->idle_slots.size(), kMaxSlots); ++k) {
    const IdleSlot& s = r->idle_slots[k];
    // The first due slot in table order wins. The others stay due for a later step.
    if (!due_reached(now, slot_due_[k], std::max(s.min_ms, s.max_ms))) continue;
    slot_ = k;
    clip_start_ = now;
    take_clip_sound(s.clip);
    return;
  }
}

void CharacterAnimator::choose_next(uint32_t now, bool gaze_busy) {
  const MoodRow* r = row();
  // While busy, without rules or before the due time, the idle slots get their turn instead.
  if (situation.busy || r->rules.empty() || !due_reached(now, rule_due_, rule_wait_ms_)) {
    start_due_slot(now);
    return;
  }
  // A glance finishes first: the rule waits for the next step.
  if (gaze_busy) {
    gaze_.reset(now);
    return;
  }
  const uint32_t random = next_random();
  const int avoid = std::min<int>(r->avoid_last, kRecentRules);
  const int pick = pick_rule(r->rules, def_, selection_context(now), recent_, avoid,
                             random);
  // Nothing matched. Planning a new pause avoids a fresh search on every step.
  if (pick < 0) {
    plan_next_rule(now);
  } else {
    start_rule(pick, now);
  }
}

// Starts the small movements of an idle character: glances, pulses and leaning. Needs traits,
// which step() checks.
void CharacterAnimator::idle_behaviours(uint32_t now) {
  const CharacterTraits& t = *traits();
  const bool idle = rule_ < 0 && one_shot_ < 0 && !hop_.on;
  if (idle && !shake_.on && t.glance_pause.max != 0 && mood_in(t.glance_moods) &&
      gaze_.at_rest() &&
      due_reached(now, glance_due_, longest(t.glance_hold) + longest(t.glance_pause))) {
    int32_t gx = 0;
    int32_t gy = 0;
    // A draw of 0, 0 would be no glance. With ranges 2 and 1 that is one case in fifteen, so a few
    // tries are enough, and the limit ends the loop when both ranges are 0.
    for (int tries = 0; tries < 8 && gx == 0 && gy == 0; ++tries) {
      gx = static_cast<int32_t>(next_random() % (2 * gaze_.range_x + 1)) - gaze_.range_x;
      gy = static_cast<int32_t>(next_random() % (2 * gaze_.range_y + 1)) - gaze_.range_y;
    }
    const uint32_t hold = rand_range(t.glance_hold.min, t.glance_hold.max);
    if (gx != 0 || gy != 0) gaze_.glance(gx, gy, hold, now);
    // The pause counts from the end of the hold.
    glance_due_ = now + hold + rand_range(t.glance_pause.min, t.glance_pause.max);
  }
  if (t.pulse_pause.max != 0 && due_reached(now, pulse_due_, longest(t.pulse_pause) * kMsPerS)) {
    if (mood_in(t.pulse_moods) && idle && !shake_.on && slot_ < 0) pulse_ = {true, now};
    // Planned again even if no pulse started, so a missed one is not made up later.
    pulse_due_ = now + rand_range(t.pulse_pause.min, t.pulse_pause.max) * kMsPerS;
  }
  if (!mood_in(t.pulse_moods)) {
    lean_ = 0;
  } else if (t.lean_pause.max != 0 &&
             due_reached(now, lean_due_, longest(t.lean_pause) * kMsPerS)) {
    // A lean goes back to upright before the next one picks a side at random.
    if (idle && !shake_.on) lean_ = lean_ != 0 ? 0 : (next_random() % 2 == 0 ? -1 : 1);
    lean_due_ = now + rand_range(t.lean_pause.min, t.lean_pause.max) * kMsPerS;
  }
}

int32_t CharacterAnimator::bob_offset(uint32_t now) {
  const MoodRow* r = row();
  if (r->bob.empty() || r->bob_rate == 0) return 0;
  const uint32_t count = r->bob.size();
  const CharacterTraits* t = traits();
  const uint32_t jitter = t != nullptr ? t->bob_jitter : 0;
  // Outside 1 to 99 the bob runs at its fixed rate; from 100 on, 100 - jitter would reach zero or
  // wrap.
  if (jitter < 1 || jitter > 99) {
    return r->bob[step_at(now - bob_start_, r->bob_rate) % count];
  }
  // Each cycle lasts its own (100 +- jitter) percent of the nominal length.
  const uint32_t cycle = count * kMsPerS / r->bob_rate;
  auto draw = [&] {
    const uint32_t p = ((100 - jitter) + next_random() % (2 * jitter + 1)) * cycle / 100;
    // A length of 0 would keep the loop below from ending and divide by zero after it.
    bob_period_ = std::max<uint32_t>(p, 1);
  };
  if (bob_period_ == 0) draw();
  // After a long gap the bob starts afresh instead of catching up cycle by cycle.
  if (now - bob_start_ > 8 * cycle) {
    bob_start_ = now;
    draw();
  }
  while (now - bob_start_ >= bob_period_) {
    // Moves on by the old length, not to now, so the time already spent in the new cycle is kept.
    bob_start_ += bob_period_;
    draw();
  }
  return r->bob[(uint64_t{now - bob_start_} * count / bob_period_) % count];
}

void CharacterAnimator::apply_cues(AnimPose& p, const ClipDef& c, int clip, uint32_t start, int k) {
  if (c.cues == nullptr) return;
  if (!c.loop) {
    // Clip and start time identify one play. While it goes on, only frames not yet handled are
    // read, so a slow step from frame 2 to 5 still covers 3 and 4; if several have sounds, the
    // last stays.
    const int from = (cue_clip_ == clip && cue_start_ == start) ? cue_frame_ + 1 : 0;
    for (int f = from; f <= k; ++f) {
      if (c.cues[f].sound != 0) pending_sound_ = c.cues[f].sound;
    }
    cue_clip_ = clip;
    cue_start_ = start;
    cue_frame_ = k;
  }
  const FrameCue& cue = c.cues[k];
  const int dir = p.mirrored ? -1 : 1;
  p.x += dir * cue.dx;
  p.y += cue.dy;
  p.gaze_x += dir * cue.gaze_dx;
  p.gaze_y += cue.gaze_dy;
  // Replaces the squash where the others add, so the cues must be applied before the effects.
  p.squash = cue.squash;
  p.anchor_x = cue.anchor_x;
  p.anchor_y = cue.anchor_y;
  // Mirrors a real anchor inside the frame: at width 64, an x of 20 becomes 42. The value for no
  // anchor must stay as it is.
  if (p.mirrored && cue.anchor_x != kNoAnchor) p.anchor_x = (def_->width - 2) - cue.anchor_x;
}

void CharacterAnimator::apply_effects(AnimPose& p, uint32_t now) {
  const CharacterTraits* t = traits();
  if (pulse_.on) {
    const uint32_t d = now - pulse_.start;
    // Stretches by one first, then squashes by one.
    if (d <= kPulseInMs) p.squash -= 1;
    else if (d <= kPulseOutMs) p.squash += 1;
    else pulse_.on = false;
  }
  if (hop_.on) {
    const uint32_t d = now - hop_.start;
    const uint64_t s = step_at(d, kHopStepsPerS);
    const uint64_t plain = step_at(d, kPlainHopStepsPerS);
    // With traits a hop also bends the figure; without them it uses the plain, shorter table.
    // Running off the table ends it.
    if (t != nullptr && s < std::size(kHopY)) {
      p.y += kHopY[s];
      p.squash += kHopSquash[s];
    } else if (t == nullptr && plain < std::size(kPlainHopY)) {
      p.y += kPlainHopY[plain];
    } else {
      hop_.on = false;
    }
  }
  if (nod_.on) {
    const uint64_t s = step_at(now - nod_.start, kNodStepsPerS);
    if (s < std::size(kNodY)) p.y += kNodY[s];
    else nod_.on = false;
  }
  if (shake_.on) {
    const uint32_t d = now - shake_.start;
    bool running = false;
    if (const uint64_t s = step_at(d, kShakeStepsPerS); s < std::size(kShakeX)) {
      p.x += kShakeX[s];
      p.y += kShakeY[s];
      if (t != nullptr) p.squash += kShakeSquash[s];
      running = true;
    }
    // Counts from one, with 0 for none. Its frames replace the chosen one, and the shake lasts
    // until both the offsets and this clip are done.
    const ClipDef* startle = def_->startle_clip != 0 ? clip_def(def_->startle_clip - 1) : nullptr;
    if (startle != nullptr) {
      const uint64_t k = step_at(d, startle->fps);
      if (k < startle->frames.size()) {
        p.frame = startle->frames[k];
        running = true;
      }
    }
    shake_.on = running;
  }
  if (fade_.on) {
    const uint32_t d = now - fade_.start;
    if (d <= kFadeMs) {
      p.fade_frame = fade_frame_;
      // Level 3 up to 79 ms, 2 up to 159 and 1 up to 239.
      p.fade_level = static_cast<uint8_t>(kFullFadeLevel - d / kFadeStepMs);
      if (d < kFadeStepMs && p.squash == 0) p.squash = 1;
    } else {
      fade_.on = false;
    }
  }
}

// Runs last because cues and effects add up without limits of their own. Without traits the pose
// stays as it is.
void CharacterAnimator::finish_pose(AnimPose& p, uint32_t now) {
  const CharacterTraits* t = traits();
  if (t == nullptr) return;
  p.squash = std::clamp<int32_t>(p.squash, -t->squash_max, t->squash_max);
  p.gaze_x = std::clamp<int32_t>(p.gaze_x, -t->gaze_x, t->gaze_x);
  p.gaze_y = std::clamp<int32_t>(p.gaze_y, -t->gaze_y, t->gaze_y);
  if (t->motion_trail >= 0 && !force_ && (p.x != motion_last_x_ || p.y != motion_last_y_)) {
    // Points back to where the figure came from: moving from x 10 to 12 gives -1. The direction is
    // held for 120 ms after the last movement.
    motion_dir_x_ = sign(motion_last_x_ - p.x);
    motion_dir_y_ = sign(motion_last_y_ - p.y);
    motion_until_ = now + kMotionHoldMs;
  } else if (due_reached(now, motion_until_, kMotionHoldMs)) {
    motion_dir_x_ = 0;
    motion_dir_y_ = 0;
  }
  motion_last_x_ = p.x;
  motion_last_y_ = p.y;
  p.motion_x = motion_dir_x_;
  p.motion_y = motion_dir_y_;
}

// Advances everything to now and returns whether the pose differs from the last one. Call
// take_pending_sound() and take_pending_quirk() afterwards to get what this step started.
bool CharacterAnimator::step(uint32_t now) {
  const MoodRow* r = row();
  if (r == nullptr) return false;
  gaze_.step(now);
  if (situation.day_number != day_seen_) {
    day_seen_ = situation.day_number;
    favourite_ = favourite_clip(def_, day_seen_);
  }
  const ClipDef* c = clip_def(one_shot_);
  // A looping one-shot has no end here and stays until something replaces it.
  if (c != nullptr && !c->loop && frames_elapsed(*c, one_shot_start_, now) >= c->frames.size()) {
    one_shot_ = transition_ = -1;
    base_start_ = now;
  }
  // Finished clips are cleared before the choice below, so an idle slot can follow in the same
  // step.
  step_rule(now);
  step_slot(now);
  shorten_long_pause(now);
  const bool gaze_busy = !gaze_.at_rest();
  // A gaze set by look_at() holds back new clips. A glance does not, and choose_next() ends it
  // when a rule is due.
  const bool looking = gaze_busy && !gaze_.glance_on;
  if (one_shot_ < 0 && slot_ < 0 && rule_ < 0 && !looking && !hop_.on && !shake_.on) {
    choose_next(now, gaze_busy);
  }
  if (traits() != nullptr) idle_behaviours(now);

  uint32_t start = base_start_;
  clip_ = r->base_clip;
  if (one_shot_ >= 0) {
    clip_ = one_shot_;
    start = one_shot_start_;
  } else if (rule_ >= 0) {
    clip_ = r->rules[rule_].clip;
    start = clip_start_;
  } else if (slot_ >= 0) {
    clip_ = r->idle_slots[slot_].clip;
    start = clip_start_;
  }
  AnimPose p;
  p.x = r->dx + lean_;
  p.y = r->dy + bob_offset(now);
  if (mood_ != kAsleep) {
    p.gaze_x = gaze_.x;
    p.gaze_y = gaze_.y;
  }
  // Only a rule's clip is turned; a one-shot on top of it shows unmirrored.
  p.mirrored = (one_shot_ < 0 && rule_ >= 0 && mirrored_) ? 1 : 0;
  if (const ClipDef* c = clip_def(clip_); c != nullptr && c->frames.size() > 0) {
    uint32_t k = frames_elapsed(*c, start, now);
    // With ten frames, step 12 shows frame 2 of a looping clip but holds frame 9 of any other.
    k = c->loop ? k % c->frames.size() : std::min<uint32_t>(k, c->frames.size() - 1u);
    p.frame = c->frames[k];
    apply_cues(p, *c, clip_, start, static_cast<int>(k));
  }
  apply_effects(p, now);
  finish_pose(p, now);

  AnimPose before = pose_;
  AnimPose after = p;
  // At level 0 the fade frame is not visible, so a difference there must not count as a change.
  if (before.fade_level == 0) before.fade_frame = 0;
  if (after.fade_level == 0) after.fade_frame = 0;
  const bool changed = force_ || !(before == after);
  pose_ = p;
  // Cleared only now, because finish_pose() and the comparison above still need it.
  force_ = false;
  return changed;
}

}  // namespace vormelind

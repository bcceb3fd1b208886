/*
 * Keeps the state of one animated character and advances it only on the caller's clock: events
 * such as a mood change, a one-shot or a look arrive as calls that carry now, and step(now) brings
 * pose_ up to date. bind comes first, because step has nothing to show without a definition. Start
 * stamps and deadlines are plain 32-bit times, so all calls have to use the same clock.
 */
#pragma once

#include <cstdint>

#include "character/character_def.h"
#include "character/motion/anim_pose.h"
#include "character/motion/clip_choice.h"
#include "character/motion/gaze_motion.h"
#include "character/motion/situation_inputs.h"
#include "core/mood_words.h"

namespace vormelind {

// Decides, step by step, which frame of the character shows and how it is
// placed: the mood's base clip, blinks, weighted clip rules in bursts,
// one-shots, mood transitions, bob, hop, nod, shake, lean, squash pulse and
// gaze. Main thread only; no allocation.
class CharacterAnimator {
 public:
  // rng_ starts here, so an animator that is not seeded begins from the same state in each run.
  static constexpr uint32_t kInitialSeed = 0xC0FFEE;
  // Sizes slot_due_, so a slot index has to stay below 8.
  static constexpr int kMaxSlots = 8;
  static constexpr int kPlayedEntries = 16;

  // Written by the App and the character view before each step.
  SituationInputs situation;

  // Replaces the generator state only; deadlines that are already planned keep their times.
  void seed(uint32_t state) { rng_ = state; }
  void bind(const CharacterDef* def, uint32_t now);
  void set_mood(Mood mood, uint32_t now, bool with_transition);
  // True when the pose changed; false without a definition.
  bool step(uint32_t now);

  void play_clip(int clip, uint32_t now);
  void hop(uint32_t now);
  void shake(uint32_t now);
  void nod(uint32_t now);
  void perk_up(uint32_t now);
  void look_at(int x, int y, uint32_t now);
  void set_pending_from_clip(int clip);

  // The App takes these once per tick.
  uint8_t take_pending_sound();
  uint8_t take_pending_quirk();
  // Only looks: the value stays pending after the call.
  uint8_t pending_sound() const { return pending_sound_; }
  uint8_t pending_quirk() const { return pending_quirk_; }

  bool mood_held_long(uint32_t now) const;
  bool played_within(int clip, uint32_t minutes, uint32_t now) const;
  SelectionContext selection_context(uint32_t now) const;

  // Refers to the live member, so a caller that wants to compare poses across steps must keep a
  // copy.
  const AnimPose& pose() const { return pose_; }
  Mood mood() const { return static_cast<Mood>(mood_); }
  int clip() const { return clip_; }
  int slot() const { return slot_; }
  int rule() const { return rule_; }
  int last_rule() const { return last_rule_; }
  int one_shot() const { return one_shot_; }
  int transition() const { return transition_; }
  int favourite() const { return favourite_; }
  uint32_t rule_due() const { return rule_due_; }
  const GazeMotion& gaze() const { return gaze_; }

 private:
  // A zeroed entry looks like clip 0 started at time 0, so played_count_ is needed to tell real
  // entries from empty ones.
  struct Played {
    uint16_t clip;
    uint32_t start;
  };
  // The flag is separate from the stamp because 0 is a valid start time.
  struct Effect {
    bool on = false;
    uint32_t start = 0;
  };

  uint32_t next_random();
  uint32_t rand_range(uint32_t a, uint32_t b);
  const MoodRow* row() const;
  const ClipDef* clip_def(int clip) const;
  // Null without a definition and also for a definition without traits; hour_activity_percent and
  // find_transition accept that null and answer 100 and -1.
  const CharacterTraits* traits() const { return def_ ? def_->traits : nullptr; }
  bool mood_in(uint8_t mask) const;
  uint32_t frames_elapsed(const ClipDef& c, uint32_t start, uint32_t now) const;
  void take_clip_sound(int clip);

  void plan_next_rule(uint32_t now);
  void start_rule(int index, uint32_t now);
  void record_played(uint16_t clip, uint32_t now);
  void clear_recent();
  void step_rule(uint32_t now);
  void step_slot(uint32_t now);
  void shorten_long_pause(uint32_t now);
  void choose_next(uint32_t now, bool gaze_busy);
  void start_due_slot(uint32_t now);
  void idle_behaviours(uint32_t now);
  int32_t bob_offset(uint32_t now);
  void apply_cues(AnimPose& p, const ClipDef& c, int clip, uint32_t start, int k);
  void apply_effects(AnimPose& p, uint32_t now);
  void finish_pose(AnimPose& p, uint32_t now);

  uint32_t rng_ = kInitialSeed;
  // Borrowed, not owned: the definition must stay alive while it is bound.
  const CharacterDef* def_ = nullptr;
  uint8_t mood_ = 0;
  int clip_ = 0;
  int slot_ = -1;
  int rule_ = -1;
  int last_rule_ = -1;
  int one_shot_ = -1;
  int transition_ = -1;
  uint32_t base_start_ = 0;
  uint32_t clip_start_ = 0;
  uint32_t one_shot_start_ = 0;
  uint32_t slot_due_[kMaxSlots] = {};
  uint32_t rule_due_ = 0;
  uint32_t rule_wait_ms_ = 0;  // the wait rule_due_ was planned with
  // -1 equals no rule index, so empty entries exclude nothing in pick_rule. The list spells out
  // four values; if kRecentRules grows, the added entries would start at 0 and stand for rule 0.
  int16_t recent_[kRecentRules] = {-1, -1, -1, -1};
  Effect hop_;
  Effect shake_;
  Effect nod_;
  Effect fade_;
  uint16_t fade_frame_ = 0;
  int burst_left_ = 0;
  bool long_wait_ = false;
  uint32_t mood_start_ = 0;
  Played played_[kPlayedEntries] = {};
  int played_count_ = 0;
  int32_t day_seen_ = -2;
  // -1 matches no clip, so no rule gets the favourite's multiplier.
  int favourite_ = -1;
  bool mirrored_ = false;
  int repeats_left_ = 0;
  bool chained_ = false;
  uint32_t glance_due_ = 0;
  uint32_t pulse_due_ = 0;
  uint32_t lean_due_ = 0;
  Effect pulse_;
  int32_t lean_ = 0;
  uint32_t bob_start_ = 0;
  uint32_t bob_period_ = 0;
  uint8_t pending_quirk_ = 0;
  uint8_t pending_sound_ = 0;
  GazeMotion gaze_;
  int32_t motion_last_x_ = 0;
  int32_t motion_last_y_ = 0;
  int32_t motion_dir_x_ = 0;
  int32_t motion_dir_y_ = 0;
  uint32_t motion_until_ = 0;
  int cue_clip_ = -1;
  uint32_t cue_start_ = 0;
  int cue_frame_ = -1;
  AnimPose pose_;
  bool force_ = false;
};

}  // namespace vormelind

#pragma once

#include <cstdint>

#include "core/mood_words.h"

namespace vormelind {

struct Settings;

struct MoodParams {
  uint8_t quiet_start_hour = 23;
  uint8_t quiet_end_hour = 7;
  uint32_t sulk_interval_ms = 120 * 60000u;  // without interaction before a sulk
  uint8_t jitter_percent = 20;               // of the sulk interval
  uint32_t happy_min_ms = 8000;
  uint32_t happy_max_ms = 20000;
  uint32_t happy_bonus_ms = 10000;  // added for a stroke
  uint32_t short_happy_ms = 5000;   // waking a tired or sleeping character at night
  uint8_t cheer_min = 1;            // interactions needed to end a sulk
  uint8_t cheer_max = 3;
  uint32_t change_delay_max_ms = 4000;
  uint8_t happy_scale_percent = 100;
};

MoodParams mood_params_from_settings(const Settings& settings);

// The six moods as a state machine stepped once per tick with the time and
// the hour (-1 while the clock is unknown). Changes towards the computed
// moods wait a random moment so the character does not react like a
// machine; waiting, asleep, happy and forced moods show at once. Times are
// ms of the 32-bit clock, deadlines compared by signed difference.
class MoodEngine {
 public:
  static constexpr uint32_t kZeroSeedReplacement = 0x9e3779b9;

  void init(const MoodParams& params, uint32_t seed);
  Mood step(uint32_t now_ms, int hour);
  bool take_changed();

  // True when a happy spell started, false when it only counted towards
  // ending a sulk. Kind 1 (a stroke) earns the happy bonus.
  bool note_activity(uint8_t kind, uint32_t now_ms);
  // Duration 0 keeps the mood until the next force_mood.
  void force_mood(Mood mood, uint32_t now_ms, uint32_t duration_ms);
  void set_waiting(bool on) { waiting_ = on; }
  void set_quiet_room(bool on) { quiet_room_ = on; }
  void set_asleep(bool on) { asleep_ = on; }
  void restart_sulk_clock(uint32_t now_ms);
  // Holds the sulk clock at now without an interaction (focus work, a poke).
  void touch_activity(uint32_t now_ms) { last_activity_ms_ = now_ms; }
  bool in_quiet_hours(int hour) const;
  static MoodParams apply_bond(uint16_t bond, MoodParams params);
  void set_params(const MoodParams& params) { params_ = params; }

  const MoodParams& params() const { return params_; }
  Mood mood() const { return mood_; }
  bool sulky() const { return sulky_; }
  uint8_t cheer_needed() const { return cheer_needed_; }
  bool happy() const { return happy_; }
  uint32_t happy_until() const { return happy_until_ms_; }
  bool waiting() const { return waiting_; }
  bool quiet_room() const { return quiet_room_; }
  bool asleep() const { return asleep_; }
  bool quiet_hours() const { return quiet_hours_; }
  bool forced() const { return forced_; }
  bool pending() const { return pending_; }
  Mood pending_mood() const { return pending_mood_; }
  uint32_t pending_ms() const { return pending_ms_; }
  uint32_t last_activity() const { return last_activity_ms_; }
  uint32_t sulk_interval() const { return sulk_interval_ms_; }

 private:
  uint32_t next_random();
  // A whole number in [low, high]; low alone when low >= high.
  uint32_t draw(uint32_t low, uint32_t high);
  void draw_sulk_interval();
  void show(Mood mood);

  MoodParams params_;
  uint32_t rng_ = kZeroSeedReplacement;
  Mood mood_ = Mood::Awake;
  bool changed_ = false;
  uint32_t last_activity_ms_ = 0;
  uint32_t sulk_interval_ms_ = 0;
  bool sulky_ = false;
  uint8_t cheer_needed_ = 0;
  bool happy_ = false;
  uint32_t happy_until_ms_ = 0;
  bool waiting_ = false;
  bool quiet_room_ = false;
  bool asleep_ = false;
  bool quiet_hours_ = false;
  bool forced_ = false;
  bool forced_endless_ = false;
  Mood forced_mood_ = Mood::Awake;
  uint32_t forced_until_ms_ = 0;
  bool pending_ = false;
  Mood pending_mood_ = Mood::Awake;
  uint32_t pending_ms_ = 0;
};

// When the next idle remark is due: a random moment in a window that
// shrinks as the bond grows, and only while someone was around recently and
// nothing else holds the character.
class LevelTimer {
 public:
  struct Inputs {
    bool present = false;
    uint32_t since_presence_ms = 0;
    bool pomodoro_focus = false;
    bool quiet_hours = false;
    bool waiting = false;
    bool busy = false;
    int level = 0;
  };

  explicit LevelTimer(uint32_t seed = 0x2545F491) : rng_(seed != 0 ? seed : 0x2545F491) {}
  void set_kind(uint8_t kind, uint32_t now_ms);
  bool due(const Inputs& inputs, uint32_t now_ms);

  uint8_t kind() const { return kind_; }
  uint32_t due_ms() const { return due_ms_; }

 private:
  void reschedule(int level, uint32_t now_ms);

  uint32_t rng_;
  uint8_t kind_ = 2;
  uint32_t due_ms_ = 0;  // 0: not scheduled
  // Reached and not yet used: kept as a flag, as an old due time would read
  // as ahead again 2^31 ms later.
  bool reached_ = false;
  int level_ = 0;
};

// The "chatty" word as a LevelTimer kind: off 0, rare 1, anything else 2.
uint8_t chatty_kind(const char* word);

}  // namespace vormelind

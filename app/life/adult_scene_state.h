#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/journal_words.h"

namespace vormelind {

struct AdultSceneDef;

// Counts plays of a song: the third play of one key within an hour is a
// repeat. Eight keys are remembered; a new one replaces the least recently
// seen.
struct RepeatTracker {
  static constexpr int kEntries = 8;
  static constexpr int kPlays = 3;
  static constexpr uint32_t kWindowMs = 3600000;

  struct Entry {
    std::string key;
    std::array<uint32_t, kPlays> plays{};
    int32_t count = 0;
    uint32_t last_seen_ms = 0;
  };

  // True on the third play of the key within the window.
  bool note(const std::string& key, uint32_t now_ms);

  std::array<Entry, kEntries> entries{};
};

// The adult scenes' switches, their cool-downs and the run of taps that
// escalates the poke. A set locked flag acts like a disabled feature.
struct AdultSceneState {
  static constexpr uint32_t kRunMs = 20000;
  static constexpr uint32_t kQuickTapMs = 10000;
  static constexpr int32_t kMaxRun = 100;

  bool enabled = false;
  bool locked = false;   // never set by this edition
  uint16_t scenes = 255;  // bit n: scene row n may play
  uint16_t cooling = 0;   // bit n: row n has a cool-down end
  std::array<uint32_t, kAdultSceneCount> cool_until_ms{};
  int32_t run_count = 0;
  uint32_t run_start_ms = 0;
  uint32_t last_tap_ms = 0;
  bool had_tap = false;
  bool quick = false;  // the last tap came within 10 s of the one before
  RepeatTracker repeats;

  bool allowed(int row, uint32_t now_ms) const;
  uint16_t ready_mask(uint32_t now_ms) const;
  // Duration 0 clears the row's cool-down.
  void set_deadline(int row, uint32_t now_ms, uint32_t duration_ms);
  // Clears the cool-downs that have ended; kept, an end would read as
  // ahead again 2^31 ms later.
  void end_cool_downs(uint32_t now_ms);
  // The count of taps in the current run.
  int32_t note_tap(uint32_t now_ms);
};

// One line of the scene in the language (German unless `german` is false;
// the other language when that one has none), every "{hour}" replaced by the
// hour or by "?" while it is unknown (-1). Empty when the scene has no line.
std::string format_hour_phrase(const AdultSceneDef& scene, bool german, uint32_t random,
                               int hour);

}  // namespace vormelind

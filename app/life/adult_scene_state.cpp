/*
 * Keeps the time rules of the scenes: which rows may play now, how long a row rests, how taps add
 * up to a run and when a song counts as repeated. It also builds the spoken line with the hour
 * filled in. Callers pass the current time into each timed method, and no clip is started here.
 */
#include "app/life/adult_scene_state.h"

#include <algorithm>

#include "character/character_def.h"
#include "core/deadline.h"

namespace vormelind {

bool RepeatTracker::note(const std::string& key, uint32_t now_ms) {
  // An empty key marks a free entry, so it cannot be tracked.
  if (key.empty()) return false;
  Entry* entry = nullptr;
  for (Entry& candidate : entries) {
    if (candidate.key == key) entry = &candidate;
  }
  if (entry == nullptr) {
    for (Entry& candidate : entries) {
      if (candidate.key.empty() && entry == nullptr) entry = &candidate;
    }
  }
  if (entry == nullptr) {
    // Comparing ages rather than times finds the oldest entry even across a wrap of the clock.
    entry = &*std::max_element(entries.begin(), entries.end(), [now_ms](const Entry& a, const Entry& b) {
      return now_ms - a.last_seen_ms < now_ms - b.last_seen_ms;
    });
    *entry = Entry{};
  }
  entry->key = key;
  entry->last_seen_ms = now_ms;
  if (entry->count == 0) {
    entry->plays[0] = now_ms;
    entry->count = 1;
    return false;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < entry->count; ++i) {
    // Plays are packed to the front in place. Plays at 0, 40 and 70 minutes give no repeat,
    // because the first has expired by the third.
    if (now_ms - entry->plays[i] < kWindowMs) entry->plays[kept++] = entry->plays[i];
  }
  entry->plays[kept++] = now_ms;
  if (kept >= kPlays) {
    // Counting starts afresh after a repeat, so at most two plays are ever stored between calls
    // and the append above stays within the array.
    entry->count = 0;
    return true;
  }
  entry->count = kept;
  return false;
}

bool AdultSceneState::allowed(int row, uint32_t now_ms) const {
  if (!enabled || locked || row < 0 || row >= static_cast<int>(kAdultSceneCount)) return false;
  if ((scenes & (1u << row)) == 0) return false;
  // The cooling bit decides whether the stored end means anything; without it the row is free.
  return (cooling & (1u << row)) == 0 || deadline_reached(now_ms, cool_until_ms[row]);
}

uint16_t AdultSceneState::ready_mask(uint32_t now_ms) const {
  uint16_t mask = 0;
  for (int row = 0; row < static_cast<int>(kAdultSceneCount); ++row) {
    if (allowed(row, now_ms)) mask |= static_cast<uint16_t>(1u << row);
  }
  return mask;
}

void AdultSceneState::set_deadline(int row, uint32_t now_ms, uint32_t duration_ms) {
  if (row < 0 || row >= static_cast<int>(kAdultSceneCount)) return;
  const auto bit = static_cast<uint16_t>(1u << row);
  if (duration_ms == 0) {
    cooling &= static_cast<uint16_t>(~bit);
    return;
  }
  cool_until_ms[row] = now_ms + duration_ms;
  cooling |= bit;
}

void AdultSceneState::end_cool_downs(uint32_t now_ms) {
  for (int row = 0; row < static_cast<int>(kAdultSceneCount); ++row) {
    if (!deadline_reached(now_ms, cool_until_ms[row])) continue;
    cooling &= static_cast<uint16_t>(~(1u << row));
  }
}

int32_t AdultSceneState::note_tap(uint32_t now_ms) {
  // Must be worked out before last_tap_ms is overwritten.
  quick = had_tap && now_ms - last_tap_ms < kQuickTapMs;
  had_tap = true;
  last_tap_ms = now_ms;
  // A run is timed from its first tap, not its last: taps at 0, 10 and 19 s count 1, 2, 3, and one
  // at 20 s starts again at 1.
  if (run_count == 0 || now_ms - run_start_ms >= kRunMs) {
    run_start_ms = now_ms;
    run_count = 1;
  } else {
    run_count = std::min(run_count + 1, kMaxRun);
  }
  return run_count;
}

std::string format_hour_phrase(const AdultSceneDef& scene, bool german, uint32_t random,
                               int hour) {
  std::span<const char* const> lines = german ? scene.lines.de : scene.lines.en;
  if (lines.empty()) lines = german ? scene.lines.en : scene.lines.de;
  if (lines.empty() || lines[random % lines.size()] == nullptr) return {};
  std::string text = lines[random % lines.size()];
  const std::string hour_text = hour >= 0 ? std::to_string(hour) : "?";
  static constexpr std::string_view kHour = "{hour}";
  // The search goes on behind the inserted hour, so inserted text is not scanned again.
  for (size_t at = text.find(kHour); at != std::string::npos;
       at = text.find(kHour, at + hour_text.size())) {
    text.replace(at, kHour.size(), hour_text);
  }
  return text;
}

}  // namespace vormelind

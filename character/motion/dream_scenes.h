#pragma once

#include <cstdint>

#include "character/character_def.h"
#include "character/drawing/sprite_overlay.h"
#include "core/journal_day.h"

// What the ghost dreams of, and how a dream picture unfolds over time.
namespace vormelind {

inline constexpr int kDreamTopicCount = 11;

// Saturating counts per DreamTopic of what happened today (and yesterday,
// while today has no visit yet).
struct DayStats {
  uint16_t topic[kDreamTopicCount] = {};

  void add(const JournalDay& row);
  static DayStats of(const JournalDay& today, const JournalDay* yesterday);
};

// A scene's weight: its base weight, raised by how much of its topic happened.
uint32_t dream_scene_weight(const DreamScene& scene, const DayStats& stats, bool adult);

// The overlay state `elapsed` ms into a dream picture of `total` ms: puffs
// rise every 400 ms, the cloud appears, the scene fades in, and at the end
// everything goes in reverse.
OverlayState dream_frame_at(const DreamSet& set, int scene, uint32_t elapsed, uint32_t total);

}  // namespace vormelind

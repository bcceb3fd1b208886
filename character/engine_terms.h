#pragma once

#include <cstdint>
#include <span>

#include "character/character_animator.h"
#include "character/character_def.h"
#include "character/character_renderer.h"

// The words the App and the shell use for parts of the character engine:
// each one reads or starts the engine's own field or effect under another
// name and keeps nothing of its own.
namespace vormelind {

inline constexpr int kPettingLineRows = 6;
inline constexpr int kRemarkLineRows = 8;

// --- the definition

// The clips the character shows off with (its tricks); empty without traits.
inline std::span<const uint16_t> trick_clips(const CharacterDef& def) {
  if (def.traits == nullptr || def.traits->showoff_clips == nullptr) return {};
  return {def.traits->showoff_clips, def.traits->showoff_count};
}

// A trick the choice skips while part layers are drawn.
inline bool trick_needs_bare(const ClipDef& clip) { return (clip.bare_only & kBareOnly) != 0; }

// Clip numbers + 1, 0 none.
inline uint16_t startle_clip(const CharacterDef& def) { return def.startle_clip; }
inline uint16_t third_tap_clip(const CharacterDef& def) {
  return def.traits != nullptr ? def.traits->pestered_clip : 0;
}
inline uint16_t later_tap_clip(const CharacterDef& def) {
  return def.traits != nullptr ? def.traits->fed_up_clip : 0;
}

inline std::span<const TouchZone> touch_zones(const CharacterDef& def) {
  if (def.traits == nullptr || def.traits->touch_zones == nullptr) return {};
  return {def.traits->touch_zones, def.traits->touch_zone_count};
}

// Rows of the trait lines: petting rows 0..5 (stroke, belly, hem, wave,
// poked too often, enough poking), remark rows 0..7. None out of range or
// without traits.
inline const LinePair* trait_line_row(const CharacterDef& def, int row, int rows) {
  if (def.traits == nullptr || def.traits->trait_lines == nullptr) return nullptr;
  if (row < 0 || row >= rows) return nullptr;
  return &def.traits->trait_lines[row];
}
inline const LinePair* petting_lines(const CharacterDef& def, int row) {
  return trait_line_row(def, row, kPettingLineRows);
}
inline const LinePair* remark_lines(const CharacterDef& def, int row) {
  return trait_line_row(def, row, kRemarkLineRows);
}

// Timer rows 0..4: focus start, touched in focus, time up, break starts,
// break over.
inline const LinePair* timer_lines(const CharacterDef& def, int row) {
  if (def.focus_lines == nullptr || row < 0 || row >= kFocusLineCount) return nullptr;
  return &def.focus_lines[row];
}
inline const LinePair& tap_lines(const CharacterDef& def) { return def.touch_lines; }
inline const LinePair* assistant_phrases(const CharacterDef& def, int row) {
  if (def.assistant_lines == nullptr || row < 0 || row >= kAssistantLineCount) return nullptr;
  return &def.assistant_lines[row];
}

// --- the renderer

// The stars the App celebrates an unlocked accessory with are the confetti.
inline bool stars_on(const CharacterRenderer& r) { return r.confetti_on(); }
inline uint32_t stars_ms(const CharacterRenderer& r) { return r.confetti_start(); }
inline void start_stars(CharacterRenderer& r, uint32_t now_ms) { r.start_confetti(now_ms); }
// Part layers drawn in the last picture.
inline int layer_count(const CharacterRenderer& r) { return r.drawn_placements(); }

// --- the animator

// The frame last handed to the renderer.
inline uint16_t current_frame(const CharacterAnimator& a) { return a.pose().frame; }

}  // namespace vormelind

#pragma once

#include <cstdint>
#include <span>

#include "character/character_def.h"

// Choosing clips: weighted rules, mood transitions, the hour's activity and
// the clip of the day.
namespace vormelind {

inline constexpr int kMaxRules = 64;
inline constexpr int kRecentRules = 4;

struct SelectionContext {
  int hour = -1;
  int month = 0;
  bool dressed = false;
  uint16_t adult_mask = 0;
  uint16_t set_a = 0;
  uint16_t set_b = 0;  // effective: with the assistant, long-stay and bored bits
  uint16_t set_c = 0;
  int bond_level = 0;
  int idle_minutes = 0;
  bool beat = false;
  uint64_t exclusion = 0;  // bit i: rule i is cooling down
  int favourite = -1;      // clip, -1 none
  int multiplier = 1;
  int rule_scale = 0;
};

// The rule's situation conditions (sets A, B, C, month, bond level, idle time).
bool cond_match(const ClipRule& rule, const SelectionContext& ctx);

// Inside [from, to) of local hours, wrapping past midnight.
bool hour_in_window(int hour, int from, int to);

// The weight a rule has in this context (0: not eligible).
uint64_t rule_weight(const ClipRule& rule, const CharacterDef* def, const SelectionContext& ctx);

// A rule index drawn by weight, or -1. The first `avoid` entries of `recent`
// are avoided while another rule has weight.
int pick_rule(std::span<const ClipRule> rules, const CharacterDef* def,
              const SelectionContext& ctx, const int16_t* recent, int avoid, uint32_t random);

// Percent of activity of the hour: 100 without a table or hour, at least 20.
int hour_activity_percent(const CharacterTraits* traits, int hour);

// The transition clip from one mood to another, or -1.
int find_transition(const CharacterTraits* traits, int from, int to);

// The clip of the day among the awake row's plain rules, or -1.
int favourite_clip(const CharacterDef* def, int32_t day);

}  // namespace vormelind

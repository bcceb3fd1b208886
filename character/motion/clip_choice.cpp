/*
 * Turns clip rules and a SelectionContext into a choice. pick_rule asks rule_weight for the weight
 * of each rule that is not excluded, rule_weight asks cond_match about the situation, and a weight
 * of 0 takes the rule out of the draw. Nothing is stored between calls: randomness, recent rules
 * and exclusions come in as arguments, so equal arguments give equal results.
 */
#include "character/motion/clip_choice.h"

#include <algorithm>

#include "core/xorshift32.h"

namespace vormelind {
namespace {

constexpr uint64_t kBoostFactor = 3;
constexpr uint64_t kBeatRuleFactor = 100;
// adult_mask has 16 bits, and scene n uses bit n - 1.
constexpr int kMaxAdultScene = 16;
constexpr int kMinActivityPercent = 20;

// Empty bits always pass, which is how a rule without a requirement matches.
bool has_all(uint16_t set, uint16_t bits) { return (set & bits) == bits; }

// A window with only one end set counts as no window, the same reading as in rule_weight. Weight
// and boost hours are not conditions here.
bool plain_rule(const ClipRule& r) {
  return (r.hour_from < 0 || r.hour_to < 0) && r.adult_scene == 0 && r.need_a == 0 &&
         r.deny_a == 0 && r.need_b == 0 && r.deny_b == 0 && r.months == 0 && r.any_c == 0 &&
         r.min_level == 0 && r.idle_min == 0 && r.idle_max == 0;
}

// recent must hold at least avoid entries; there is no other bound.
bool in_recent(int rule, const int16_t* recent, int avoid) {
  for (int k = 0; k < avoid; ++k) {
    if (recent[k] == rule) return true;
  }
  return false;
}

}  // namespace

// With from 22 and to 6, hours 23 and 5 are inside and 6 is outside. Equal ends give an empty
// window, not a full day.
bool hour_in_window(int hour, int from, int to) {
  if (from <= to) return from <= hour && hour < to;
  return hour >= from || hour < to;
}

// A zero field in the rule means no condition. Idle limits are half-open: idle_min 5 with idle_max
// 10 accepts 5 to 9 minutes.
bool cond_match(const ClipRule& r, const SelectionContext& ctx) {
  if (!has_all(ctx.set_a, r.need_a) || (ctx.set_a & r.deny_a) != 0) return false;
  if (!has_all(ctx.set_b, r.need_b) || (ctx.set_b & r.deny_b) != 0) return false;
  if (r.months != 0) {
    // An unknown month fails a rule that names months, and the range check keeps the shift valid.
    // Bit 0 is January.
    if (ctx.month < 1 || ctx.month > 12 || (r.months & (1u << (ctx.month - 1))) == 0) return false;
  }
  if (r.any_c != 0 && (r.any_c & ctx.set_c) == 0) return false;
  if (r.min_level != 0 && ctx.bond_level < r.min_level) return false;
  if (r.idle_min != 0 && ctx.idle_minutes < r.idle_min) return false;
  if (r.idle_max != 0 && ctx.idle_minutes >= r.idle_max) return false;
  return true;
}

// All gates come first and return 0, then the factors multiply. Weight 10 in its boost hours, for
// the favourite with multiplier 2 and rule_scale 5, gives 10 * 3 * 2 * 5 = 300.
uint64_t rule_weight(const ClipRule& r, const CharacterDef* def, const SelectionContext& ctx) {
  if (def == nullptr || r.clip >= def->clips.size()) return 0;
  const bool windowed = r.hour_from >= 0 && r.hour_to >= 0;
  // The unknown hour -1 has to be refused before the window test, since a window from 22 to 6
  // would accept it as less than 6.
  if (windowed && (ctx.hour < 0 || !hour_in_window(ctx.hour, r.hour_from, r.hour_to))) return 0;
  if (r.adult_scene > kMaxAdultScene) return 0;
  if (r.adult_scene != 0 && (ctx.adult_mask & (1u << (r.adult_scene - 1))) == 0) return 0;
  if (!cond_match(r, ctx)) return 0;
  // Bit 0 of need_b marks a beat rule; while a beat is on, other rules weigh nothing.
  const bool beat_rule = (r.need_b & 1) != 0;
  if (ctx.beat && !beat_rule) return 0;
  if ((def->clips[r.clip].bare_only & kBareOnly) && ctx.dressed) return 0;
  uint64_t w = r.weight;
  // A negative boost_to with a valid boost_from boosts at any known hour.
  if (r.boost_from >= 0 && ctx.hour >= 0 &&
      (r.boost_to < 0 || hour_in_window(ctx.hour, r.boost_from, r.boost_to))) {
    w *= kBoostFactor;
  }
  if (ctx.multiplier > 1 && r.clip == ctx.favourite) w *= static_cast<uint64_t>(ctx.multiplier);
  if (ctx.rule_scale != 0) w *= beat_rule ? kBeatRuleFactor : static_cast<uint64_t>(ctx.rule_scale);
  return w;
}

int pick_rule(std::span<const ClipRule> rules, const CharacterDef* def,
              const SelectionContext& ctx, const int16_t* recent, int avoid, uint32_t random) {
  // The weight arrays and the exclusion bits both cover 64 rules, so rules beyond that are not
  // drawn.
  const int count = static_cast<int>(std::min<std::size_t>(rules.size(), kMaxRules));
  uint64_t plain[kMaxRules] = {};
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    // The weight stays 0 in plain too, so the fallback below cannot bring back a cooling rule.
    if ((ctx.exclusion >> i) & 1) continue;
    plain[i] = rule_weight(rules[i], def, ctx);
    total += plain[i];
  }
  if (total == 0) return -1;
  // First pass: rules played recently drop out, the others are pushed up by
  // w * T / (T - w) so that a dominant rule stays dominant.
  uint64_t spread[kMaxRules] = {};
  uint64_t sum = 0;
  if (avoid > 0 && recent != nullptr) {
    for (int i = 0; i < count; ++i) {
      const uint64_t w = plain[i];
      if (in_recent(i, recent, avoid)) continue;
      // Weights 60, 30 and 10 become 150, 42 and 11. A rule that holds the whole total keeps its
      // weight, as T - w would be a division by zero.
      spread[i] = (w > 0 && w < total) ? w * total / (total - w) : w;
      sum += spread[i];
    }
  }
  const uint64_t* weights = spread;
  // Reached when avoidance is off or all weighted rules are recent; repeating one is then better
  // than showing none. total is nonzero here, so the modulo below is valid.
  if (sum == 0) {
    weights = plain;
    sum = total;
  }
  // Walks the weights until r falls inside one. With 42 and 11, r = 45 leaves 3 after the first
  // and picks the second; a zero weight can never exceed r.
  uint64_t r = random % sum;
  for (int i = 0; i < count; ++i) {
    if (weights[i] > r) return i;
    r -= weights[i];
  }
  return -1;
}

int hour_activity_percent(const CharacterTraits* traits, int hour) {
  if (traits == nullptr || traits->hour_activity == nullptr || hour < 0 || hour > 23) return 100;
  return std::max<int>(traits->hour_activity[hour], kMinActivityPercent);
}

// An exact source with any target (3) beats any source with an exact target (2). Only a higher
// score replaces the best, so the earlier row wins a tie.
int find_transition(const CharacterTraits* traits, int from, int to) {
  if (from == to || traits == nullptr || traits->transitions.empty()) return -1;
  int best = -1;
  int best_score = 0;
  for (int i = 0; i < std::ssize(traits->transitions); ++i) {
    const MoodTransition& t = traits->transitions[i];
    const bool from_exact = t.from == from;
    const bool to_exact = t.to == to;
    const bool from_any = t.from == kAnyMood;
    const bool to_any = t.to == kAnyMood;
    int score = 0;
    if (from_exact && to_exact) score = 4;
    else if (from_exact && to_any) score = 3;
    else if (from_any && to_exact) score = 2;
    else if (from_any && to_any) score = 1;
    if (score > best_score) {
      best_score = score;
      best = t.clip;
    }
  }
  return best;
}

// Depends only on the day and the rules, so the clip stays the same all day without being saved.
int favourite_clip(const CharacterDef* def, int32_t day) {
  if (def == nullptr || def->moods == nullptr || day < 0) return -1;
  const MoodRow& awake = def->moods[0];
  int candidates[kMaxRules];
  int count = 0;
  for (int i = 0; i < std::min<int>(awake.rules.size(), kMaxRules); ++i) {
    const ClipRule& r = awake.rules[i];
    if (!plain_rule(r)) continue;
    // A clip with several plain rules enters once, so it gets no extra chance.
    if (std::find(candidates, candidates + count, r.clip) != candidates + count) continue;
    candidates[count++] = r.clip;
  }
  if (count == 0) return -1;
  uint32_t state = static_cast<uint32_t>(day) * 0x9E3779B1u + 0x5157u;
  // Xorshift never leaves a zero state, so that case gets a fixed nonzero one.
  state = state == 0 ? 0x510C4619u : xorshift32(state);
  if (count == 1) return candidates[0];
  xorshift32(state);
  return candidates[state % static_cast<uint32_t>(count)];
}

}  // namespace vormelind

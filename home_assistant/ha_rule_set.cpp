/*
 * Decides which reaction rules a single state change sets off. apply_change works out each rule's
 * condition before and after the change, taking the changed entity's states from the change and
 * the other entity's from the lookup, and reports the edge between the two. The file's text
 * helpers and match_state judge one state against one pattern. rules_, last_fired_ms_ and fired_
 * share one index, so assign resizes them together.
 */
#include "home_assistant/ha_rule_set.h"

#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr uint32_t kMsPerSecond = 1000;

std::string ascii_lower(std::string_view text) {
  // Trims as well as lowers, so "on | Off" yields "on" and "off".
  std::string lower(trim(text));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool matches_alternative(std::string_view pattern, std::string_view state) {
  const std::string wanted = ascii_lower(state);
  size_t start = 0;
  // With "on|open", start goes 0, 3, 8 and the loop ends past size 7; an empty piece, as in
  // "on||off", matches nothing.
  while (start <= pattern.size()) {
    size_t bar = pattern.find('|', start);
    if (bar == std::string_view::npos) bar = pattern.size();
    const std::string alternative = ascii_lower(pattern.substr(start, bar - start));
    if (!alternative.empty() && alternative == wanted) return true;
    start = bar + 1;
  }
  return false;
}

// The state of a tracked, valid record; empty otherwise.
std::string tracked_state(const HaEntityLookup& lookup, const std::string& entity_id) {
  const HaEntity* entity = lookup ? lookup(entity_id) : nullptr;
  return entity != nullptr && entity->valid ? entity->state : std::string();
}

}  // namespace

bool is_missing_state(std::string_view state) {
  return state.empty() || state == "unavailable" || state == "unknown";
}

bool match_state(std::string_view pattern, std::string_view state) {
  if (is_missing_state(state)) return false;
  const std::string trimmed = trim(pattern);
  if (trimmed.empty()) return false;
  if (trimmed == "*") return true;
  if (trimmed[0] == '>' || trimmed[0] == '<') {
    double threshold = 0;
    double value = 0;
    if (!parse_number(std::string_view(trimmed).substr(1), &threshold) ||
        !parse_number(state, &value)) {
      return false;  // so ">=5" and a lone ">" never match
    }
    return trimmed[0] == '>' ? value > threshold : value < threshold;
  }
  return matches_alternative(trimmed, state);
}

void HaRuleSet::assign(const std::vector<HaRule>& rules) {
  rules_ = rules;
  last_fired_ms_.assign(rules_.size(), 0);
  fired_.assign(rules_.size(), false);
}

bool HaRuleSet::cooling_down(size_t index, uint32_t now_ms) const {
  const uint32_t cooldown_ms = uint32_t{rules_[index].cooldown_s} * kMsPerSecond;
  // The flag tells a rule that never fired from one that fired at 0, and the unsigned difference
  // survives clock wrap. A 10 s cooldown begun at 5000 blocks at 14999 and lets go at 15000.
  return fired_[index] && cooldown_ms != 0 && now_ms - last_fired_ms_[index] < cooldown_ms;
}

void HaRuleSet::apply_change(const HaStateChange& change, const HaEntityLookup& lookup,
                             uint32_t now_ms, std::vector<HaRuleEvent>& events) {
  for (size_t i = 0; i < rules_.size(); ++i) {
    const HaRule& rule = rules_[i];
    const bool own = change.entity_id == rule.entity;
    const bool second = !rule.and_entity.empty() && change.entity_id == rule.and_entity;
    if (!own && !second) continue;
    const bool star = trim(rule.match) == "*";
    if (star && !own) continue;  // a star rule reacts to its own entity only

    std::string p_old = change.old_state;
    std::string p_new = change.new_state;
    // This change came from the second entity, so the rule's own state counts as the same before
    // and after.
    if (!own) p_old = p_new = tracked_state(lookup, rule.entity);

    bool s_old = true;
    bool s_new = true;
    if (!rule.and_entity.empty()) {
      std::string a_old = change.old_state;
      std::string a_new = change.new_state;
      if (!second) a_old = a_new = tracked_state(lookup, rule.and_entity);
      s_old = match_state(rule.and_match, a_old);
      s_new = match_state(rule.and_match, a_new);
    }

    bool held = false;
    bool holds = false;
    if (star) {
      // With held left false, a star rule fires on each new value, not just on the first match.
      holds = match_state("*", p_new) && s_new && p_new != p_old;
    } else {
      held = s_old && match_state(rule.match, p_old);
      holds = s_new && match_state(rule.match, p_new);
    }

    if (holds && !held) {
      // Coming back from unavailable or unknown is no event.
      if (is_missing_state(change.old_state) || cooling_down(i, now_ms)) continue;
      fired_[i] = true;
      last_fired_ms_[i] = now_ms;
      events.push_back({HaRuleEvent::Kind::Fire, i, rule.reaction, rule.text, rule.entity});
    } else if (held && !holds && !star && rule.reaction == Reaction::Alert) {
      // A missing state matches nothing, so an alert on "on" also ends when "on" turns to
      // "unavailable". Cooldowns do not hold this event back.
      events.push_back({HaRuleEvent::Kind::EndAlert, i, Reaction::Alert, rule.text, rule.entity});
    }
  }
}

}  // namespace vormelind

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ha_words.h"
#include "core/settings.h"
#include "home_assistant/ha_records.h"

namespace vormelind {

struct HaRuleEvent {
  enum class Kind : uint8_t {
    Fire,      // the rule's condition became true
    EndAlert,  // an alert rule's condition stopped being true
  };
  Kind kind = Kind::Fire;
  size_t rule_index = 0;
  Reaction reaction = Reaction::Alert;  // always alert for EndAlert
  std::string text;
  std::string entity;
};

// The tracked record of an entity id, or null.
using HaEntityLookup = std::function<const HaEntity*(const std::string& entity_id)>;

// The user's reaction rules and their cooldown memory. Whether a rule fires
// depends only on the change, the lookups and the cooldowns: the state
// before a change comes from the change itself.
class HaRuleSet {
 public:
  // Copies the rules and forgets every cooldown, also for the same rules.
  void assign(const std::vector<HaRule>& rules);
  // Evaluates every rule against one change; events are appended in rule
  // order. An empty lookup finds nothing.
  void apply_change(const HaStateChange& change, const HaEntityLookup& lookup, uint32_t now_ms,
                    std::vector<HaRuleEvent>& events);

  const std::vector<HaRule>& rules() const { return rules_; }

 private:
  bool cooling_down(size_t index, uint32_t now_ms) const;

  std::vector<HaRule> rules_;
  std::vector<uint32_t> last_fired_ms_;
  std::vector<bool> fired_;
};

// Empty, "unavailable" and "unknown".
bool is_missing_state(std::string_view state);

// The rule pattern language: "*" any present state; ">n" and "<n" compare
// numbers strictly; otherwise alternatives "a|b", compared trimmed and
// without regard to ASCII case. A missing state matches nothing.
bool match_state(std::string_view pattern, std::string_view state);

}  // namespace vormelind

/*
 * Prints reactions, entity actions and link states as fixed words and parses the first two back.
 * Printing uses the value as a table position, so words must follow the enumerators' order.
 * Parsing compares against the printed names, which keeps one spelling for both directions.
 */
#include "core/ha_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kReactionWords[] = {"happy", "startle", "alert", "say"};
constexpr const char* kHaActionWords[] = {"toggle", "turn_on", "turn_off", "press"};
constexpr const char* kHaLinkStateWords[] = {"off", "not_configured", "connecting", "ok",
                                             "unauthorized", "unreachable", "error", "simulated"};

}  // namespace

// Values above 3 print as "say", the last word and not the first.
const char* reaction_name(Reaction v) { return word_at(kReactionWords, idx(v), "say"); }
const char* ha_action_name(HaAction v) { return word_at(kHaActionWords, idx(v), "toggle"); }
const char* ha_link_state_name(HaLinkState v) { return word_at(kHaLinkStateWords, idx(v), "off"); }
bool parse_reaction(const char* word, Reaction* out) {
  constexpr Reaction kValues[] = {Reaction::Happy, Reaction::Startle, Reaction::Alert, Reaction::Say};
  return parse_by_values(kValues, reaction_name, word, out);
}
bool parse_ha_action(const char* word, HaAction* out) {
  constexpr HaAction kValues[] = {HaAction::Toggle, HaAction::TurnOn, HaAction::TurnOff, HaAction::Press};
  return parse_by_values(kValues, ha_action_name, word, out);
}

}  // namespace vormelind

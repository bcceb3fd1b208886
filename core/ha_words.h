#pragma once

#include <cstdint>

// Home Assistant: the link's state, the actions on an entity and a rule's reaction.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class Reaction : uint8_t { Happy, Startle, Alert, Say };
enum class HaAction : uint8_t { Toggle, TurnOn, TurnOff, Press };
enum class HaLinkState : uint8_t {
  Off, NotConfigured, Connecting, Ok, Unauthorized, Unreachable, Error, Simulated
};

// Never null; a value outside the enumeration gives its fallback word.
const char* reaction_name(Reaction v);
const char* ha_action_name(HaAction v);
const char* ha_link_state_name(HaLinkState v);
// Exact, case-sensitive match; an unknown or null word returns false and
// leaves *out untouched. A null out only checks.
bool parse_reaction(const char* word, Reaction* out);
bool parse_ha_action(const char* word, HaAction* out);

}  // namespace vormelind

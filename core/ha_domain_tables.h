#pragma once

#include <array>
#include <string_view>

namespace vormelind {

using DomainTable = std::array<std::string_view, 4>;

// Domains whose entities switch on and off.
inline constexpr DomainTable kToggleDomains = {"light", "switch", "input_boolean", "fan"};
// Domains whose entities are triggered once.
inline constexpr DomainTable kOneShotDomains = {"scene", "script", "button", "input_button"};

}  // namespace vormelind

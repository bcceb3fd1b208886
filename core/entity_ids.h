#pragma once

#include <string>
#include <string_view>

#include "core/ha_domain_tables.h"
#include "core/ha_words.h"

namespace vormelind {

inline constexpr size_t kMinEntityIdLength = 3;
inline constexpr size_t kMaxEntityIdLength = 96;

// A Home Assistant entity id: 3..96 bytes of a-z, 0-9 and '_' with exactly
// one '.' between a non-empty domain and a non-empty object id.
bool is_valid_entity_id(std::string_view id);
bool is_valid_entity_id(const char* id);  // null gives false

// The text before the '.' of a valid id; empty for an invalid one.
std::string entity_domain(std::string_view entity_id);

bool is_one_of(std::string_view text, const DomainTable& table);
bool is_toggle_domain(std::string_view domain);
bool is_controllable_domain(std::string_view domain);

// The Home Assistant domain and service that carry out the action on the
// entity. On true each given output is filled; on false neither is touched.
bool ha_service_for(std::string_view entity_id, HaAction action, std::string* domain_out,
                    std::string* service_out);

}  // namespace vormelind

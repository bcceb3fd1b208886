#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"
#include "home_assistant/ha_records.h"

// Readers of the three small Home Assistant answers that are read whole:
// one entity's state, the server configuration and a service call's answer.
// Each keeps only the members it uses while the body is read, gives true on
// success and otherwise false with an error word (when `error` is given),
// and leaves its output alone on failure. Nothing is thrown.
namespace vormelind {

inline constexpr int kHaAnswerNestingLimit = 32;

// The server's description, from GET /api/config.
struct HaServerInfo {
  std::string version;
  std::string location_name;
};

// Adds the members of a state object that the readers keep to `filter`.
void build_state_filter(Json& filter);

// One state object as Home Assistant sends it: a valid string "entity_id"
// and a string "state" are required; the record is replaced whole.
bool parse_entity_state(const Json& object, HaEntity& out);

// GET /api/states/<id>. Words: the parser's, or "no_state".
bool parse_state_answer(std::string_view body, HaEntity& out, std::string* error);

// GET /api/config. Words: the parser's, or "no_config".
bool parse_ha_config(std::string_view body, HaServerInfo& out, std::string* error);

// POST /api/services/<domain>/<service>: a list of state objects, or an
// object holding one as "changed_states". Readable states are appended in
// order; others are skipped. Words: the parser's, or "no_list".
bool parse_changed_states(std::string_view body, std::vector<HaEntity>& out, std::string* error);

}  // namespace vormelind

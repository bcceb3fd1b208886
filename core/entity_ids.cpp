/*
 * Validates entity ids and turns an id plus an action into the domain and service to call.
 * ha_service_for extracts the domain, finds its family, toggle or one-shot, and asks that family's
 * function for the service. A null service means refusal, and the outputs are written only on
 * success.
 */
#include "core/entity_ids.h"

namespace vormelind {

namespace {

bool is_id_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// The service of an action in each domain family; null where the action is refused.
const char* toggle_service(HaAction action) {
  // Without a default label the compiler can warn about an action left out; the return below
  // catches values outside the enumeration.
  switch (action) {
    case HaAction::Toggle: return "toggle";
    case HaAction::TurnOn: return "turn_on";
    case HaAction::TurnOff: return "turn_off";
    case HaAction::Press: return nullptr;
  }
  return nullptr;
}

const char* one_shot_service(std::string_view domain, HaAction action) {
  switch (action) {
    case HaAction::Toggle:
    case HaAction::TurnOn:
    // Toggle, TurnOn and Press all mean "run it once" here, so Toggle on a scene gives "turn_on".
    case HaAction::Press: return (domain == "scene" || domain == "script") ? "turn_on" : "press";
    case HaAction::TurnOff: return nullptr;
  }
  return nullptr;
}

}  // namespace

bool is_valid_entity_id(std::string_view id) {
  if (id.size() < kMinEntityIdLength || id.size() > kMaxEntityIdLength) return false;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < id.size(); ++i) {
    if (id[i] == '.') {
      if (dot != std::string_view::npos) return false;
      dot = i;
    } else if (!is_id_byte(id[i])) {
      return false;
    }
  }
  // Needs one dot with text on both sides: ".desk", "light." and "light" all fail.
  return dot != std::string_view::npos && dot != 0 && dot != id.size() - 1;
}

bool is_valid_entity_id(const char* id) {
  // Null is caught first because building a string_view from it is undefined.
  return id != nullptr && is_valid_entity_id(std::string_view(id));
}

std::string entity_domain(std::string_view entity_id) {
  if (!is_valid_entity_id(entity_id)) return std::string();
  // The find always succeeds, since a valid id holds exactly one dot.
  return std::string(entity_id.substr(0, entity_id.find('.')));
}

bool is_one_of(std::string_view text, const DomainTable& table) {
  for (std::string_view word : table) {
    if (text == word) return true;
  }
  return false;
}

bool is_toggle_domain(std::string_view domain) { return is_one_of(domain, kToggleDomains); }

// True does not mean that every action is accepted: toggle domains refuse Press and one-shot
// domains refuse TurnOff.
bool is_controllable_domain(std::string_view domain) {
  return is_toggle_domain(domain) || is_one_of(domain, kOneShotDomains);
}

bool ha_service_for(std::string_view entity_id, HaAction action, std::string* domain_out,
                    std::string* service_out) {
  std::string domain = entity_domain(entity_id);
  const char* service = nullptr;
  // Tested first, so a domain listed in both tables would be treated as a toggle domain.
  if (is_toggle_domain(domain)) {
    service = toggle_service(action);
  } else if (is_one_of(domain, kOneShotDomains)) {
    service = one_shot_service(domain, action);
  }
  if (service == nullptr) return false;
  if (domain_out != nullptr) *domain_out = domain;
  if (service_out != nullptr) *service_out = service;
  return true;
}

}  // namespace vormelind

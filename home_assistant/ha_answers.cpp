/*
 * Turns Home Assistant's JSON answers into records. Each body is parsed through a filter that
 * names the members to keep, then the required members are checked and the texts cut to fixed byte
 * limits. The state and service-call readers share one state filter and one reader for a single
 * state object. Results are written only after the last check that can refuse the answer, so a
 * failure leaves the caller's record or list as it was.
 */
#include "home_assistant/ha_answers.h"

#include "core/entity_ids.h"
#include "core/json.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

// These limits count bytes, not characters: a text with umlauts reaches them with fewer letters.
constexpr size_t kStateBytes = 64;
constexpr size_t kNameBytes = 48;
constexpr size_t kUnitBytes = 16;
constexpr size_t kDeviceClassBytes = 24;
constexpr size_t kVersionBytes = 24;
constexpr size_t kLocationNameBytes = 48;

// The member's text cut at a character boundary; empty unless a string.
std::string string_member(const Json* object, std::string_view key, size_t max_bytes) {
  const Json* value = json_member(object, key);
  if (!json_is_string(value)) return {};
  return cut_utf8(value->get_ref<const std::string&>(), max_bytes);
}

// A parse failure is reported with the parser's own word, which sets it apart from the words
// passed to refuse() for a body that parsed but lacks what is needed.
bool parse_filtered(std::string_view body, const Json& filter, Json& document, std::string* error) {
  const JsonError result = json_parse_filtered(body, filter, document, kHaAnswerNestingLimit);
  if (result == JsonError::None) return true;
  if (error != nullptr) *error = json_error_name(result);
  return false;
}

// Returns false in every case, so that a caller can set the word and leave in one statement.
bool refuse(const char* word, std::string* error) {
  if (error != nullptr) *error = word;
  return false;
}

Json state_filter() {
  Json filter = Json::object();
  build_state_filter(filter);
  return filter;
}

}  // namespace

// Members already in the filter under other names stay, but an existing "attributes" entry is
// replaced, not merged.
void build_state_filter(Json& filter) {
  filter["entity_id"] = true;
  filter["state"] = true;
  filter["attributes"] = {
      {"friendly_name", true}, {"unit_of_measurement", true}, {"device_class", true}};
}

bool parse_entity_state(const Json& object, HaEntity& out) {
  const Json* id = json_member(object, "entity_id");
  const Json* state = json_member(object, "state");
  if (!json_is_string(id) || !is_valid_entity_id(id->get_ref<const std::string&>())) return false;
  if (!json_is_string(state)) return false;
  // Filled apart from the output, so a state without a unit ends with an empty unit instead of
  // keeping the one from an earlier answer.
  HaEntity fresh;
  fresh.entity_id = id->get<std::string>();
  fresh.state = cut_utf8(state->get_ref<const std::string&>(), kStateBytes);
  const Json* attributes = json_member(object, "attributes");
  fresh.name = string_member(attributes, "friendly_name", kNameBytes);
  fresh.unit = string_member(attributes, "unit_of_measurement", kUnitBytes);
  fresh.device_class = string_member(attributes, "device_class", kDeviceClassBytes);
  fresh.valid = true;
  out = std::move(fresh);
  return true;
}

bool parse_state_answer(std::string_view body, HaEntity& out, std::string* error) {
  Json document;
  if (!parse_filtered(body, state_filter(), document, error)) return false;
  if (!document.is_object() || !parse_entity_state(document, out)) return refuse("no_state", error);
  return true;
}

bool parse_ha_config(std::string_view body, HaServerInfo& out, std::string* error) {
  const Json filter = {{"version", true}, {"location_name", true}};
  Json document;
  if (!parse_filtered(body, filter, document, error)) return false;
  const Json* version = json_member(document, "version");
  // Only the version is required. A missing location name still succeeds and overwrites the old
  // one with an empty text.
  if (!json_is_string(version)) return refuse("no_config", error);
  out.version = cut_utf8(version->get_ref<const std::string&>(), kVersionBytes);
  out.location_name = string_member(&document, "location_name", kLocationNameBytes);
  return true;
}

bool parse_changed_states(std::string_view body, std::vector<HaEntity>& out, std::string* error) {
  const Json list_filter = Json::array({state_filter()});
  Json document;
  if (!parse_filtered(body, list_filter, document, error)) return false;
  const Json* list = &document;
  // The first pass used a filter shaped for a list, so a body that is something else is read a
  // second time with the filter nested under "changed_states".
  if (!document.is_array()) {
    const Json object_filter = {{"changed_states", list_filter}};
    if (!parse_filtered(body, object_filter, document, error)) return false;
    list = json_member(document, "changed_states");
    if (!json_is_array(list)) return refuse("no_list", error);
  }
  // Nothing can fail from here on. The output is not cleared first and repeated entities are not
  // merged; an empty list succeeds and adds nothing.
  for (const Json& element : *list) {
    HaEntity entity;
    if (element.is_object() && parse_entity_state(element, entity)) {
      out.push_back(std::move(entity));
    }
  }
  return true;
}

}  // namespace vormelind

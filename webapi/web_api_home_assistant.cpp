/*
 * Reports, tests and drives the Home Assistant link for the settings page. Each handler fetches
 * the service pointer from the device first: get_ha still answers when it is null, the other three
 * refuse with 501. The connection test and the entity list live in the service, so one request
 * starts them and later ones read how far they have come. ha_call checks the module switch, the
 * body and the pair of entity and action before it hands anything to the service.
 */
#include <new>

#include "core/deadline.h"
#include "core/entity_ids.h"
#include "core/json.h"
#include "core/text_helpers.h"
#include "home_assistant/ha_service.h"
#include "webapi/service_credentials.h"
#include "webapi/web_api.h"

// The Home Assistant module's view, its connection test, the entity picker's
// list and the switch door.
namespace vormelind {

namespace {

// A watched entity may have no state yet, so the pointer can be null. The page then gets the id
// and the flags alone; state, name, unit, device class and age appear only with a valid state.
Json tracked_entity(const HaService& ha, const HaWatchItem& item, uint32_t now) {
  Json entry = Json::object();
  entry["entity_id"] = item.entity_id;
  entry["fast"] = item.fast;
  const HaEntity* state = ha.entity(item.entity_id.c_str());
  const bool valid = state != nullptr && state->valid;
  entry["valid"] = valid;
  entry["missing"] = state != nullptr && state->missing;
  entry["pending"] = ha.is_pending(item.entity_id.c_str());
  if (valid) {
    entry["state"] = state->state;
    entry["name"] = state->name;
    entry["unit"] = state->unit;
    entry["device_class"] = state->device_class;
    entry["age_s"] = (now - state->updated_ms) / kSecondMs;
  }
  return entry;
}

// Until the list is done and ok, the page gets the flags and an empty array, with no total or
// truncated member.
Json entity_list_document(const HaEntityList& list) {
  Json document = Json::object();
  document["done"] = list.done;
  document["ok"] = list.ok;
  document["error"] = list.error;
  document["entities"] = Json::array();
  if (list.done && list.ok) {
    document["total"] = list.total;
    // The pool may hold fewer entries than were found: 300 kept of a total of 450 gives truncated
    // true.
    document["truncated"] = list.pool.size() < list.total;
    Json& entities = document["entities"];
    for (size_t i = 0; i < list.pool.size(); ++i) {
      Json entry = Json::object();
      entry["id"] = list.pool.id_at(i);
      entry["name"] = list.pool.name_at(i);
      entry["domain"] = list.pool.domain_at(i);
      entry["unit"] = list.pool.unit_at(i);
      entities.push_back(std::move(entry));
    }
  }
  return document;
}

}  // namespace

ApiResponse WebApi::get_ha(const ApiRequest& /*request*/) {
  const HaService* ha = device_->home_assistant();
  const Settings& settings = device_->settings();
  const uint32_t now = device_->now_ms();
  Json answer = Json::object();
  answer["available"] = ha != nullptr;
  answer["enabled"] = settings.modules.home_assistant;
  answer["url"] = settings.home_assistant.url;
  // Only whether a token is stored is told, not the token itself.
  answer["token_set"] = !settings.home_assistant.token.empty();
  answer["status"] = ha != nullptr ? ha_link_state_name(ha->link_state()) : "off";
  answer["error"] = ha != nullptr ? ha->error() : std::string();
  answer["rules"] = static_cast<int32_t>(settings.home_assistant.rules.size());
  Json entities = Json::array();
  if (ha != nullptr) {
    for (const HaWatchItem& item : ha->watch()) entities.push_back(tracked_entity(*ha, item, now));
  }
  answer["entities"] = std::move(entities);
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

ApiResponse WebApi::ha_test(const ApiRequest& request) {
  HaService* ha = device_->home_assistant();
  if (ha == nullptr) return error_response(501, "not_supported");
  // A POST starts a new test, any other method only reads the current one. The result is fetched
  // after the start, so the POST already answers with the state of its own test.
  if (request.method == "POST") {
    const HaSection& stored = device_->settings().home_assistant;
    std::string url;
    std::string token;
    service_credentials(request, stored.url, stored.token, url, token);
    ha->start_test(url, token);
  }
  const HaTestResult& test = ha->test_result();
  Json answer =
      connection_test_document(test.started, test.done, test.ok, test.http_status, test.error);
  if (test.ok) {
    answer["version"] = test.version;
    answer["location_name"] = test.location_name;
  }
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

ApiResponse WebApi::ha_entities(const ApiRequest& request) {
  HaService* ha = device_->home_assistant();
  if (ha == nullptr) return error_response(501, "not_supported");
  const HaSection& stored = device_->settings().home_assistant;
  std::string url;
  std::string token;
  bool body_read = false;
  service_credentials(request, stored.url, stored.token, url, token, &body_read);
  // A first read starts the list by itself; later reads return what is there, and a POST loads it
  // anew.
  if (request.method == "POST" || !ha->entity_list().started) {
    ha->start_entity_list(url, token, body_read, device_->now_ms());
  }
  ApiResponse response;
  // The document repeats the whole pool in memory, so a long list can exhaust the heap while it is
  // built. That ends in a 503 for this request instead of an uncaught exception.
  try {
    send_json(response, 200, entity_list_document(ha->entity_list()));
  } catch (const std::bad_alloc&) {
    return error_response(503, "low_memory");
  }
  return response;
}

ApiResponse WebApi::ha_call(const ApiRequest& request) {
  HaService* ha = device_->home_assistant();
  if (ha == nullptr) return error_response(501, "not_supported");
  if (!device_->settings().modules.home_assistant) {
    return error_response(409, "module_off", "modules.home_assistant");
  }
  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) {
    return error_response(400, "invalid_json");
  }
  const Json* entity_id = json_member(body, "entity_id");
  if (!json_is_string(entity_id) || !is_valid_entity_id(entity_id->get_ref<const std::string&>())) {
    return error_response(400, "invalid", "entity_id", "invalid");
  }
  // Refers into body, which has to live until the action has been handed over.
  const std::string& id = entity_id->get_ref<const std::string&>();
  HaAction action = HaAction::Toggle;
  const Json* word = json_member(body, "action");
  // A missing or null action means toggle; a word that is given must be a known one.
  if (word != nullptr && !word->is_null()) {
    if (!word->is_string() ||
        !parse_ha_action(whole_c_str(word->get_ref<const std::string&>()), &action)) {
      return error_response(400, "invalid", "action", "range");
    }
  }
  // Both outputs are null because only the yes or no matters here: does this action exist for the
  // entity's domain?
  if (!ha_service_for(id, action, nullptr, nullptr)) {
    return error_response(400, "invalid", "entity_id", "domain");
  }
  if (!ha->request_action(id.c_str(), action)) return error_response(409, "not_ready");
  Json answer = Json::object();
  answer["ok"] = true;
  // The service has accepted the action; whether Home Assistant carried it out is not part of this
  // answer.
  answer["queued"] = true;
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

}  // namespace vormelind

/*
 * Answers a GET with the adult section's state and reads any other request as a JSON change to it.
 * The change is built on a copy of the stored section while the members are read, and the reading
 * also notes whether anything asked for needs the PIN. Only when the whole body has been accepted
 * are the locks and the PIN examined, and only after that does the copy go to the device as part
 * of the full settings. A refused request therefore leaves the stored section as it was. The count
 * of wrong PINs is the one the password checks use.
 */
#include "core/adult_pin.h"
#include "core/json.h"
#include "core/settings_checks.h"
#include "core/settings_document.h"
#include "core/text_helpers.h"
#include "webapi/web_api.h"

// The adult scenes' section. Switching it or a scene on and setting a new
// PIN are guarded by the PIN, and a wrong PIN counts toward the same
// lockout as a wrong password; switching off is always allowed.
namespace vormelind {

namespace {

constexpr int kPinSaltWords = 2;  // 16 hex digits

// The request's view of the section while its members are examined.
struct AdultChange {
  AdultSection section;  // starts as the stored one
  std::string pin;
  std::string new_pin;
  bool pin_given = false;
  bool new_pin_given = false;
  // Set by switching the section on, by switching on a scene that is stored as off, and by sending
  // new_pin. Nothing clears it again, so the order of the members in the body does not matter.
  bool guarded = false;
  // Narrower than guarded: the section goes from off to on, the one case in which a first PIN may
  // be chosen.
  bool switching_on = false;
};

// Scenes that are not named keep their stored bit. A false return can leave change half edited, so
// the caller has to drop it.
bool read_adult_scenes(const Json& scenes, const AdultSection& stored, AdultChange& change,
                       FieldError& error) {
  if (!scenes.is_object()) return field_failure(error, "scenes", "type");
  for (const auto& [key, value] : scenes.items()) {
    const std::string field = "scenes." + key;
    JournalEvent scene = JournalEvent::Morning;
    if (!parse_journal_event(whole_c_str(key), &scene)) return field_failure(error, field, "unknown");
    if (!value.is_boolean()) return field_failure(error, field, "type");
    // The event's enum value is the bit number: value 3 gives 0x0008. The mask has 16 bits, so a
    // value of 16 or more would be cut to 0.
    const uint16_t bit = static_cast<uint16_t>(1u << static_cast<uint32_t>(scene));
    if (value.get<bool>()) {
      change.section.scenes |= bit;
      // Compared with the stored mask, so sending a scene that is already on needs no PIN. With
      // 0x0005 stored, bit 0x0004 passes freely while bit 0x0002 is guarded.
      if ((stored.scenes & bit) == 0) change.guarded = true;
    } else {
      change.section.scenes &= static_cast<uint16_t>(~bit);
    }
  }
  return true;
}

// The PIN is only recorded here and not checked, because a later member may still make the change
// a guarded one. One unknown member refuses the whole body.
bool read_adult_change(const Json& body, const AdultSection& stored, AdultChange& change,
                       FieldError& error) {
  for (const auto& [key, value] : body.items()) {
    if (key == "enabled") {
      if (!value.is_boolean()) return field_failure(error, key, "type");
      change.section.enabled = value.get<bool>();
      if (change.section.enabled && !stored.enabled) change.guarded = change.switching_on = true;
    } else if (key == "pin") {
      if (!value.is_string()) return field_failure(error, key, "type");
      change.pin = value.get<std::string>();
      change.pin_given = true;
    } else if (key == "new_pin") {
      if (!value.is_string()) return field_failure(error, key, "type");
      change.new_pin = value.get<std::string>();
      change.new_pin_given = change.guarded = true;
    } else if (key == "scenes") {
      if (!read_adult_scenes(value, stored, change, error)) return false;
    } else {
      return field_failure(error, key, "unknown");
    }
  }
  return true;
}

}  // namespace

Json WebApi::adult_scene_state() const {
  Json state = Json::object();
  write_adult_section(device_->settings().adult, state, false);
  state["locked"] = device_->adult_locked();
  Json ids = Json::array();
  for (uint32_t i = 0; i < kAdultSceneCount; ++i) ids.push_back(adult_scene_name(i));
  state["scene_ids"] = std::move(ids);
  return state;
}

ApiResponse WebApi::handle_adult(const ApiRequest& request) {
  ApiResponse response;
  if (request.method == "GET") {
    send_json(response, 200, adult_scene_state());
    return response;
  }
  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) {
    return error_response(400, "invalid_json");
  }
  const AdultSection& stored = device_->settings().adult;
  AdultChange change;
  // Starting from the stored section keeps whatever the body does not mention, the PIN's salt and
  // hash included.
  change.section = stored;
  FieldError error;
  if (!read_adult_change(body, stored, change, error)) {
    return refusal_response(error.field, error.reason);
  }

  // An unguarded change skips this whole block: it passes during either lock, and a PIN sent along
  // with it is not looked at.
  if (change.guarded) {
    if (device_->adult_locked()) return error_response(423, "adult_locked");
    // This is the lockout shared with the password and answers 429; the adult section's own lock
    // above answers 423.
    if (lockout_remaining(nullptr)) return locked_response();
    bool set_pin = change.new_pin_given;
    if (!stored.pin_hash.empty()) {
      // A missing PIN is refused without being counted; only a wrong one is noted as a failed
      // attempt.
      if (!change.pin_given) return error_response(403, "pin_required", "pin");
      if (!verify_pin(stored, change.pin)) {
        note_failed_attempt();
        return error_response(403, "wrong_pin", "pin");
      }
      // The count is shared, so the right PIN also forgets earlier wrong passwords.
      failures_ = 0;
    } else if (change.switching_on) {
      // The first switch-on chooses the PIN.
      if (!change.pin_given || !is_valid_pin(change.pin)) {
        return error_response(400, "invalid", "pin", "range");
      }
      // The PIN sent as "pin" takes the place of any new_pin in the same body.
      change.new_pin = change.pin;
      set_pin = true;
    } else if (change.new_pin_given) {
      // With no PIN stored, new_pin alone cannot set one; the first PIN comes only with switching
      // the section on.
      return error_response(403, "pin_required", "pin");
    }
    if (set_pin) {
      if (!is_valid_pin(change.new_pin)) return error_response(400, "invalid", "new_pin", "range");
      // The salt is drawn anew for each PIN and has to be set before the next line, which hashes
      // with it.
      change.section.pin_salt = random_hex(kPinSaltWords);
      change.section.pin_hash = adult_pin_hash(change.section.pin_salt, change.new_pin);
    }
  }

  Settings settings = device_->settings();
  settings.adult = change.section;
  if (!device_->apply_settings(settings)) return error_response(500, kSaveFailed);
  send_json(response, 200, adult_scene_state());
  return response;
}

}  // namespace vormelind

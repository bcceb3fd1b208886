/*
 * Works out what the Home Assistant tiles show, as plain values with no screen objects.
 * make_ha_tile reads the settings into an HaTile, which build_ha_tile or ha_switch_face then
 * combines with the source's present state. Both first ask ha_status_message whether something
 * stands in the way; a null message means a valid entity record exists, and only then is the
 * entity's state used. Their results carry a key string made from the visible parts, by which a
 * tile can tell whether it needs redrawing.
 */
#include "widgets/ha_tile_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/entity_ids.h"
#include "core/json.h"
#include "core/text_helpers.h"
#include "home_assistant/ha_display.h"
#include "home_assistant/home_assistant_source.h"
#include "widgets/tile_kit.h"
#include "widgets/tile_options.h"

namespace vormelind {
namespace {

// Past this, more digits would not fit the printed number anyway.
constexpr int32_t kMaxDecimals = 20;
constexpr double kWholeEnough = 0.005;
constexpr double kOneDecimalBelow = 1000.0;

struct Caption {
  std::string_view device_class;
  const char* german;
  const char* english;
};

constexpr Caption kCaptions[] = {
    {"temperature", "Temperatur", "Temperature"},
    {"humidity", "Luftfeuchte", "Humidity"},
    {"power", "Leistung", "Power"},
    {"energy", "Energie", "Energy"},
    {"battery", "Batterie", "Battery"},
    {"illuminance", "Helligkeit", "Illuminance"},
    {"carbon_dioxide", "CO2", "CO2"},
    {"pm25", "Feinstaub", "Particulates"},
    {"pressure", "Luftdruck", "Pressure"},
    {"voltage", "Spannung", "Voltage"},
    {"current", "Strom", "Current"},
    {"gas", "Gas", "Gas"},
    {"water", "Wasser", "Water"},
    {"moisture", "Feuchte", "Moisture"},
};

// A missing or non-string member leaves out alone, so whatever the caller put there serves as the
// default.
void read_string(const Json& options, std::string_view key, std::string& out) {
  const Json* value = json_member(options, key);
  if (json_is_string(value)) out = value->get_ref<const std::string&>();
}

// Gives -1 for "auto", else the leading digits: "2" is 2, "1x" is 1 and an empty text is 0.
int32_t decimals_of(const std::string& text) {
  if (text == "auto") return -1;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Capped at every step, so a long run of digits cannot overflow: "999" goes 9, 20, 20.
    n = std::min(kMaxDecimals, n * 10 + (c - '0'));
  }
  return n;
}

const HaEntity* entity_of(const HomeAssistantSource* service, const std::string& entity) {
  return service != nullptr && !entity.empty() ? service->entity(whole_c_str(entity)) : nullptr;
}

bool link_current(HaLinkState link) {
  return link == HaLinkState::Ok || link == HaLinkState::Simulated;
}

std::string icon_key(uint8_t icon, bool lit) {
  return std::to_string(icon) + (lit ? "L" : "d");
}

}  // namespace

void read_ha_tile_options(const char* text, HaTile& tile) {
  Json options;
  if (!read_tile_options(text, options)) return;
  read_string(options, "entity", tile.entity);
  read_string(options, "label", tile.label);
  read_string(options, "icon", tile.icon);
  std::string decimals = "auto";
  read_string(options, "decimals", decimals);
  tile.decimals = decimals_of(decimals);
}

HaTile make_ha_tile(bool full, bool english, const char* settings_json) {
  HaTile tile;
  tile.full = full;
  tile.german = !english;
  read_ha_tile_options(settings_json, tile);
  return tile;
}

// The order sets which obstacle is named first: no source, link off or not set up, no entity
// chosen, entity missing. A valid record then wins over link trouble, so the last known state
// stays on screen when the connection drops.
const char* ha_status_message(const HomeAssistantSource* service, const std::string& entity,
                              bool german, bool long_form) {
  if (service == nullptr) return pick_text(!german, "Kein Home Assistant", "No Home Assistant");
  const HaLinkState link = service->link_state();
  if (link == HaLinkState::Off) {
    if (!long_form) return pick_text(!german, "HA ist aus", "HA is off");
    return pick_text(!german,
               "Home Assistant ist aus.\nIn der Weboberfläche\nunter Module einschalten.",
               "Home Assistant is off.\nSwitch it on under\nModules in the web UI.");
  }
  if (link == HaLinkState::NotConfigured) {
    if (!long_form) return pick_text(!german, "HA einrichten", "Set up HA");
    return pick_text(!german, "Adresse und Token\nin der Weboberfläche\neintragen.",
               "Enter address and\ntoken in the web UI.");
  }
  if (entity.empty()) {
    if (!long_form) return pick_text(!german, "Entität wählen", "Choose entity");
    return pick_text(!german, "Noch keine Entität.\nIn der Weboberfläche\nunter Seiten wählen.",
               "No entity yet.\nChoose one under\nPages in the web UI.");
  }
  const HaEntity* record = service->entity(whole_c_str(entity));
  if (record != nullptr && record->missing) return pick_text(!german, "Entität fehlt", "Entity missing");
  if (record != nullptr && record->valid) return nullptr;
  switch (link) {
    case HaLinkState::Unauthorized:
      return pick_text(!german, "Token abgelehnt", "Token refused");
    case HaLinkState::Unreachable:
    case HaLinkState::Error:
      return pick_text(!german, "HA nicht erreichbar", "HA unreachable");
    default:
      return pick_text(!german, "Lade …", "Loading …");
  }
}

// The label from the settings comes first, then the name from the source, then the bare entity id.
// The result is empty when neither label nor entity is set.
std::string ha_display_name(const HomeAssistantSource* service, const std::string& entity,
                            const std::string& label) {
  if (!label.empty()) return label;
  const HaEntity* record = entity_of(service, entity);
  if (record != nullptr && !record->name.empty()) return record->name;
  return entity;
}

std::string format_ha_number(double value, int32_t decimals) {
  int precision = decimals;
  if (precision < 0) {
    const bool whole = std::fabs(value - std::round(value)) < kWholeEnough;
    // In automatic mode 21.46 gives "21.5" and 21.004 gives "21", while 1234.6 gives "1235", since
    // numbers from 1000 up lose the decimal.
    precision = !whole && std::fabs(value) < kOneDecimalBelow ? 1 : 0;
  }
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
  // A small negative such as -0.004 is printed as "-0"; the sign is dropped.
  if (std::strcmp(buffer, "-0") == 0) return "0";
  return buffer;
}

const char* ha_device_class_caption(const std::string& device_class, bool german) {
  for (const Caption& caption : kCaptions) {
    if (caption.device_class == device_class) return german ? caption.german : caption.english;
  }
  return "";
}

HaTileContent build_ha_tile(const HaTile& tile, const HomeAssistantSource* service) {
  HaTileContent content;
  const std::string domain = entity_domain(tile.entity);
  content.message = ha_status_message(service, tile.entity, tile.german, tile.full);
  content.name = ha_display_name(service, tile.entity, tile.label);
  const HaEntity* record = content.message == nullptr ? entity_of(service, tile.entity) : nullptr;
  if (record == nullptr) {
    content.icon = pick_ha_icon(whole_c_str(tile.icon), domain, "", "");
    content.active = false;
  } else {
    content.icon = pick_ha_icon(whole_c_str(tile.icon), domain, record->device_class, record->state);
    // Entities that cannot be toggled count as active as soon as they have a record.
    content.active = !is_toggle_domain(domain) || record->state == "on";
    double number = 0;
    // An event's state is shown as text even if it would parse as a number. With a record, either
    // value or state_text is filled, not both.
    if (domain != "event" && parse_number(record->state, &number)) {
      content.value = format_ha_number(number, tile.decimals);
      content.unit = record->unit;
    } else {
      content.state_text = ha_state_text(domain, record->device_class, record->state, tile.german);
    }
    // service is not null here, since the record came from it. A state kept from before a lost
    // link is marked as not current in place of its caption.
    content.caption = link_current(service->link_state())
                          ? ha_device_class_caption(record->device_class, tile.german)
                          : pick_text(!tile.german, "nicht aktuell", "not current");
  }
  // A field that is drawn belongs in the key, or a change to it would go unnoticed. For example,
  // "|Kitchen|21.5|°C||Temperature|3L" has no message and no state text.
  content.key = std::string(content.message != nullptr ? content.message : "") + "|" +
                content.name + "|" + content.value + "|" + content.unit + "|" +
                content.state_text + "|" + content.caption + "|" +
                icon_key(content.icon, content.active);
  return content;
}

HaSwitchFace ha_switch_face(const HaTile& tile, const HomeAssistantSource* service,
                            bool failed_tap, uint32_t now_ms) {
  HaSwitchFace face;
  const std::string domain = entity_domain(tile.entity);
  face.toggle = domain.empty() || is_toggle_domain(domain);
  face.message = ha_status_message(service, tile.entity, tile.german, false);
  const HaEntity* record = face.message == nullptr ? entity_of(service, tile.entity) : nullptr;
  const bool ok = record != nullptr;
  face.on = ok && record->state == "on";
  face.failed = failed_tap;
  if (service != nullptr && !tile.entity.empty()) {
    face.pending = service->is_pending(whole_c_str(tile.entity));
    if (!face.failed) face.failed = service->recently_changed(whole_c_str(tile.entity), now_ms);
  }
  face.name = ha_display_name(service, tile.entity, tile.label);
  // One line has to serve for all: a message hides a failure, a failure hides a pending action,
  // and that hides the state. For an entity that is no toggle the line stays empty when there is
  // nothing to report.
  if (face.message != nullptr) {
    face.state_line = face.message;
  } else if (face.failed) {
    face.state_line = pick_text(!tile.german, "Ging nicht", "Did not work");
  } else if (face.pending) {
    face.state_line = "…";
  } else if (face.toggle && ok) {
    face.state_line = ha_state_text(domain, "", record->state, tile.german);
  }
  face.icon = pick_ha_icon(whole_c_str(tile.icon), domain, "", face.on ? "on" : "off");
  // Something that is only started has no on state to show, so it is lit while its record is
  // usable.
  face.lit = face.toggle ? face.on : ok;
  // failed needs no mark of its own, because it already changes state_line unless a message covers
  // it. A lamp that is on with a pending action gives, for example, "Lamp|…|5L1p".
  face.key = face.name + "|" + face.state_line + "|" + icon_key(face.icon, face.lit) +
             (face.on ? "1" : "0") + (face.pending ? "p" : "-");
  return face;
}

}  // namespace vormelind

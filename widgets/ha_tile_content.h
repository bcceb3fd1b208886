#pragma once

#include <cstdint>
#include <string>

// What the Home Assistant tiles show, apart from how: the status messages
// and names both tiles share, the value tile's content and the switch
// tile's face. Everything is read from the service; nothing here changes it.
namespace vormelind {

class HomeAssistantSource;
struct HaEntity;

// A tile's options and the two things its context decides.
struct HaTile {
  bool full = false;
  bool german = true;
  std::string entity;
  std::string label;
  std::string icon = "auto";
  int32_t decimals = -1;  // -1: automatic
};

// Reads "entity", "label", "icon" and "decimals" (all JSON strings; any
// other kind keeps the default) into the tile; null or unreadable text
// keeps every default.
void read_ha_tile_options(const char* text, HaTile& tile);
// A tile of the size in the context's language with its options read.
HaTile make_ha_tile(bool full, bool english, const char* settings_json);

// Why a tile shows no data, or null while the entity's state is known.
// The long forms are for the value tile's full page.
const char* ha_status_message(const HomeAssistantSource* service, const std::string& entity,
                              bool german, bool long_form);
// The user's label, else Home Assistant's friendly name, else the id.
std::string ha_display_name(const HomeAssistantSource* service, const std::string& entity,
                            const std::string& label);
// A state read as a number, printed with the tile's decimals: one decimal
// below 1000 unless the number is whole to 0.005; "-0" reads "0".
std::string format_ha_number(double value, int32_t decimals);
// The caption of a device class, or empty for one not in the table.
const char* ha_device_class_caption(const std::string& device_class, bool german);

struct HaTileContent {
  std::string key;  // changes exactly when something shown changes
  const char* message = nullptr;
  std::string name;
  std::string value;
  std::string unit;
  std::string state_text;
  std::string caption;
  uint8_t icon = 0;
  bool active = true;
};

// The value tile's content.
HaTileContent build_ha_tile(const HaTile& tile, const HomeAssistantSource* service);

// The switch tile's face. A refused tap shows as failed for as long as the
// tile says; a failed call for as long as the service does.
struct HaSwitchFace {
  std::string key;
  const char* message = nullptr;
  std::string name;
  std::string state_line;
  uint8_t icon = 0;
  bool lit = false;
  bool on = false;
  bool pending = false;
  bool failed = false;
  bool toggle = true;
};

HaSwitchFace ha_switch_face(const HaTile& tile, const HomeAssistantSource* service,
                            bool failed_tap, uint32_t now_ms);

}  // namespace vormelind

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The plain records that cross between the Home Assistant service, its
// answer readers, the reaction rules and the code that reads Home Assistant.
namespace vormelind {

struct HaWatchItem {
  std::string entity_id;
  bool fast = false;  // read every 5 s instead of every 30 s
};

// What the App hands to HaService::configure, built from the settings.
struct HaConfig {
  bool enabled = false;
  std::string url;  // as typed in the settings
  std::string token;
  std::vector<HaWatchItem> watch;
};

// The last known state of one entity.
struct HaEntity {
  std::string entity_id;
  std::string state;
  std::string name;  // attribute "friendly_name"
  std::string unit;  // attribute "unit_of_measurement"
  std::string device_class;
  bool valid = false;    // a state has been read
  bool missing = false;  // the server answered 404
  uint32_t updated_ms = 0;
};

// One observed change of an entity's state text.
struct HaStateChange {
  std::string entity_id;
  std::string old_state;
  std::string new_state;
};

}  // namespace vormelind

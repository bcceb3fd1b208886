#pragma once

#include <cstdint>

#include "core/data_source.h"
#include "core/ha_words.h"
#include "home_assistant/ha_records.h"

namespace vormelind {

// What the tiles, the web API and the voice answers read of Home Assistant.
// A null entity id is allowed everywhere and finds nothing.
class HomeAssistantSource : public DataSource {
 public:
  virtual HaLinkState link_state() const = 0;
  // The tracked record, or null when the entity is not tracked.
  virtual const HaEntity* entity(const char* entity_id) const = 0;
  // False when refused: invalid id, unsupported action, no link, full queue.
  virtual bool request_action(const char* entity_id, HaAction action) = 0;
  virtual bool is_pending(const char* entity_id) const = 0;
  // The last action on the entity failed, or was dropped, under 5 s ago.
  virtual bool recently_changed(const char* entity_id, uint32_t now_ms) const = 0;
  // Grows whenever the link, an entity or the answer to a call changes.
  virtual uint32_t revision() const = 0;
};

}  // namespace vormelind

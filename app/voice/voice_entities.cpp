/*
 * Builds both lists by copying ids and names in source order, with a fallback for an entry whose
 * source has no name. The pool goes before the voice settings, so for an id in both the pool's
 * name stays.
 */
#include "app/voice/voice_entities.h"

#include <string_view>
#include <unordered_set>

#include "character/character_registry.h"
#include "core/entity_ids.h"
#include "home_assistant/ha_service.h"

namespace vormelind {
namespace {

// "living_room_lamp" of "light.living_room_lamp" said as "living room lamp".
std::string spoken_object_id(std::string_view id) {
  // An id without a dot stays whole: find gives npos, and npos + 1 wraps to 0.
  std::string name(id.substr(id.find('.') + 1));
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

}  // namespace

NameList collect_voice_entities(const Settings& settings, const HaService& home_assistant) {
  NameList entities;
  if (!settings.modules.home_assistant) return entities;
  // Holds views of the ids, not copies, so the pool and the settings must not change during the
  // walk.
  std::unordered_set<std::string_view> seen;
  auto add = [&](std::string_view id, std::string_view friendly_name) {
    if (!is_valid_entity_id(id) || !is_controllable_domain(entity_domain(id))) return;
    if (seen.count(id) != 0) return;
    std::string name = friendly_name.empty() ? spoken_object_id(id) : std::string(friendly_name);
    entities.push_back({std::string(id), std::move(name)});
    seen.insert(id);
  };

  const StringPool& pool = home_assistant.entity_list().pool;
  for (size_t i = 0; i < pool.size(); ++i) add(pool.id_at(i), pool.name_at(i));
  for (const std::string& id : settings.voice.entities) {
    // An id the service does not know has no friendly name and is spoken from its object id.
    const HaEntity* tracked = home_assistant.entity(id.c_str());
    add(id, tracked != nullptr ? std::string_view(tracked->name) : std::string_view());
  }
  return entities;
}

NameList voice_characters(bool german) {
  NameList characters;
  const CharacterRegistry& registry = character_registry();
  for (uint8_t i = 0; i < registry.count; ++i) {
    const CharacterDef& def = *registry.entries[i];
    const char* name = german ? def.name_de : def.name_en;
    characters.push_back({def.id, name != nullptr ? name : def.id});
  }
  return characters;
}

}  // namespace vormelind

#pragma once

#include <string>
#include <vector>

#include "home_assistant/home_assistant_source.h"

// A Home Assistant link set by hand: each change bumps the counter, as the
// real service does; actions are recorded and refused or queued as told.
class FakeHomeAssistant : public vormelind::HomeAssistantSource {
 public:
  const char* name() const override { return "home_assistant"; }
  void update(uint32_t) override {}
  vormelind::HaLinkState link_state() const override { return link; }
  const vormelind::HaEntity* entity(const char* id) const override {
    for (const vormelind::HaEntity& e : entities) {
      if (id != nullptr && e.entity_id == id) return &e;
    }
    return nullptr;
  }
  bool request_action(const char* id, vormelind::HaAction action) override {
    if (id == nullptr) return false;  // as the service: no entity at all
    actions.push_back({id, action});
    if (!accept_actions) return false;
    pending = true;
    ++counter;
    return true;
  }
  bool is_pending(const char*) const override { return pending; }
  bool recently_changed(const char*, uint32_t now_ms) const override {
    return failed && now_ms - failed_at < 5000;
  }
  uint32_t revision() const override { return counter; }

  // A read state; replaces an earlier record of the entity.
  void set(const std::string& id, const std::string& state, const std::string& name = "",
           const std::string& unit = "", const std::string& device_class = "") {
    for (vormelind::HaEntity& e : entities) {
      if (e.entity_id == id) {
        e = {id, state, name, unit, device_class, true, false, 0};
        ++counter;
        return;
      }
    }
    entities.push_back({id, state, name, unit, device_class, true, false, 0});
    ++counter;
  }
  void set_link(vormelind::HaLinkState state) {
    link = state;
    ++counter;
  }

  struct Action {
    std::string entity;
    vormelind::HaAction action;
  };

  vormelind::HaLinkState link = vormelind::HaLinkState::Ok;
  std::vector<vormelind::HaEntity> entities;
  std::vector<Action> actions;
  bool accept_actions = true;
  bool pending = false;
  bool failed = false;
  uint32_t failed_at = 0;
  uint32_t counter = 0;
};

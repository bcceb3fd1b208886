// The entity side of HaService: the tracked list, actions and state changes.
#include <utility>

#include "core/entity_ids.h"
#include "home_assistant/ha_service.h"

namespace vormelind {
namespace {

constexpr uint32_t kMissingRefreshMs = 30000;

HaEntity empty_entity(const std::string& entity_id) {
  HaEntity entity;
  entity.entity_id = entity_id;
  return entity;
}

HaTrackedEntity new_entry(const std::string& entity_id, bool fast, uint32_t now_ms) {
  HaTrackedEntity entry;
  entry.entity_id = entity_id;
  entry.fast = fast;
  entry.next_refresh_ms = now_ms;  // due at once
  entry.entity = empty_entity(entity_id);
  return entry;
}

bool same_description(const HaEntity& a, const HaEntity& b) {
  return a.state == b.state && a.name == b.name && a.unit == b.unit &&
         a.device_class == b.device_class;
}

}  // namespace

HaTrackedEntity* HaService::find(const char* entity_id) {
  // Dropping const is sound because this overload runs on a non-const service.
  return const_cast<HaTrackedEntity*>(std::as_const(*this).find(entity_id));
}

const HaTrackedEntity* HaService::find(const char* entity_id) const {
  if (entity_id == nullptr) return nullptr;
  for (const HaTrackedEntity& entry : tracked_) {
    if (entry.entity_id == entity_id) return &entry;
  }
  return nullptr;
}

const HaEntity* HaService::entity(const char* entity_id) const {
  const HaTrackedEntity* entry = find(entity_id);
  return entry == nullptr ? nullptr : &entry->entity;
}

bool HaService::is_pending(const char* entity_id) const {
  const HaTrackedEntity* entry = find(entity_id);
  return entry != nullptr && entry->pending;
}

bool HaService::recently_changed(const char* entity_id, uint32_t now_ms) const {
  const HaTrackedEntity* entry = find(entity_id);
  // The flag matters because action_failed_ms starts at 0, which is also a possible time. A
  // failure at 1000 counts through 5999.
  return entry != nullptr && entry->action_failed &&
         now_ms - entry->action_failed_ms < kRecentFailureMs;
}

void HaService::merge_watch(const std::vector<HaWatchItem>& items, uint32_t now_ms) {
  std::vector<HaTrackedEntity> merged;
  // This capacity moves into tracked_ with the vector, so inject_state can append later without
  // shifting records.
  merged.reserve(kMaxTracked);
  for (const HaWatchItem& item : items) {
    // Once the list is full the rest is not looked at, not even a duplicate that would make a kept
    // entry fast.
    if (merged.size() == kMaxTracked) break;
    if (!is_valid_entity_id(item.entity_id)) continue;
    HaTrackedEntity* again = nullptr;
    for (HaTrackedEntity& entry : merged) {
      if (entry.entity_id == item.entity_id) again = &entry;
    }
    if (again != nullptr) {
      again->fast = again->fast || item.fast;  // fast wins
      continue;
    }
    const HaTrackedEntity* known = find(item.entity_id.c_str());
    // Copying a known entry keeps its state, due time and pending mark across a settings change;
    // find still searches the old list here.
    merged.push_back(known != nullptr ? *known : new_entry(item.entity_id, item.fast, now_ms));
    merged.back().fast = item.fast;
  }
  // Replaces the old records, so pointers that entity() gave out earlier must not be used after
  // this.
  tracked_ = std::move(merged);
  watch_.clear();
  for (const HaTrackedEntity& entry : tracked_) watch_.push_back({entry.entity_id, entry.fast});
}

// The records belong to the old server; the due times stay.
void HaService::forget_link_side() {
  for (HaTrackedEntity& entry : tracked_) {
    // With seen cleared, the next state read is taken as a starting point and records no change.
    entry.seen = false;
    entry.entity = HaEntity();
    entry.pending = false;
    entry.action_failed = false;
  }
}

void HaService::apply_state(const HaEntity& fresh, uint32_t now_ms) {
  HaTrackedEntity* entry = find(fresh.entity_id.c_str());
  if (entry == nullptr) return;
  HaEntity next = fresh;
  next.valid = true;
  next.missing = false;
  next.updated_ms = now_ms;
  // A reference into the entry, so every comparison with the old state has to come before the move
  // below.
  const HaEntity& old = entry->entity;
  // Only a change between two states read from the server counts.
  if (entry->seen && old.valid && old.state != next.state) {
    changes_.push_back({entry->entity_id, old.state, next.state});
  }
  // A repeated reading with the same description refreshes updated_ms but leaves revision_ alone.
  const bool visible = !entry->seen || !old.valid || !same_description(old, next);
  entry->seen = true;
  entry->entity = std::move(next);
  if (visible) ++revision_;
}

void HaService::mark_missing(HaTrackedEntity& entry, uint32_t now_ms) {
  const bool known_missing = entry.seen && entry.entity.missing;
  // This leaves valid false, so when the entity returns its first state is shown but not recorded
  // as a change.
  entry.entity = empty_entity(entry.entity_id);
  entry.entity.missing = true;
  entry.entity.updated_ms = now_ms;
  entry.seen = true;
  entry.next_refresh_ms = now_ms + kMissingRefreshMs;
  if (!known_missing) ++revision_;
}

void HaService::mark_action_failed(const std::string& entity_id, uint32_t now_ms) {
  HaTrackedEntity* entry = find(entity_id.c_str());
  if (entry == nullptr) return;
  // Callers raise revision_ themselves.
  entry->pending = false;
  entry->action_failed = true;
  entry->action_failed_ms = now_ms;
}

bool HaService::request_action(const char* entity_id, HaAction action) {
  if (entity_id == nullptr || !is_valid_entity_id(entity_id)) return false;
  std::string domain;
  std::string service;
  if (!ha_service_for(entity_id, action, &domain, &service)) return false;
  if (simulated_) {
    simulate_action(entity_id, domain, service);
    return true;
  }
  const HaLinkState link = link_state();
  // link_ stays Off until configure first sees changed settings, and nothing is queued before
  // that.
  if (link == HaLinkState::Off || link == HaLinkState::NotConfigured || link_ == HaLinkState::Off) {
    return false;
  }
  if (actions_.size() >= kMaxQueuedActions) return false;
  actions_.push_back({entity_id, domain, service});
  // An untracked entity's call is queued too; it just has no entry to carry the pending mark.
  if (HaTrackedEntity* entry = find(entity_id)) {
    entry->pending = true;
    entry->action_failed = false;
  }
  ++revision_;
  return true;
}

// Switches change locally; scenes, scripts and buttons have nothing to show.
void HaService::simulate_action(const char* entity_id, const std::string& domain,
                                const std::string& service) {
  const HaTrackedEntity* entry = find(entity_id);
  if (entry == nullptr || !entry->seen || !is_toggle_domain(domain)) return;
  HaEntity next = entry->entity;
  if (service == "toggle") {
    // Any state other than "on", even "unavailable", toggles to "on".
    next.state = next.state == "on" ? "off" : "on";
  } else {
    next.state = service == "turn_on" ? "on" : "off";
  }
  // No clock reaches this method, so the last update time plus one stands in. Going through
  // apply_state records the change for the rules as a server answer would.
  apply_state(next, entry->entity.updated_ms + 1);
}

void HaService::take_changes(std::vector<HaStateChange>& out) {
  for (HaStateChange& change : changes_) out.push_back(std::move(change));
  // Drops the moved-from entries so that each change is handed out once.
  changes_.clear();
}

void HaService::inject_state(const HaEntity& fresh, uint32_t now_ms) {
  if (!is_valid_entity_id(fresh.entity_id)) return;
  // Simulated mode lasts until configure sees a changed address, token or switch.
  if (url_.empty() || transport_ == nullptr) simulated_ = true;
  // When the list is full a new id gets no entry, and apply_state then ignores its state.
  if (find(fresh.entity_id.c_str()) == nullptr && tracked_.size() < kMaxTracked) {
    tracked_.push_back(new_entry(fresh.entity_id, false, now_ms));
  }
  apply_state(fresh, now_ms);
}

}  // namespace vormelind

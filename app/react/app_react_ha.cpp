// The entities the character watches in Home Assistant and its reactions to
// the user's rules.
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "core/entity_ids.h"
#include "core/json.h"
#include "core/platform_services.h"
#include "core/text_helpers.h"
#include "core/widget_types.h"

namespace vormelind {

namespace {

constexpr uint32_t kRuleLineMs = 6000;
constexpr uint32_t kStartledMs = 6000;

}  // namespace

// Adds the entities named in a widget's settings to the watch list. An empty slot, unknown widget
// type, unreadable settings or invalid id is passed over silently, so one bad widget does not keep
// the others from being watched.
void collect_widget_entities(std::vector<HaWatchItem>& list, const WidgetSlot& slot) {
  if (slot.widget.empty()) return;
  const WidgetTypeDescriptor* type = find_widget_type(whole_c_str(slot.widget));
  if (type == nullptr) return;
  Json options;
  if (json_parse(slot.settings, options, kJsonNestingLimit) != JsonError::None) return;
  if (!options.is_object()) return;
  for (uint8_t i = 0; i < type->option_count; ++i) {
    const WidgetOptionSpec& option = type->options[i];
    if (option.type != WidgetOptionType::Entity) continue;
    const auto found = options.find(option.key);
    // A missing option or one that is not a string is skipped; the get below relies on this check.
    if (found == options.end() || !found->is_string()) continue;
    const std::string id = found->get<std::string>();
    if (!is_valid_entity_id(id)) continue;
    const std::string domain = entity_domain(id);
    // The second value is false for the sensor and weather domains and true otherwise: an id in
    // the light domain gives true. Entities that occur in several widgets are added several times.
    list.push_back({id, domain != "sensor" && domain != "weather"});
  }
}

void App::Steps::apply_home_assistant(App& app) {
  const bool enabled = app.settings_.modules.home_assistant;
  HaConfig config;
  config.enabled = enabled;
  config.url = app.settings_.home_assistant.url;
  config.token = app.settings_.home_assistant.token;
  collect_widget_entities(config.watch, app.settings_.home);
  for (const WidgetSlot& slot : app.settings_.pages) collect_widget_entities(config.watch, slot);
  for (const HaRule& rule : app.settings_.home_assistant.rules) {
    // Entities used by rules are marked true whatever their domain, so a sensor in a rule is
    // marked differently from one that only a widget shows.
    config.watch.push_back({rule.entity, true});
    if (!rule.and_entity.empty()) config.watch.push_back({rule.and_entity, true});
  }
  app.ha_.configure(config, sim::millis());
  // When disabled, the rules are replaced by an empty set, so the old ones do not stay loaded.
  app.ha_rules_.assign(enabled ? app.settings_.home_assistant.rules : std::vector<HaRule>{});

  // An alert still showing is taken down here rather than left to wait for an EndAlert event. The
  // focus is released only if the alert still owns it, but its text is forgotten either way.
  if (!enabled && !app.alert_focus_text_.empty()) {
    if (app.focus_owner_ == app.alert_focus_text_) set_focus(app, false, nullptr);
    app.alert_focus_text_.clear();
  }
}

void App::Steps::update_ha(App& app, uint32_t now_ms) {
  const HaEntityList& list = app.ha_.entity_list();
  // Remembered before update, so that the list is logged once, in the pass where it goes from
  // running to done.
  const bool list_was_running = list.started && !list.done;
  app.ha_.update(now_ms);
  if (list_was_running && list.done) log_entity_list(app);

  std::vector<HaStateChange> changes;
  app.ha_.take_changes(changes);
  if (changes.empty()) return;
  const HaEntityLookup lookup = [&app](const std::string& id) {
    return app.ha_.entity(id.c_str());
  };
  // The firings of the whole batch are collected first and acted on afterwards, in order, so
  // reactions do not run in the middle of applying changes.
  std::vector<HaRuleEvent> firings;
  for (const HaStateChange& change : changes) {
    app.ha_rules_.apply_change(change, lookup, now_ms, firings);
  }
  for (const HaRuleEvent& firing : firings) on_ha_rule(app, firing);
}

void App::Steps::log_entity_list(App& app) {
  const HaEntityList& list = app.ha_.entity_list();
  // A failed list read keeps its own word; the link's word is the fallback.
  const std::string& error = !list.error.empty() ? list.error : app.ha_.error();
  sim::log_printf("ha: list %s%s%s, %u of %u entities, %u B read, %u B in PSRAM, "
                  "internal free now %u B\n",
                  list.ok ? "ok" : "failed", error.empty() ? "" : " ", error.c_str(),
                  static_cast<unsigned>(list.pool.size()), static_cast<unsigned>(list.total),
                  static_cast<unsigned>(list.bytes_read),
                  static_cast<unsigned>(list.pool.bytes_held()),
                  static_cast<unsigned>(sim::internal_free_bytes()));
}

void App::Steps::on_ha_rule(App& app, const HaRuleEvent& firing) {
  // Handled before the reaction is looked at. A focus that has passed to another owner stays
  // untouched, while the alert text is cleared in both cases.
  if (firing.kind == HaRuleEvent::Kind::EndAlert) {
    if (!app.alert_focus_text_.empty() && app.focus_owner_ == app.alert_focus_text_) {
      set_focus(app, false, nullptr);
    }
    app.alert_focus_text_.clear();
    return;
  }
  const uint32_t now_ms = sim::millis();
  std::string line = firing.text;
  sim::log_printf("ha: rule %u fired (%s)\n", static_cast<unsigned>(firing.rule_index),
                  reaction_name(firing.reaction));
  switch (firing.reaction) {
    case Reaction::Startle:
      if (app.current_page_ != 0) app.show_page(0);
      app.view_.animator().shake(now_ms);
      app.mood_engine_.force_mood(Mood::Waiting, now_ms, kStartledMs);
      hold_mood_sounds(app, now_ms + kMoodSoundHoldMs);
      play_sound_at(app, SoundId::Startle, 2);
      break;
    // An alert needs a text, as that is what the focus shows and is known by. Without one from the
    // rule it takes the entity's name, and failing that its id.
    case Reaction::Alert: {
      if (app.current_page_ != 0) app.show_page(0);
      if (line.empty()) {
        const HaEntity* entity = app.ha_.entity(firing.entity.c_str());
        line = entity != nullptr && !entity->name.empty() ? entity->name : firing.entity;
      }
      // Stored so that EndAlert and apply_home_assistant can tell whether the focus is still the
      // alert's. There is one such text, so a newer alert replaces it.
      app.alert_focus_text_ = line;
      set_focus(app, true, line.c_str());
      break;
    }
    case Reaction::Happy:
      app.mood_engine_.note_activity(0, now_ms);
      app.view_.animator().hop(now_ms);
      play_sound(app, SoundId::Happy);
      break;
    // Has no effect of its own; the line is spoken below, as for the other reactions.
    case Reaction::Say:
      break;
  }
  // A rule without text still has its movement and sound, but says nothing and leaves the mood
  // phrase alone. An alert has been given its fallback text by now.
  if (line.empty()) return;
  app.say(line.c_str(), kRuleLineMs);
  app.skip_mood_phrase_ = true;
}

}  // namespace vormelind

/*
 * Covers entity ids of the form domain.name, the domain families and the service picked for a
 * domain and action. The id check comes first: entity_domain returns an empty string for an
 * invalid id, an empty domain belongs to no family, and ha_service_for refuses such an id without
 * touching its outputs.
 */
#include "core/entity_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

TEST(EntityIds, ValidIds) {
  // Exactly one dot, with lower-case letters, digits and underscores around it. The length limit
  // is 96: 2 + 94 passes here, 2 + 95 is refused below.
  const std::string valid[] = {"a.b", "sensor.temp_2", "1.2", "light.kitchen",
                               "input_boolean.x", "a." + std::string(94, 'b')};
  for (const std::string& id : valid) {
    EXPECT_TRUE(is_valid_entity_id(id)) << id;
    EXPECT_TRUE(is_valid_entity_id(id.c_str())) << id;
  }
}

TEST(EntityIds, RefusedIds) {
  const std::string refused[] = {
      "", "ab", "a.", ".a", "a..b", "a.b.c", "..a", "Light.kitchen", "light.küche",
      "light.kitchen-1", "light kitchen", "light.kit chen", "lightkitchen",
      "a." + std::string(95, 'b'), std::string("a.b\0c", 5),
  };
  // Only the std::string form fits here: the last id has a NUL inside, and read as a C string it
  // would end at a.b and be valid.
  for (const std::string& id : refused) EXPECT_FALSE(is_valid_entity_id(id)) << id;
  EXPECT_FALSE(is_valid_entity_id(static_cast<const char*>(nullptr)));
}

TEST(EntityIds, Domain) {
  EXPECT_EQ(entity_domain("light.kitchen"), "light");
  EXPECT_EQ(entity_domain("input_button.x"), "input_button");
  EXPECT_EQ(entity_domain("Light.Kitchen"), "");
  EXPECT_EQ(entity_domain("light."), "");
}

TEST(EntityIds, DomainFamilies) {
  for (const char* d : {"light", "switch", "input_boolean", "fan"}) {
    EXPECT_TRUE(is_toggle_domain(d)) << d;
    EXPECT_TRUE(is_controllable_domain(d)) << d;
  }
  for (const char* d : {"scene", "script", "button", "input_button"}) {
    EXPECT_FALSE(is_toggle_domain(d)) << d;
    EXPECT_TRUE(is_controllable_domain(d)) << d;
  }
  // Near misses such as ligh and lights show that whole words are compared, not prefixes.
  for (const char* d : {"", "sensor", "Light", "lights", "ligh", "media_player"}) {
    EXPECT_FALSE(is_toggle_domain(d)) << d;
    EXPECT_FALSE(is_controllable_domain(d)) << d;
  }
}

TEST(EntityIds, ServiceForEachDomainAndAction) {
  struct Case {
    const char* entity;
    HaAction action;
    const char* service;  // null: refused
  };
  // Lights, switches and fans use the service named like the action, with no Press. Scenes and
  // scripts turn the actions they accept into turn_on, buttons into press; TurnOff is refused for
  // both groups.
  const Case cases[] = {
      {"light.kitchen", HaAction::Toggle, "toggle"},
      {"switch.x", HaAction::TurnOn, "turn_on"},
      {"fan.x", HaAction::TurnOff, "turn_off"},
      {"light.kitchen", HaAction::Press, nullptr},
      {"scene.evening", HaAction::Toggle, "turn_on"},
      {"scene.evening", HaAction::TurnOn, "turn_on"},
      {"script.go", HaAction::Press, "turn_on"},
      {"scene.evening", HaAction::TurnOff, nullptr},
      {"button.doorbell", HaAction::Toggle, "press"},
      {"input_button.x", HaAction::TurnOn, "press"},
      {"button.doorbell", HaAction::Press, "press"},
      {"button.doorbell", HaAction::TurnOff, nullptr},
      {"sensor.temp", HaAction::Toggle, nullptr},
      {"sensor.temp", HaAction::Press, nullptr},
      {"Light.kitchen", HaAction::Toggle, nullptr},
      {"light", HaAction::Toggle, nullptr},
  };
  for (const Case& c : cases) {
    std::string domain = "untouched";
    std::string service = "untouched";
    bool ok = ha_service_for(c.entity, c.action, &domain, &service);
    EXPECT_EQ(ok, c.service != nullptr) << c.entity << " " << ha_action_name(c.action);
    // Both outputs may be null when only the verdict is wanted, and the verdict must not change.
    EXPECT_EQ(ha_service_for(c.entity, c.action, nullptr, nullptr), ok);
    if (c.service == nullptr) {
      EXPECT_EQ(domain, "untouched");
      EXPECT_EQ(service, "untouched");
    } else {
      EXPECT_EQ(domain, entity_domain(c.entity));
      EXPECT_EQ(service, c.service) << c.entity;
    }
  }
}

}  // namespace
}  // namespace vormelind

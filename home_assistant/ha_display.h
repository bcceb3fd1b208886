#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How a Home Assistant state reads to the user: its word in German or
// English and the pixel icon that stands for the entity.
namespace vormelind {

// The sixteen built-in pixel icons, in table order.
enum class HaIcon : uint8_t {
  Chart,
  Thermometer,
  Droplet,
  Bolt,
  Bulb,
  Plug,
  Door,
  DoorOpen,
  Window,
  WindowOpen,
  Person,
  Battery,
  Sun,
  Star,
  Play,
  Bell,
};
inline constexpr uint8_t kHaIconCount = 16;

// "chart", "thermometer", ...; empty for a number past the table.
const char* ha_icon_name(uint8_t icon);

// The display word of a state; a state with no word of its own (a number,
// say) comes back unchanged. Comparisons are exact and case-sensitive.
std::string ha_state_text(std::string_view domain, std::string_view device_class,
                          std::string_view state, bool german);

// The icon for an entity: the one the tile's "icon" option names (null or
// "auto": chosen by device class, then domain); a door or window shows open
// while the state is active.
uint8_t pick_ha_icon(const char* icon_setting, std::string_view domain,
                     std::string_view device_class, std::string_view state);

}  // namespace vormelind

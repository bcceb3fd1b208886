#pragma once

#include <cstdint>
#include <string>

#include "desktop/window/placement.h"
#include "webapi/api_records.h"

namespace vormelind {
class WebApi;
}  // namespace vormelind

// The desktop program's own settings, which the core knows nothing about:
// the character's size and place, waiting for a missing monitor, listening
// to the computer's music, the one-time flags and the version that ran
// last. Stored as the document "desktop" and saved whole on every change.
// Main thread only.
namespace tavik {

struct DesktopSettings {
  Placement place;  // as constructed: not present, at 0.0, 0.0
  int32_t size = 3;
  bool wait_for_monitor = false;
  bool pc_music = true;
  bool intro_done = false;
  bool weather_hint_done = false;
  std::string last_version;

  DesktopSettings() {
    place.x = 0.0;
    place.y = 0.0;
  }
};

// Reads a stored document into the record; false (and nothing changed)
// when the text does not parse. A missing or mistyped key gives that
// field's default; a missing "place" keeps the place the record has.
bool parse_desktop_settings(const std::string& text, DesktopSettings& settings);
// The compact document; "place" only when a place is present.
std::string desktop_settings_json(const DesktopSettings& settings);

void load_desktop_settings(DesktopSettings& settings);
bool save_desktop_settings(const DesktopSettings& settings);

// "/api/desktop": GET gives {"pc_music":...}, PUT {"pc_music":bool} sets
// and saves it; as protected as the settings themselves.
vormelind::ApiResponse handle_desktop_api(DesktopSettings& settings, vormelind::WebApi& api,
                                          const vormelind::ApiRequest& request);

}  // namespace tavik

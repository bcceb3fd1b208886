// libFuzzer entry: any bytes as the stored desktop settings. A refused text
// changes nothing; an accepted one gives a size the window can take and
// writes and reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/web/desktop_settings.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tavik::DesktopSettings settings;
  settings.place.present = true;
  settings.place.monitor = "before";
  const std::string before = tavik::desktop_settings_json(settings);
  if (!tavik::parse_desktop_settings(text, settings)) {
    check(tavik::desktop_settings_json(settings) == before);
    return 0;
  }
  check(settings.size >= 2 && settings.size <= 4);
  const std::string written = tavik::desktop_settings_json(settings);
  tavik::DesktopSettings again;
  check(tavik::parse_desktop_settings(written, again));
  check(tavik::desktop_settings_json(again) == written);
  return 0;
}

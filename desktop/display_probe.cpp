/*
 * Works out which platform Qt would pick and tests for its display: nothing is needed for
 * offscreen or minimal, Wayland needs only its variable, and the rest must open an X connection.
 */
#include "desktop/display_probe.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

namespace tavik {
namespace {

// Qt's own choice: "-platform NAME" wins over QT_QPA_PLATFORM.
std::string_view platform_name(int argc, const char* const* argv) {
  std::string_view name;
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  if (variable != nullptr) name = variable;
  // The last "-platform" wins; one without a value after it is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform") name = argv[i + 1];
  }
  return name.substr(0, name.find(':'));  // "offscreen:configfile=..." and the like
}

bool x_display_answers() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool display_available(int argc, const char* const* argv) {
  std::string_view platform = platform_name(argc, argv);
  if (platform == "offscreen" || platform == "minimal") return true;
  if (platform.substr(0, 7) == "wayland") return set("WAYLAND_DISPLAY");
  // With no platform named, a set DISPLAY means X is tried, even if WAYLAND_DISPLAY is set too.
  if (platform.empty() && !set("DISPLAY")) return set("WAYLAND_DISPLAY");
  return x_display_answers();
}

}  // namespace tavik

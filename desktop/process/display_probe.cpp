#include "desktop/process/display_probe.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/process/display_bus.h"

namespace tavik {
namespace {

constexpr char kX11Platform[] = "xcb";

// Qt's own choice: "-platform NAME" wins over QT_QPA_PLATFORM.
std::string_view platform_name(int argc, const char* const* argv) {
  std::string_view name;
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  if (variable != nullptr) name = variable;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform") name = argv[i + 1];
  }
  return name.substr(0, name.find(':'));  // "offscreen:configfile=..." and the like
}

void choose_x11(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", kX11Platform, 1);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform") argv[i + 1] = const_cast<char*>(kX11Platform);
  }
}

std::string g_display_bus;

bool x_display_answers() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  g_display_bus = display_bus_address(display);
  XCloseDisplay(display);
  return true;
}

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

const std::string& bus_registered_on_display() { return g_display_bus; }

DisplayKind prepare_display(int argc, char** argv) {
  std::string_view platform = platform_name(argc, argv);
  if (platform == "offscreen" || platform == "minimal") return DisplayKind::Ready;
  if (set("DISPLAY")) {
    choose_x11(argc, argv);
    return x_display_answers() ? DisplayKind::Ready : DisplayKind::Missing;
  }
  return set("WAYLAND_DISPLAY") ? DisplayKind::WaylandOnly : DisplayKind::Missing;
}

}  // namespace tavik

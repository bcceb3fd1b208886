#include "desktop/process/display_probe.h"

#include <xcb/xcb.h>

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
// Held until the toolkit has a connection of its own. xcb, not Xlib: its
// disconnect neither waits for the server nor ends the process when the
// server has gone meanwhile.
xcb_connection_t* g_probe = nullptr;

bool x_display_answers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return false;
  }
  g_probe = connection;
  g_display_bus = display_bus_address(connection);
  return true;
}

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

const std::string& bus_registered_on_display() { return g_display_bus; }

void release_display_probe() {
  if (g_probe == nullptr) return;
  xcb_disconnect(g_probe);
  g_probe = nullptr;
}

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

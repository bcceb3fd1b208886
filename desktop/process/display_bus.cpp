#include "desktop/process/display_bus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace tavik {

namespace {

constexpr size_t kMachineIdChars = 32;
constexpr long kMaxAddressWords = 1024;  // in 32-bit units, as dbus-launch reads it

// libdbus's own order: its record first, then the system's.
std::string machine_id() {
  for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::string id;
    std::ifstream(path) >> id;
    if (id.size() == kMachineIdChars &&
        std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) != 0; })) {
      return id;
    }
  }
  return {};
}

// The owner may go away between two requests; Xlib's default would end the
// process on that error.
int ignore_error(Display*, XErrorEvent*) { return 0; }

std::string read_address(Display* display, const std::string& selection_name) {
  const Atom selection = XInternAtom(display, selection_name.c_str(), True);
  const Atom property = XInternAtom(display, "_DBUS_SESSION_BUS_ADDRESS", True);
  if (selection == None || property == None) return {};
  const Window owner = XGetSelectionOwner(display, selection);
  if (owner == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string address;
  if (XGetWindowProperty(display, owner, property, 0, kMaxAddressWords, False, XA_STRING, &type,
                         &format, &items, &after, &data) == Success &&
      type == XA_STRING && format == 8 && after == 0 && data != nullptr) {
    address.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data != nullptr) XFree(data);
  return address;
}

}  // namespace

std::string display_bus_address(Display* display) {
  const std::string machine = machine_id();
  const passwd* user = ::getpwuid(::getuid());
  if (machine.empty() || user == nullptr) return {};
  XErrorHandler before = XSetErrorHandler(ignore_error);
  std::string address = read_address(
      display, std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machine);
  XSync(display, False);
  XSetErrorHandler(before);
  return address;
}

}  // namespace tavik

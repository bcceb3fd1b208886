/*
 * Finds the session bus address recorded on the X display. The record hangs on a selection named
 * after the user and the machine: the window that owns it carries the address as a property. Any
 * missing link in that chain gives an empty string.
 */
#include "desktop/process/display_bus.h"

#include <pwd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace tavik {

namespace {

constexpr size_t kMachineIdChars = 32;
constexpr uint32_t kMaxAddressWords = 1024;  // in 32-bit units, as dbus-launch reads it

// libdbus's own order: its record first, then the system's.
std::string machine_id() {
  for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::string id;
    // Reading stops at white space, so the final newline is dropped. A missing file leaves the
    // string empty, and the length test rejects it.
    std::ifstream(path) >> id;
    if (id.size() == kMachineIdChars &&
        std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) != 0; })) {
      return id;
    }
  }
  return {};
}

// One answer, or none when the server refused the request (the owner went
// away between two of them) or the connection broke.
template <typename Reply, typename Cookie>
std::unique_ptr<Reply, decltype(&std::free)> answer(
    Reply* (*reply_of)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
    xcb_connection_t* connection, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  Reply* reply = reply_of(connection, cookie, &error);
  // Only the missing reply matters to callers, so the error is freed unread; free accepts null.
  std::free(error);
  return {reply, &std::free};
}

xcb_atom_t existing_atom(xcb_connection_t* connection, const std::string& name) {
  // The 1 asks for an existing atom only: a name nobody has registered gives none, and the lookup
  // leaves no new atom on the server.
  auto reply = answer(xcb_intern_atom_reply, connection,
                      xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()),
                                      name.c_str()));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string read_address(xcb_connection_t* connection, const std::string& selection_name) {
  const xcb_atom_t selection = existing_atom(connection, selection_name);
  const xcb_atom_t property = existing_atom(connection, "_DBUS_SESSION_BUS_ADDRESS");
  if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE) return {};
  auto owner = answer(xcb_get_selection_owner_reply, connection,
                      xcb_get_selection_owner(connection, selection));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return {};
  auto value = answer(xcb_get_property_reply, connection,
                      xcb_get_property(connection, 0, owner->owner, property, XCB_ATOM_STRING,
                                       0, kMaxAddressWords));
  // Bytes left over mean the value is longer than 1024 words of 4 bytes, 4096 in all; it is
  // refused rather than cut short.
  if (!value || value->type != XCB_ATOM_STRING || value->format != 8 ||
      value->bytes_after != 0) {
    return {};
  }
  // The value has no closing zero and lives inside the reply, so it is copied by length before the
  // reply is freed.
  return std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
                     static_cast<size_t>(xcb_get_property_value_length(value.get())));
}

}  // namespace

std::string display_bus_address(xcb_connection_t* connection) {
  const std::string machine = machine_id();
  // The record belongs to the C library and must not be freed.
  const passwd* user = ::getpwuid(::getuid());
  if (machine.empty() || user == nullptr) return {};
  return read_address(connection,
                      std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machine);
}

}  // namespace tavik

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/tray/menu_entries.h"

class QDBusConnection;

// The tray menu as a panel reads it over D-Bus (com.canonical.dbusmenu),
// for the item the program serves itself when the toolkit's own item is not
// there: the same table as every other menu, each entry numbered in the
// order it stands, and a pick handed back as its command id. Main thread
// only.
namespace tavik {

// One entry as the panel sees it: its number and properties, in table
// order; a submenu's entries follow it, with its number as parent.
struct BusMenuNode {
  int32_t number = 0;
  int32_t parent = 0;  // 0: the menu itself
  const MenuEntry* entry = nullptr;
};
std::vector<BusMenuNode> bus_menu_nodes(const std::vector<MenuEntry>& entries);

class BusMenu {
 public:
  BusMenu();
  ~BusMenu();
  BusMenu(const BusMenu&) = delete;
  BusMenu& operator=(const BusMenu&) = delete;

  // Serves the menu at `path` on `bus`; false when the path is taken.
  bool serve(const QDBusConnection& bus, const char* path);
  // Leaves the connection, which may then close.
  void stop();
  // A new table; the panel is told when it differs from the last.
  void set_entries(std::vector<MenuEntry> entries);

  std::function<void(int32_t id)> on_command;

 private:
  class Object;
  std::unique_ptr<Object> object_;
};

}  // namespace tavik
